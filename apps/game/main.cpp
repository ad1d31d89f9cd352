// The game: runs in real time and serves the browser front end on loopback.
//
// The first line of standard output is the page's address with this run's session token.
// The scene lives on this (main) thread; the HTTP threads only exchange queued messages with it.
// Exit status: 0 after quitting, 2 for a bad flag, a busy port, bad scene data or save files that
// cannot be created, 3 for a fatal stop (the page keeps showing it until the program is ended).
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>

#include <CLI/CLI.hpp>

#include "apps/common/launch.h"
#include "engine/app.h"
#include "engine/frontend_server.h"
#include "engine/page_loop.h"
#include "engine/log.h"

namespace {

std::atomic<bool> gCloseRequested{false};

void OnCloseSignal(int) { gCloseRequested = true; }

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Runs the game and serves its page on 127.0.0.1."};
    int port = 8080;
    cli.add_option("--port", port, "port on 127.0.0.1 (0: any free port)")->check(CLI::Range(0, 65535));
    bool showLog = false;
    cli.add_flag("--verbose", showLog, "also print the log lines here (they always go to the log file)");
    LaunchFlags flags;
    AddLaunchFlags(cli, flags, "persistent data and preferences");
    if (auto status = ParseFlags(cli, argc, argv)) return *status;

    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, OnCloseSignal);
    std::signal(SIGTERM, OnCloseSignal);

    demo::Setup setup = ChooseSetup(flags);
    eng::AppOptions options = MakeAppOptions(flags, setup);
    // The terminal is for the address and real problems; the log lines go to the log file.
    eng::SetLogQuiet(!showLog);
    options.realClock = true;  // the game's "now" is the device's clock

    eng::FrontendServerOptions serverOptions;
    serverOptions.port = port;
    serverOptions.webRoot = options.folders.assets / "web";
    std::unique_ptr<eng::FrontendServer> server;
    try {
        server = std::make_unique<eng::FrontendServer>(serverOptions);
    } catch (const std::exception& e) {
        std::cerr << "cannot serve the page: " << e.what() << "\n";
        return 2;
    }
    std::string error;
    if (!server->Start(&error)) {
        std::cerr << "cannot serve the page: " << error << "\n";
        return 2;
    }

    eng::App app(options, setup.factory);
    if (setup.prepare) setup.prepare(app);
    if (!StartOrTell([&]() -> eng::App& {
            app.Start();
            return app;
        }))
        return 2;

    // The address comes last, where the player looks for it.
    if (options.logToFile && !showLog)
        std::cerr << "log lines go to " << (options.folders.data / "tavrinhollow.log").string() << " (--verbose shows them here)\n";
    std::cout << server->Address() << std::endl;

    eng::RunForPage(app, *server, [] { return !gCloseRequested.load(); });
    // Closing the window or the terminal ends the run as quitting does.
    if (app.Running()) app.Shutdown();

    // The last changes hold the "stopped" op; the page must have it before the process goes.
    auto last = app.TakeMessage();
    if (last && last->scene) {
        server->SendSnapshot(last->text, /*toEveryPage=*/true);
        last = app.TakeMessage();
    }
    const std::string lastText = last ? last->text : R"({"type":"changes","ops":[]})";
    if (!app.Stopped() || gCloseRequested) {
        server->SendFinalAndStop(lastText);
        if (app.Stopped()) std::cerr << "the game stopped: " << app.StopMessage() << "\n";
        return app.Stopped() ? 3 : 0;
    }
    // A fatal stop (at start-up, say, before any page came): the page keeps showing why until
    // the player ends the program.
    server->SendChanges(lastText);
    std::cerr << "the game stopped: " << app.StopMessage() << "\n"
              << "the page shows the same; end this program (Ctrl-C) to close it\n";
    eng::ServeStoppedPage(app, *server, [] { return !gCloseRequested.load(); });
    server->Stop();
    return 3;
}
