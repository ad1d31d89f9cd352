/*
 * Sizes the server's threads from the core count and joins the HTTP layer to the service through
 * two callbacks, a screen on the request line and a handler for the body.
 */
#include "server/endpoint.h"

#include <algorithm>
#include <thread>

namespace server {

eng::HttpServerOptions EndpointDefaults() {
    eng::HttpServerOptions o;
    // hardware_concurrency may return 0, hence the floor of 1. With 8 cores: 4 I/O threads and 8
    // workers; with 1: 1 and 2.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    o.ioThreads = std::min(cores, 4);
    o.workers = std::max(cores, 2);
    return o;
}

std::unique_ptr<eng::HttpServer> MakeEndpointServer(eng::HttpServerOptions o, const Service& service,
                                                    std::function<void(const std::string&)> log) {
    o.screen.requestLine = [](std::string_view method, std::string_view target, std::string& text) {
        // The path is tested before the method, so a GET elsewhere gets 404, not 405.
        if (target.substr(0, target.find('?')) != kEndpointPath) {
            text = "Not found";
            return 404;
        }
        if (method != "POST") {
            text = "Only POST";
            return 405;
        }
        return 0;
    };
    o.log = log;
    // service is captured by reference and must outlive the server; log is copied.
    return std::make_unique<eng::HttpServer>(std::move(o), [&service, log](eng::HttpRequest& req) {
        std::string line;
        eng::HttpResponse res;
        res.contentType = "text/plain";
        res.body = service.Handle(FormField(req.body, "data"), req.source, line);
        if (log) log(line);
        return res;
    });
}

}  // namespace server
