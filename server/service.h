#pragma once
// The protocol's server side: the form field "data" decrypted and parsed, answered by the
// rules (or, for measuring the bare protocol, by a fixed answer), encrypted back.
#include <string>

#include "server/body_cipher.h"
#include "server/rules.h"

namespace server {

// The address the game posts to.
inline constexpr const char* kEndpointPath = "/tavrinhollow/tavrinhollow.php";

// The value of one field of an x-www-form-urlencoded body ('+' is a blank, %XX a byte); empty
// when the field is missing or badly encoded (the HTTP layer's eng::FormValue).
std::string FormField(const std::string& body, const std::string& name);

class Service {
public:
    // rules may be null: every request then gets the same empty answer of its code.
    Service(Rules* rules, const BodyCipher& cipher) : rules_(rules), cipher_(cipher) {}
    // The encrypted answer body; logLine gets the request's summary. source is the peer's
    // address as the transport saw it ("127.0.0.1", "::1"), for the rules' per-source limits.
    std::string Handle(const std::string& data, const std::string& source, std::string& logLine) const;

private:
    Rules* rules_;
    const BodyCipher& cipher_;
};

}  // namespace server
