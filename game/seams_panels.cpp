// Stand-ins for routines of panels the main panel opens that are not built yet. Each does
// nothing (never saves, never grants); the change that builds the real routine deletes it.
#include "game/shell/game_controller.h"

// ---- panels ----
