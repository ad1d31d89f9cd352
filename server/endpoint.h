#pragma once
// The game's one request over the HTTP layer: anything else is refused before its body is
// read, and the form field "data" is answered by the service. The serve command and the
// benchmarks make the same server through here.
#include <functional>
#include <memory>
#include <string>

#include "engine/http_server.h"
#include "server/service.h"

namespace server {

// The serve command's defaults: the limits of engine/http_server.h, a few I/O threads, a
// worker per core.
eng::HttpServerOptions EndpointDefaults();

// Adds the endpoint's screen to o and makes the server (not started); log gets the request
// lines and the server's own errors, from several threads (may be empty).
std::unique_ptr<eng::HttpServer> MakeEndpointServer(eng::HttpServerOptions o, const Service& service,
                                                    std::function<void(const std::string&)> log);

}  // namespace server
