#pragma once
// The handlers of the ten request codes, and the field lists that requests and answers share.
#include <array>

#include <nlohmann/json.hpp>

#include "game/online/bout_opponent.h"
#include "game/online/server_protocol.h"

class GameControllerCore;

// Runs the handler of an answer that passed the protocol's checks (uid, empty "result", the
// request's own code). False when the answer is malformed: a field missing or of the wrong
// kind, a negative amount, an unknown id; nothing was granted then.
bool HandleServerAnswer(GameControllerCore& gc, const SentRequest& sent, const nlohmann::ordered_json& answer);

// Other players' names as plain text: tag brackets become full-width ones.
std::string PlainName(const std::string& name);
