/*
 * Connects the game to the engine by supplying its controller factory, scene components and a
 * by-name field reader, and fills global settings from a JSON file and the environment. The reader
 * checks G::P at each call, so it can be registered before the player exists. Settings load once,
 * until ResetAppSettings clears the flag.
 */
#include "game/shell/game_app.h"

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/http_client.h"
#include "engine/log.h"
#include "game/data/g.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/shell/components.h"
#include "game/shell/game_controller.h"

namespace {
bool settingsRead = false;
}

eng::ControllerFactory GameControllerFactory() {
    return [](eng::App& app) { return std::make_unique<GameController>(app); };
}

void PrepareGameApp(eng::App& app) {
    RegisterGameComponents(app.Registry());
    app.SetFieldReader(ReadPlayerField);
}

std::optional<std::string> ReadPlayerField(const std::string& name) {
    if (!G::P) return std::nullopt;
    const auto& saved = CharacterSave::Fields();
    if (saved.HasInt(name)) return IntToText(G::P->S.GetInt(name));
    if (saved.HasString(name)) return G::P->S.GetString(name);
    if (Character::Fields().HasInt(name)) return IntToText(G::P->GetInt(name));
    return std::nullopt;
}

void LoadAppSettings(const std::filesystem::path& assetsDir) {
    if (settingsRead) return;
    // Set before reading, so a failed read is not retried by a later call.
    settingsRead = true;
    std::ifstream in(assetsDir / "settings" / "app.json");
    if (in) {
        try {
            auto j = nlohmann::json::parse(in);
            if (j.contains("email") && j["email"].is_string()) G::email = j["email"].get<std::string>();
            if (j.contains("serverIp") && j["serverIp"].is_string()) G::serverIp = j["serverIp"].get<std::string>();
            if (j.contains("serverCaFile") && j["serverCaFile"].is_string())
                eng::HttpSettings::extraCaFile = j["serverCaFile"].get<std::string>();
        } catch (const std::exception& e) {
            eng::Log(std::string("settings/app.json unreadable, built-in defaults kept: ") + e.what());
        }
    }
    // The environment is applied after the file and wins; an unset or empty variable leaves the
    // earlier value alone.
    if (const char* v = std::getenv("TH_EMAIL"); v && *v) G::email = v;
    if (const char* v = std::getenv("TH_SERVER_IP"); v && *v) G::serverIp = v;
    if (const char* v = std::getenv("TH_SERVER_CA"); v && *v) eng::HttpSettings::extraCaFile = v;
}

// Clears only the flag: values already loaded stay until the next load overwrites them.
void ResetAppSettings() { settingsRead = false; }
