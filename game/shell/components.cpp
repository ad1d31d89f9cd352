#include "game/shell/components.h"

#include "engine/app.h"
#include "engine/localizer.h"
#include "engine/log.h"
#include "game/data/g.h"

void LanguageText::Start() {}
void DestroyByTime::Start() {}
void RegisterGameComponents(eng::ComponentRegistry& registry) { (void)registry; }
std::string Localize(const std::string& key) { return G::L ? G::L->Text(key) : std::string(); }
void XFunction::DeleteAllFilesInCachesFolder() {}
void XFunction::DeleteAllFilesInFolder(const std::string& dir) { (void)dir; }
