// Headless driver: runs a scripted session against the virtual clock.
//
// One step a line; lines whose first non-blank character is '#' are comments.
// Exit status: 0 every step held, 1 a step failed, 2 bad script, flag or scene data or save files
// that cannot be created, 3 fatal stop.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <type_traits>

#include <CLI/CLI.hpp>

#include "apps/common/launch.h"
#include "engine/app.h"
#include "engine/http_client.h"
#include "engine/log.h"

namespace {

// One script line, split but not yet run. The line number and source are kept so that a step that
// fails later can still be reported as it was written.
struct Step {
    int line = 0;
    std::string cmd;
    std::string path;  // PATH or FIELD
    std::string rest;  // TEXT, VALUE, on|off, ...
    std::string source;
};

// Dropping '\r' as well lets a script with Windows line ends parse the same. A line of blanks only
// gives "", which the parser then skips.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Plain decimal numbers only: no hexadecimal, no "inf" or "nan".
template <class T>
bool ParseDecimal(const std::string& s, T& out) {
    // The character filter is what keeps out the forms strtof and strtod would take: "0x10" fails
    // on its x, "inf" and "nan" on their letters, and a leading blank is refused too.
    if (s.empty() || s.find_first_not_of("0123456789.+-eE") != std::string::npos) return false;
    char* end = nullptr;
    errno = 0;
    // The conversion has to match the target type: 1e39 fits a double but overflows a float, and
    // only strtof reports that through errno.
    if constexpr (std::is_same_v<T, float>)
        out = std::strtof(s.c_str(), &end);
    else
        out = std::strtod(s.c_str(), &end);
    // The filter alone lets "1-2" through; the conversion stops at the '-', so end is not at the
    // terminator and the text is refused. errno is cleared beforehand because the library sets it
    // on a range error but does not reset it.
    return end && *end == '\0' && errno == 0 && std::isfinite(out);
}
bool ParseFloat(const std::string& s, float& out) { return ParseDecimal(s, out); }
bool ParseInt(const std::string& s, int& out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    // The range is checked on the long before narrowing: with a 64-bit long, 2147483648 converts
    // without error and is refused only here. Since out is written after the checks, a refused
    // text leaves it unchanged.
    if (s.empty() || !end || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// Longer than any real step; a file without line ends (a device, say) is refused, not read on.
constexpr std::size_t kMaxLineLength = 64 * 1024;
// Counts the bytes of the whole script, line ends and comments included, so many short lines
// cannot add up without limit.
constexpr std::size_t kMaxScriptBytes = 16 * 1024 * 1024;
// A wait longer than a game year is a typo, and would run for a very long time.
// Checked on the exact decimal: a float cannot tell 31536001 from 31536000.
constexpr double kMaxWaitSeconds = 365.0 * 24 * 3600;

// TooLong stands for either limit, the line's or the script's; ParseScript tells them apart by the
// running total.
enum class LineRead { Line, End, TooLong, Failed };

// One line without its end; reading stops at kMaxLineLength.
LineRead ReadLine(std::istream& in, std::string& line, std::size_t& total) {
    line.clear();
    int c;
    while ((c = in.get()) != std::char_traits<char>::eof()) {
        // The total belongs to the caller and grows across calls. It is checked before the line
        // end is looked at, so a script of nothing but empty lines reaches the limit too.
        if (++total > kMaxScriptBytes) return LineRead::TooLong;
        if (c == '\n') return LineRead::Line;
        // Tested before the character is added, so a line of exactly 65536 characters is accepted
        // and the next character is what refuses it.
        if (line.size() == kMaxLineLength) return LineRead::TooLong;
        line.push_back(static_cast<char>(c));
    }
    if (in.bad()) return LineRead::Failed;
    // A last line without a line end still counts as a line. Empty lines inside the script have
    // already returned Line above, so End here means there was nothing left to read.
    return line.empty() ? LineRead::End : LineRead::Line;
}

// Parses the whole script first, so a bad line fails before anything runs.
bool ParseScript(std::istream& in, std::vector<Step>& steps, std::string& error) {
    std::string raw;
    int no = 0;
    std::size_t total = 0;
    for (;;) {
        LineRead r = ReadLine(in, raw, total);
        if (r == LineRead::End) break;
        // Counted before blank lines and comments are skipped, so the number in a message matches
        // the one an editor shows.
        ++no;
        if (r == LineRead::Failed) {
            error = "line " + std::to_string(no) + ": the script cannot be read";
            return false;
        }
        if (r == LineRead::TooLong) {
            error = total > kMaxScriptBytes
                        ? "the script is longer than " + std::to_string(kMaxScriptBytes) + " bytes"
                        : "line " + std::to_string(no) + ": longer than " + std::to_string(kMaxLineLength) +
                              " characters";
            return false;
        }
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        Step s;
        s.line = no;
        s.source = line;
        // Only the first two single spaces split the line; the rest is kept as written. "type a/b
        // two  words" gives cmd "type", path "a/b" and rest "two  words" with both inner spaces.
        // Blanks at the end were trimmed before, so a TEXT cannot end in one.
        size_t sp = line.find(' ');
        s.cmd = line.substr(0, sp);
        std::string args = sp == std::string::npos ? "" : line.substr(sp + 1);
        size_t sp2 = args.find(' ');
        s.path = args.substr(0, sp2);
        s.rest = sp2 == std::string::npos ? "" : args.substr(sp2 + 1);
        // Sets the error and returns false, so each check below can report and leave in one
        // statement.
        auto bad = [&](const std::string& why) {
            error = "line " + std::to_string(no) + ": " + why + ": " + line;
            return false;
        };
        // These only receive the converted values for checking and are then dropped; Run converts
        // the text again when the step is carried out.
        float f;
        double d;
        int i;
        const std::string& c = s.cmd;
        if (c == "back" || c == "restart" || c == "settle") {
            if (!args.empty()) return bad(c + " takes no argument");
        } else if (c == "press" || c == "print" || c == "get") {
            if (s.path.empty() || !s.rest.empty()) return bad(c + " takes one argument");
        } else if (c == "dump") {
            // The path may be left out, in which case Run dumps from the root.
            if (!s.rest.empty()) return bad("dump takes at most one path");
        } else if (c == "toggle") {
            if (s.path.empty() || (s.rest != "on" && s.rest != "off")) return bad("toggle PATH on|off");
        } else if (c == "slide") {
            if (s.path.empty() || !ParseFloat(s.rest, f)) return bad("slide PATH VALUE");
        } else if (c == "choose") {
            if (s.path.empty() || !ParseInt(s.rest, i)) return bad("choose PATH INDEX");
        } else if (c == "type" || c == "expect-text") {
            // An empty TEXT is allowed: it types nothing, or expects the text to be empty.
            if (s.path.empty()) return bad(c + " PATH TEXT");
        } else if (c == "wait") {
            if (!ParseDecimal(s.path, d) || d < 0 || d > kMaxWaitSeconds || !s.rest.empty())
                return bad("wait SECONDS (0 to one game year, in plain decimal)");
        } else if (c == "expect-active") {
            if (s.path.empty() || (s.rest != "true" && s.rest != "false")) return bad("expect-active PATH true|false");
        } else if (c == "expect") {
            if (s.path.empty()) return bad("expect FIELD VALUE");
        } else {
            return bad("unknown step \"" + c + "\"");
        }
        steps.push_back(std::move(s));
    }
    return true;
}

// has separates a node with an empty text from one with no text at all. A Text component wins over
// an InputField on the same node, and masked content comes out as one '*' per byte, so scripts can
// check its length but not read it.
std::string TextOf(const eng::Node& n, bool& has) {
    has = true;
    if (auto* t = n.Get<eng::Text>()) return t->Masked() ? std::string(t->GetText().size(), '*') : t->GetText();
    if (auto* f = n.Get<eng::InputField>()) return f->Password() ? std::string(f->GetText().size(), '*') : f->GetText();
    has = false;
    return "";
}

// Keeps a dumped node on one output line even when its text holds line breaks.
std::string Escape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '\n') o += "\\n";
        else if (c == '\t') o += "\\t";
        else o += c;
    }
    return o;
}

// Prints a node before its children, two spaces deeper per level. The active value is the node's
// own flag, so a child can show true beneath an inactive parent.
void Dump(const eng::Node& n, int depth, std::ostream& out) {
    bool has;
    std::string text = TextOf(n, has);
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << n.Name() << " active=" << (n.ActiveSelf() ? "true" : "false");
    if (has) out << " text=\"" << Escape(text) << "\"";
    out << "\n";
    for (const auto& c : n.Children()) Dump(*c, depth + 1, out);
}

// Owns the app and carries out one step at a time on it. The options and set-up are kept so that a
// restart can build a new app with the same folders and seed setting. StartApp has to come before
// Run or App, since both dereference the pointer.
class Driver {
public:
    Driver(eng::AppOptions options, demo::Setup setup) : options_(std::move(options)), setup_(std::move(setup)) {}

    void StartApp() {
        // The old app is destroyed before the new one is built. Plain assignment would construct
        // the new one first, with both alive at once on the same folders.
        app_.reset();
        app_ = std::make_unique<eng::App>(options_, setup_.factory);
        if (setup_.prepare) setup_.prepare(*app_);
        app_->Start();
    }

    // "" when the step held, else why not.
    std::string Run(const Step& s) {
        // Handled ahead of the running check, so a script can restart a game that has quit; other
        // steps are refused then.
        if (s.cmd == "restart") {
            app_->Shutdown();
            StartApp();
            return "";
        }
        if (!app_->Running()) return "the game is not running (it quit)";
        eng::Node* root = app_->GetScene().Root();
        // Resolves the step's path to a node and returns "" on success, the same convention as
        // Run, so the callers can pass the message straight on.
        auto node = [&](eng::Node*& out) -> std::string {
            // Paths are under mainCanvas; a path that names it first means the same object.
            std::string_view path = s.path;
            // With a root named mainCanvas, "mainCanvas/shop" becomes "shop", and both
            // "mainCanvas" and an empty path mean the root. "mainCanvasOld" is left whole, because
            // the character after the name must be '/'.
            if (path == root->Name()) path = "";
            else if (path.size() > root->Name().size() && path.starts_with(root->Name()) && path[root->Name().size()] == '/')
                path.remove_prefix(root->Name().size() + 1);
            out = path.empty() ? root : root->TryFind(std::string(path));
            return out ? "" : "no object at " + s.path;
        };
        eng::Node* n = nullptr;
        std::string err;
        // Shared by the steps that act on a node: find it, refuse it if something covers it, add
        // its id, then run a frame with the input. The text that frame gives back becomes the
        // step's result.
        auto input = [&](nlohmann::json in) -> std::string {
            if (!(err = node(n)).empty()) return err;
            // What the page keeps beneath a backdrop or a modal pop takes no input here either.
            if (eng::Node* blocker = app_->GetScene().BlockerAbove(*n))
                return s.path + " is covered by " + blocker->Path() + " until it closes";
            in["id"] = n->Id();
            return app_->FrameWithInput(in);
        };
        if (s.cmd == "press") return input({{"kind", "press"}});
        if (s.cmd == "toggle") return input({{"kind", "toggle"}, {"on", s.rest == "on"}});
        if (s.cmd == "slide") {
            float v = 0;
            // The result is not checked because ParseScript has already accepted this text with
            // the same function.
            ParseFloat(s.rest, v);
            return input({{"kind", "slide"}, {"value", v}});
        }
        if (s.cmd == "choose") {
            int v = 0;
            ParseInt(s.rest, v);
            return input({{"kind", "choose"}, {"index", v}});
        }
        if (s.cmd == "type") return input({{"kind", "type"}, {"text", s.rest}});
        // Back is aimed at no node, so neither the path lookup nor the covered check applies.
        if (s.cmd == "back") return app_->FrameWithInput({{"kind", "back"}});
        if (s.cmd == "settle") {
            eng::SettleRequests(*app_);
            return "";
        }
        if (s.cmd == "wait") {
            float v = 0;
            ParseFloat(s.path, v);
            // A wait of 0 is valid in a script and leaves the clock alone.
            if (v > 0) app_->Advance(v);
            return "";
        }
        if (s.cmd == "print" || s.cmd == "expect-text") {
            if (!(err = node(n)).empty()) return err;
            bool has;
            std::string text = TextOf(*n, has);
            if (s.cmd == "print") {
                // A node without text prints "-" and the step holds, while expect-text fails on
                // the same node.
                std::cout << (has ? text : "-") << "\n";
                return "";
            }
            if (!has) return s.path + " has no text";
            if (text != s.rest) return "expected \"" + s.rest + "\", got \"" + text + "\"";
            return "";
        }
        if (s.cmd == "dump") {
            if (!(err = node(n)).empty()) return err;
            Dump(*n, 0, std::cout);
            return "";
        }
        if (s.cmd == "expect-active") {
            if (!(err = node(n)).empty()) return err;
            bool want = s.rest == "true";
            // Reached only when the two differ, so the value found is the opposite of the one
            // wanted.
            if (n->ActiveSelf() != want) return std::string("expected ") + s.rest + ", got " + (want ? "false" : "true");
            return "";
        }
        if (s.cmd == "get" || s.cmd == "expect") {
            auto v = app_->ReadField(s.path);
            if (!v) return "unknown field " + s.path;
            if (s.cmd == "get") {
                std::cout << *v << "\n";
                return "";
            }
            if (*v != s.rest) return "expected \"" + s.rest + "\", got \"" + *v + "\"";
            return "";
        }
        // Reached only if ParseScript accepts a command that has no branch here, so a new step has
        // to be added in both places.
        return "unknown step";
    }

    eng::App& App() { return *app_; }

private:
    eng::AppOptions options_;
    demo::Setup setup_;
    std::unique_ptr<eng::App> app_;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Runs the game without a browser, against a virtual clock, from a script of steps."};
    LaunchFlags flags;
    AddLaunchFlags(cli, flags, "persistent data, preferences and cache (default: a fresh temporary folder)");
    std::string scriptFile;
    cli.add_option("--script", scriptFile, "script file (default: standard input)");
    if (auto status = ParseFlags(cli, argc, argv)) return *status;

    std::vector<Step> steps;
    std::string error;
    {
        std::ifstream file;
        if (!scriptFile.empty()) {
            std::error_code ec;
            // On Linux a folder can be opened as a file and fails only when read, so it is caught
            // here with a clear message. The error code overload does not throw; a missing path
            // gives false and is reported by the open below.
            if (std::filesystem::is_directory(scriptFile, ec)) {
                std::cerr << "cannot read script " << scriptFile << ": it is a folder\n";
                return 2;
            }
            file.open(scriptFile, std::ios::binary);
            if (!file) {
                std::cerr << "cannot read script " << scriptFile << ": " << std::strerror(errno) << "\n";
                return 2;
            }
        }
        if (!ParseScript(scriptFile.empty() ? std::cin : file, steps, error)) {
            std::cerr << "bad script: " << error << "\n";
            return 2;
        }
    }

    // A reference, so the temporary folder chosen below lands in the flags and MakeAppOptions
    // picks it up. Without that, a run with no --data-dir would use the desktop's default folders.
    std::string& dataDir = flags.dataDir;
    bool tempDir = dataDir.empty();
    if (tempDir) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tavrinhollow-XXXXXX").string();
        // mkdtemp replaces the X's in place and creates the folder, so tmpl holds the real name
        // only after this call.
        if (!mkdtemp(tmpl.data())) {
            std::cerr << "cannot make a temporary data folder\n";
            return 2;
        }
        dataDir = tmpl;
    }
    // Removes the temporary folder on any return from here on, and leaves a folder named by the
    // user alone. It is declared before the driver and so destroyed after it, when the app no
    // longer exists. The error code keeps a failed removal from throwing out of the destructor.
    struct Cleanup {
        bool on;
        std::string dir;
        ~Cleanup() {
            std::error_code ec;
            if (on) std::filesystem::remove_all(dir, ec);
        }
    } cleanup{tempDir, dataDir};

    // Only the variable's presence counts: set to anything, even an empty value, it turns the log
    // lines on.
    eng::SetLogQuiet(std::getenv("TH_VERBOSE") == nullptr);
    demo::Setup setup = ChooseSetup(flags);
    eng::AppOptions options = MakeAppOptions(flags, setup);
    options.drainChanges = true;  // no page takes them

    Driver driver(options, setup);
    if (!StartOrTell([&]() -> eng::App& {
            driver.StartApp();
            return driver.App();
        }))
        return 2;
    for (const Step& s : steps) {
        // A fatal stop ends the script at once; the remaining steps are skipped and the status is
        // settled after the loop.
        if (driver.App().Stopped()) break;
        std::string why;
        try {
            why = driver.Run(s);
        } catch (const eng::SceneError& e) {
            std::cerr << "scene data error: " << e.what() << "\n";
            return 2;
        } catch (const std::exception& e) {
            // Any other standard exception counts as a failure of this step and gives 1, whereas
            // bad scene data ends the run with 2.
            why = std::string("error: ") + e.what();
        }
        // Looked at before the step's own result, so a step that brings on a fatal stop is
        // reported as the stop and not as a failed step with status 1.
        if (driver.App().Stopped()) break;
        if (!why.empty()) {
            // Flushed first so that what earlier steps printed comes ahead of the failure when
            // both streams go to one place.
            std::cout.flush();
            std::cerr << "step failed (line " << s.line << "): " << s.source << ": " << why << "\n";
            return 1;
        }
    }
    std::cout.flush();
    // The first start was checked before the loop, so this catches a restart step whose new app
    // did not start. It has to precede the test for a stop, which would otherwise claim such a
    // case and return 3.
    if (driver.App().StartFailed()) {
        std::cerr << "cannot start: " << driver.App().StopMessage() << "\n";
        return 2;
    }
    if (driver.App().Stopped()) {
        std::cout << "stopped: " << driver.App().StopMessage() << std::endl;
        return 3;
    }
    return 0;
}
