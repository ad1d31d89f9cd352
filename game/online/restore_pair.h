#pragma once
// A save pair that came from the server, checked whole before it replaces the player's files.
#include <string>

// Decodes both Base64 texts strictly, checks the hash and the store's version, reads every tag
// as start-up will (its kind and its reader), checks every record's ids against the data
// tables, gives the player record keepUid, then replaces the pair
// (integrity staged, main file atomically, integrity renamed into place). False with the
// reason when any check or write fails; the player's files are then unchanged.
bool InstallRestoredPair(const std::string& dbBase64, const std::string& validDbBase64, const std::string& keepUid,
                         std::string& why);
