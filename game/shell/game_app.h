#pragma once
// How an executable or a test starts the game on an eng::App:
//
//   eng::App app(options, GameControllerFactory());
//   PrepareGameApp(app);   // scene components and the saved-field reader, before Start
//   app.Start();           // start-up runs, then the loading routine on the clock
#include <filesystem>
#include <optional>
#include <string>

#include "engine/app.h"

// Makes the game's controller.
eng::ControllerFactory GameControllerFactory();
// Registers the game's scene components and the reader of the player's saved fields.
void PrepareGameApp(eng::App& app);
// A field of the player's record by name as text ("mLevel" -> "1"): saved fields first, then
// the totals; nothing for an unknown name or before start-up made the player.
std::optional<std::string> ReadPlayerField(const std::string& name);

// The support address and the game server's host: the settings file "settings/app.json"
// among the assets, then the environment (TH_EMAIL, TH_SERVER_IP). Read once per process, so
// a host changed during a run survives a scene reload. A missing or malformed file keeps the
// built-in defaults and is logged.
void LoadAppSettings(const std::filesystem::path& assetsDir);
// Forgets that the settings were read (tests).
void ResetAppSettings();
