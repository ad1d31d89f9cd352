// The server protocol: the envelope, the body cipher, the call off the main thread and the
// checks every answer passes before the handler of its request code runs (server_messages.cpp).
// What each code sends and grants is left to the callers and the handlers.
#include "game/online/server_protocol.h"

#include <cctype>

#include "engine/components.h"
#include "engine/log.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/model/character.h"
#include "game/online/keys.h"
#include "game/online/server_messages.h"
#include "game/shell/game_controller.h"

namespace {

constexpr const char* kEndMark = "--end-mark--";
// A log line keeps this much of an answer, then its full length.
constexpr size_t kLoggedTextBytes = 4096;

// The cast matters because isalnum is undefined for negative char values, which bytes of non-ASCII
// text can be.
bool IsLabelChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Works on its own copy, so the object about to be sent keeps its real values. A db text of 4096
// characters is logged as "<4096 chars>".
nlohmann::ordered_json RedactCopy(nlohmann::ordered_json j) {
    if (!j.is_object()) return j;
    for (auto& [key, value] : j.items()) {
        if (key == "password" || key == "receipt" || key == "cdkey")
            value = "<left out>";
        else if ((key == "db" || key == "validDb") && value.is_string())
            value = "<" + std::to_string(value.get_ref<const std::string&>().size()) + " chars>";
    }
    return j;
}

// At most kLoggedTextBytes of `text`, cut before a UTF-8 sequence, then the whole length.
std::string Clipped(const std::string& text) {
    if (text.size() <= kLoggedTextBytes) return text;
    size_t cut = kLoggedTextBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "... (" + std::to_string(text.size()) + " chars)";
}

std::string Dump(const nlohmann::ordered_json& j) {
    // With the replace handler, invalid UTF-8 becomes a replacement character; the default handler
    // would throw, both for log lines and for the request body.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Hides the shared overlay when the routine ends, however it ends.
struct OverlayGuard {
    // A reference to the controller's pointer, not a copy, so the destructor tests the value it
    // has when the routine ends.
    eng::Node* const& panel;
    ~OverlayGuard() {
        if (panel) panel->SetActive(false);
    }
};

}  // namespace

// Takes "host" or "host:port" with outer blanks trimmed: " a-1:8080 " gives host "a-1" and port
// 8080, while "a:", "a..b" and "-a" give nullopt. Without a colon the endpoint keeps its default
// port.
std::optional<eng::HttpEndpoint> ParseServerHost(const std::string& text) {
    std::string s = Trim(text);
    eng::HttpEndpoint ep;
    size_t colon = s.find(':');
    std::string host = s.substr(0, colon);
    if (colon != std::string::npos) {
        std::string port = s.substr(colon + 1);
        // At most five digits keeps std::stoi within int range (99999 at worst); the range test
        // below then does the rest.
        if (port.empty() || port.size() > 5) return std::nullopt;
        for (char c : port)
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        ep.port = std::stoi(port);
        if (ep.port < 1 || ep.port > 65535) return std::nullopt;
    }
    // 253 here and 63 per label below are the DNS length limits.
    if (host.empty() || host.size() > 253) return std::nullopt;
    // Labels of letters, digits and '-', not starting or ending with '-', split by single dots.
    size_t start = 0;
    while (true) {
        // For "a.b" the first pass takes "a" and moves start to 2, the second finds no dot, takes
        // "b" and stops. A trailing dot leaves an empty label, which is refused.
        size_t dot = host.find('.', start);
        std::string label = host.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return std::nullopt;
        for (char c : label)
            if (!IsLabelChar(c)) return std::nullopt;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    ep.host = host;
    return ep;
}

std::string RedactedForLog(const nlohmann::ordered_json& j) { return Clipped(Dump(RedactCopy(j))); }

void GameControllerCore::HttpPost(int code, nlohmann::ordered_json fields) {
    app.GetRoutines().Start(HttpPostRoutine(code, std::move(fields)));
}

eng::Routine GameControllerCore::HttpPostRoutine(int code, nlohmann::ordered_json fields) {
    // ---- send ----
    if (!fields.is_object()) fields = nlohmann::ordered_json::object();
    SentRequest sent;
    sent.code = code;
    sent.uid = G::P ? G::P->S.mUID : "";
    auto textOf = [&](const char* name) {
        auto it = fields.find(name);
        return it != fields.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    sent.cdkey = textOf("cdkey");
    sent.account = textOf("account");
    sent.password = textOf("password");
    fields["code"] = code;
    fields["uid"] = sent.uid;
    fields["platform"] = kPlatformName;
    fields["languageCode"] = G::language;
    const std::string json = Dump(fields);
    eng::Log("HttpPost data=" + RedactedForLog(fields));
    OverlayGuard overlay{httpPanel};
    if (code != Code::Notice && httpPanel) httpPanel->SetActive(true);
    const std::string key = GetKey(Key::AesKey), iv = GetKey(Key::AesIv);
    std::optional<eng::HttpEndpoint> endpoint = ParseServerHost(G::serverIp);
    std::optional<eng::HttpCall> call;
    if (endpoint) call.emplace(eng::HttpCall::PostForm(*endpoint, kServerPath, {{"data", Encrypt(json + kEndMark, key, iv)}}));
    fields = nlohmann::ordered_json();  // the request's texts are not kept while waiting

    if (call) co_await eng::WaitUntil([&call] { return call->Done(); });

    // ---- receive ----
    eng::HttpResult r = call ? call->Take() : eng::HttpResult{true, "the server address is not a host", ""};
    if (r.transportError) {
        eng::Log("error is :" + r.errorText);
        ShowMessage("Network Error");
        co_return;
    }
    if (r.body.empty()) {
        ShowMessage("Server Error");
        co_return;
    }
    std::string text = Decrypt(r.body, key, iv).value_or("");
    size_t mark = text.find(kEndMark);
    text = mark == std::string::npos ? "" : text.substr(0, mark);
    auto answer = nlohmann::ordered_json::parse(text, nullptr, false);
    eng::Log("request ok : " + (answer.is_object() ? RedactedForLog(answer) : Clipped(text)));
    if (!answer.is_object()) {
        eng::Log("return error json");
        co_return;
    }
    // Another player's answer is refused; a refusal is shown even when the server sent it
    // without the rest of the envelope.
    auto uid = answer.find("uid");
    const bool uidMatches = uid != answer.end() && uid->is_string() && uid->get<std::string>() == sent.uid;
    if (uid != answer.end() && !uidMatches) {
        ShowMessage("Server send back error");
        co_return;
    }
    auto result = answer.find("result");
    const bool hasResult = result != answer.end() && result->is_string();
    if (hasResult && !result->get<std::string>().empty()) {
        ShowMessage(result->get<std::string>());
        co_return;
    }
    if (!uidMatches || !hasResult) {
        ShowMessage("Server send back error");
        co_return;
    }
    // Only the handler of the request this answers may run.
    auto answered = answer.find("code");
    if (answered == answer.end() || !answered->is_number_integer() || answered->get<int64_t>() != code) {
        eng::Log("Unknow code");
        co_return;
    }
    if (!HandleServerAnswer(*this, sent, answer)) ShowMessage("Server send back error");
}

eng::Routine GameControllerCore::HttpGet(std::string url) {
    eng::HttpCall call = eng::HttpCall::Get(url);
    co_await eng::WaitUntil([&call] { return call.Done(); });
    eng::HttpResult r = call.Take();
    if (r.transportError)
        eng::Log("error is :" + r.errorText);
    else
        eng::Log("request ok : " + Clipped(r.body));
}

std::filesystem::path CredentialFile(const eng::App& app) { return app.GetFolders().data / "credentials"; }
