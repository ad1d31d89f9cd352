// Stand-ins for routines that the save store brings. Each is deleted together with the
// change that defines the real one.
#include <stdexcept>
#include <string>

#include "game/data/g.h"

namespace {
// Until the engine's fatal stop type exists: a stop that no game code catches.
struct FreezeStop : std::runtime_error {
    using std::runtime_error::runtime_error;
};
}  // namespace

// Replaced by the save store's fatal stop (records "error", ends every routine and the run).
void G::Freeze(const std::string& message) { throw FreezeStop(message); }

// Replaced by the save store's digest; until then no digest is produced.
std::string G::Md5Sum(const std::vector<uint8_t>&) { return {}; }
std::string G::Md5Sum(std::string_view) { return {}; }
