#include "game/save/fatal_stop.h"

#include "engine/app.h"
#include "engine/crypto.h"
#include "engine/log.h"
#include "game/data/g.h"
#include "game/save/db_controller.h"

namespace {
bool stopping = false;
}

bool FatalStopUnderWay() { return stopping; }
void ResetFatalStop() { stopping = false; }

void ThrowFatalStop(const std::string& message) { throw eng::FatalStop(message); }

void G::Freeze(const std::string& str) {
    // A second stop while the first unwinds records nothing further.
    if (stopping) ThrowFatalStop(str);
    stopping = true;
    eng::Log("Freeze: " + str);
    try {
        if (G::D) G::D->RecordFatalError(str);
    } catch (const eng::FatalStop&) {
        throw;
    } catch (const std::exception& e) {
        // The run ends either way; the message is then only in the log.
        eng::Log(std::string("error not recorded: ") + e.what());
    }
    ThrowFatalStop(str);
}

std::string G::Md5Sum(const std::vector<uint8_t>& inputBytes) { return eng::crypto::Md5HexUpper(inputBytes); }
std::string G::Md5Sum(std::string_view input) { return eng::crypto::Md5HexUpper(eng::crypto::AsBytes(input)); }
