/*
 * Holds two scene components, the text lookup they share with Localize, and the cleaning of the
 * cache folder. The components act in Start, after the factories registered here have built them
 * from JSON fields. Cleaning starts from the two XFunction calls, which settle which folder may be
 * touched before Clean empties it through RemoveTree and RemoveFile. File errors there go into
 * error codes, and failed deletions of files and folders are logged rather than thrown.
 */
#include "game/shell/components.h"

#include <system_error>

#include "engine/app.h"
#include "engine/localizer.h"
#include "engine/log.h"
#include "game/data/g.h"

namespace fs = std::filesystem;

namespace {
// G::L wins over the running app's localizer; with neither the result is null, which callers must
// handle.
const eng::Localizer* Texts() {
    if (G::L) return G::L.get();
    if (eng::App* app = eng::App::Current()) return &app->GetLocalizer();
    return nullptr;
}
}  // namespace

// Runs once: the component removes itself whether or not the key was found, and a missing key
// leaves the node's text as it was.
void LanguageText::Start() {
    eng::Node* node = GetNode();
    const eng::Localizer* texts = Texts();
    if (texts && texts->Has(Key)) {
        if (auto* t = node->Get<eng::Text>()) t->SetText(texts->Text(Key));
    } else {
        const std::string parent = node->Parent() ? node->Parent()->Name() : std::string();
        eng::Log(parent + "/" + node->Name() + "'" + Key + "' not exist");
    }
    RemoveSelf();
}

// A lifeTime of zero or less schedules nothing, so the node stays.
void DestroyByTime::Start() {
    if (lifeTime > 0) GetNode()->GetScene()->DestroyAfter(GetNode(), lifeTime);
}

void RegisterGameComponents(eng::ComponentRegistry& registry) {
    registry.Register("LanguageText", [](const nlohmann::json& f) {
        auto c = std::make_unique<LanguageText>();
        // Unknown fields throw, so a misspelt name is not silently ignored. Key is required, as
        // at() throws without it, while lifeTime may be left out.
        for (const auto& [k, v] : f.items())
            if (k != "Key") throw std::runtime_error("LanguageText: unknown field " + k);
        c->Key = f.at("Key").get<std::string>();
        return c;
    });
    registry.Register("DestroyByTime", [](const nlohmann::json& f) {
        auto c = std::make_unique<DestroyByTime>();
        for (const auto& [k, v] : f.items())
            if (k != "lifeTime") throw std::runtime_error("DestroyByTime: unknown field " + k);
        if (f.contains("lifeTime")) c->lifeTime = f.at("lifeTime").get<float>();
        return c;
    });
}

std::string Localize(const std::string& key) {
    const eng::Localizer* texts = Texts();
    return texts ? texts->Text(key) : std::string();
}

namespace {
// The app's own cache folder, or empty when there is none to clean.
fs::path CacheFolder() {
    eng::App* app = eng::App::Current();
    if (!app) return {};
    std::error_code ec;
    const fs::path dir = app->GetFolders().cache;
    // The link test is needed because is_directory follows links and would accept a link to a
    // folder elsewhere.
    if (dir.empty() || fs::is_symlink(dir, ec) || !fs::is_directory(dir, ec)) return {};
    return fs::canonical(dir, ec);
}

// Compares canonical paths part by part, not as text: with root /a/cache, /a/cache/x passes but
// /a/cache2 fails at its second name. An empty root or an unresolvable path is refused.
bool Inside(const fs::path& dir, const fs::path& root) {
    if (root.empty()) return false;
    std::error_code ec;
    if (fs::is_symlink(dir, ec)) return false;
    const fs::path c = fs::canonical(dir, ec);
    if (ec) return false;
    auto r = root.begin();
    auto d = c.begin();
    for (; r != root.end(); ++r, ++d)
        if (d == c.end() || *d != *r) return false;
    return true;
}

void RemoveFile(const fs::path& file) {
    std::error_code ec;
    // A read-only file is made writable first.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove(file, ec);
    if (ec) eng::Log("cannot delete " + file.string() + ": " + ec.message());
}

// Deletes a whole folder without ever following a link: links are removed as links.
void RemoveTree(const fs::path& dir) {
    std::error_code ec;
    // Must come before the listing, since the owner needs these rights to read the folder and
    // remove its entries.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        // Looks at the entry itself; following a link here would send RemoveTree into its target.
        const auto st = e.symlink_status(ec);
        if (fs::is_symlink(st))
            fs::remove(e.path(), ec);
        else if (fs::is_directory(st))
            RemoveTree(e.path());
        else
            RemoveFile(e.path());
    }
    // Removes only an empty folder, so an entry that could not be deleted above keeps its parent
    // too, and both are logged.
    fs::remove(dir, ec);
    if (ec) eng::Log("cannot delete " + dir.string() + ": " + ec.message());
}

bool HoldsFiles(const fs::path& dir) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (fs::is_regular_file(e.symlink_status(ec))) return true;
    return false;
}

// Empties dir but leaves dir itself in place. keepSnapshots covers only its direct children, as
// the nested call passes false.
void Clean(const fs::path& dir, bool keepSnapshots) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const auto st = e.symlink_status(ec);
        if (fs::is_symlink(st)) {
            fs::remove(e.path(), ec);
        } else if (fs::is_directory(st)) {
            if (keepSnapshots && e.path().filename() == "Snapshots") {
                eng::Log("skip Snapshots");
                continue;
            }
            if (HoldsFiles(e.path())) Clean(e.path(), false);
            RemoveTree(e.path());
        } else {
            RemoveFile(e.path());
        }
    }
}
}  // namespace

void XFunction::DeleteAllFilesInCachesFolder() {
    const fs::path cache = CacheFolder();
    if (cache.empty()) {
        eng::Log("no cache folder to clean");
        return;
    }
    Clean(cache, true);
}

void XFunction::DeleteAllFilesInFolder(const std::string& dir) {
    // Without a usable cache folder the root is empty, so every path is refused.
    if (!Inside(dir, CacheFolder())) {
        eng::Log("refused to clean a folder outside the cache: " + dir);
        return;
    }
    Clean(dir, false);
}
