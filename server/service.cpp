/*
 * Turns one request's encrypted text into an encrypted answer and a log line; data that cannot be
 * decrypted or parsed becomes a null request, which still takes the same path through answering,
 * logging and sealing.
 */
#include "server/service.h"

#include "engine/http_server.h"

namespace server {

std::string FormField(const std::string& body, const std::string& name) { return eng::FormValue(body, name); }

std::string Service::Handle(const std::string& data, const std::string& source, std::string& logLine) const {
    nlohmann::json request;
    if (auto text = cipher_.Open(data)) request = nlohmann::json::parse(*text, nullptr, false);
    if (request.is_discarded()) request = nullptr;
    nlohmann::ordered_json answer;
    if (rules_) {
        answer = rules_->Answer(request, source);
    } else {
        auto uid = request.is_object() ? request.find("uid") : request.end();
        auto code = request.is_object() ? request.find("code") : request.end();
        answer["uid"] = uid != request.end() && uid->is_string() ? uid->get<std::string>() : "";
        answer["result"] = "";
        answer["code"] = code != request.end() && code->is_number_integer() ? code->get<int64_t>() : 0;
    }
    logLine = Rules::LogLine(request, answer);
    // With the replace handler, dump writes U+FFFD for bytes that are not valid UTF-8 instead of
    // throwing.
    return cipher_.Seal(answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace server
