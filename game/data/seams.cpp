// Stand-ins for routines that the save store brings. Each is deleted together with the
// change that defines the real one.
#include <stdexcept>
#include <string>

#include "game/data/g.h"
