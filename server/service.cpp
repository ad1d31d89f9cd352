#include "server/service.h"

namespace server {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string FormField(const std::string& body, const std::string& name) {
    size_t at = 0;
    while (at <= body.size()) {
        size_t end = body.find('&', at);
        if (end == std::string::npos) end = body.size();
        std::string_view pair(body.data() + at, end - at);
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=') {
            std::string out;
            out.reserve(pair.size());
            for (size_t i = name.size() + 1; i < pair.size(); ++i) {
                if (pair[i] == '+') {
                    out += ' ';
                } else if (pair[i] == '%') {
                    if (i + 2 >= pair.size()) return "";
                    int hi = HexDigit(pair[i + 1]), lo = HexDigit(pair[i + 2]);
                    if (hi < 0 || lo < 0) return "";
                    out += static_cast<char>(hi * 16 + lo);
                    i += 2;
                } else {
                    out += pair[i];
                }
            }
            return out;
        }
        at = end + 1;
    }
    return "";
}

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
    return cipher_.Seal(answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace server
