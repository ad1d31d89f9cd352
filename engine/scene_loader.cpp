// Builds objects from scene data files (format: assets/scene/FORMAT.md).
#include <optional>
#include <set>
#include <vector>

#include "engine/atomic_file.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace eng {

using nlohmann::json;

// Turns JSON objects into a tree of nodes for one scene. The build runs in two passes: BuildNode
// recurses through the data, making nodes and components, and queues each toggle's group reference
// in groups_; ResolveGroups then links them once the whole tree stands, since a group may sit in a
// branch built later than its toggle. BuildFile and BuildData are the entry points and both run
// the two passes in that order. Errors leave as SceneError naming the file and the object path.
class SceneLoader {
public:
    SceneLoader(Scene& scene, bool detached) : scene_(scene), detached_(detached) {}

    NodeRef BuildFile(const std::filesystem::path& file, Node* parent, const std::string& parentPath) {
        json data = ReadJson(file);
        // The local n holds the new tree while ResolveGroups follows the raw toggle pointers
        // queued during the build.
        NodeRef n = BuildNode(data, parent, parentPath, file);
        ResolveGroups();
        return n;
    }

    NodeRef BuildData(const json& data, Node* parent, const std::string& parentPath,
                      const std::filesystem::path& file) {
        // Takes data that is already parsed; file serves only for error messages here, because
        // "ref" targets are found from the scene's folder and not from this path.
        NodeRef n = BuildNode(data, parent, parentPath, file);
        ResolveGroups();
        return n;
    }

    // Static, so that Scene::Load can check the top level of a file before any loader exists. The
    // parser's own exception is turned into SceneError to put the file name in front of its text.
    static json ReadJson(const std::filesystem::path& file) {
        std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(file);
        if (!bytes) throw SceneError(file.string() + ": cannot read the file");
        try {
            return json::parse(*bytes);
        } catch (const json::exception& e) {
            throw SceneError(file.string() + ": not valid JSON: " + e.what());
        }
    }

private:
    // Gives messages of the form "file: Menu/Play: what". An empty path, as for a root whose name
    // is not known yet, shows as "(top)".
    [[noreturn]] static void Fail(const std::filesystem::path& file, const std::string& path, const std::string& what) {
        throw SceneError(file.string() + ": " + (path.empty() ? std::string("(top)") : path) + ": " + what);
    }

    // Builds one object and, through recursion, all below it. The file argument changes when a
    // "ref" is followed, so a message names the file that really holds the bad data. Until the
    // name has been read, errors can only be placed at parentPath.
    NodeRef BuildNode(const json& data, Node* parent, const std::string& parentPath, const std::filesystem::path& file) {
        if (!data.is_object()) Fail(file, parentPath, "an object must be a JSON object");
        if (data.contains("ref")) {
            if (!data["ref"].is_string()) Fail(file, parentPath, "\"ref\" must be a file name");
            for (auto& [k, v] : data.items())
                if (k != "ref" && k != "name" && k != "active") Fail(file, parentPath, "unknown key \"" + k + "\" beside \"ref\"");
            // The path is relative to the scene folder even when the reference itself stands in a
            // file further down. Absolute paths and any ".." part are refused, so "a/../b.json"
            // fails although it would end up inside the folder.
            std::filesystem::path rel = data["ref"].get<std::string>();
            for (const auto& part : rel)
                if (part == ".." || rel.is_absolute()) Fail(file, parentPath, "\"ref\" must stay in the scene folder");
            std::filesystem::path target = scene_.dir_ / rel;
            // refStack_ holds the files being built at this moment, so a failed insert means this
            // file is already open further up the recursion. Normalising first makes "a/./b.json"
            // and "a/b.json" count as one file.
            if (!refStack_.insert(target.lexically_normal().string()).second)
                Fail(file, parentPath, "\"ref\" to " + rel.string() + " makes a loop");
            json sub = ReadJson(target);
            // Overrides go in before the object is built, so the referenced file may leave out its
            // name when the reference supplies one. If that file is itself a "ref", the override
            // passes down again and the outermost name wins.
            if (data.contains("name")) sub["name"] = data["name"];
            if (data.contains("active")) sub["active"] = data["active"];
            NodeRef n = BuildNode(sub, parent, parentPath, target);
            // Taking the file off the stack lets siblings refer to the same file; only nested use
            // counts as a loop.
            refStack_.erase(target.lexically_normal().string());
            return n;
        }
        // The tests run left to right: the name must exist and be a string before it is read as
        // one.
        if (!data.contains("name") || !data["name"].is_string() || data["name"].get<std::string>().empty())
            Fail(file, parentPath, "every object needs a \"name\"");
        std::string name = data["name"].get<std::string>();
        // With parentPath "Menu" and name "Play" the path is "Menu/Play"; a root's path is just
        // its name.
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        // Unknown keys are errors, so a misspelt "childern" stops the load instead of losing a
        // subtree. A new key must be added to this list as well as handled below.
        for (auto& [k, v] : data.items())
            if (k != "name" && k != "active" && k != "c" && k != "children" && k != "rect")
                Fail(file, path, "unknown key \"" + k + "\"");

        NodeRef n = scene_.NewNode(name, detached_);
        if (data.contains("active")) {
            if (!data["active"].is_boolean()) Fail(file, path, "\"active\" must be true or false");
            n->active_ = data["active"].get<bool>();
        }
        // The node is linked to its parent before its own children and components are made. With
        // no parent, the caller has to keep the returned NodeRef.
        if (parent) {
            // In a detached tree the two links are set by hand, without going through
            // Scene::Attach. Both must be set: ResolveGroups climbs by parent, while the child
            // list holds the NodeRef.
            if (detached_) {
                n->parent_ = parent;
                parent->children_.push_back(n);
            } else {
                scene_.Attach(n, parent);
            }
        }
        if (data.contains("rect")) ReadRect(*n, data["rect"], file, path);
        if (data.contains("children")) {
            if (!data["children"].is_array()) Fail(file, path, "\"children\" must be a list");
            // The returned NodeRef can be dropped, because the child has already been linked to n.
            for (const auto& ch : data["children"]) BuildNode(ch, n.get(), path, file);
        }
        if (data.contains("c")) {
            if (!data["c"].is_object()) Fail(file, path, "\"c\" must be an object of components");
            for (auto& [kind, fields] : data["c"].items()) {
                try {
                    // A SceneError already carries file and path and passes through unchanged.
                    // Everything else, such as a wrong JSON type or a runtime_error from the
                    // helpers below, gets the file, path and component kind added. The SceneError
                    // handler must stay first or its message would be wrapped twice.
                    AddComponent(*n, kind, fields, file, path);
                } catch (const SceneError&) {
                    throw;
                } catch (const std::exception& e) {
                    Fail(file, path, "component \"" + kind + "\": " + e.what());
                }
            }
        }
        return n;
    }

    // Reads two or three numbers; a missing z becomes 0, so [4, 5] gives (4, 5, 0). It throws a
    // plain runtime_error, as it does not know the file or path; the callers add those.
    static Vec3 V3(const json& v) {
        if (!v.is_array() || v.size() < 2 || v.size() > 3) throw std::runtime_error("expected [x, y] or [x, y, z]");
        return {v[0].get<float>(), v[1].get<float>(), v.size() > 2 ? v[2].get<float>() : 0.0f};
    }

    // Fields that are not named in the data keep the values the node was made with. The anchors
    // have only x and y, so a third number given for them is accepted and dropped.
    void ReadRect(Node& n, const json& r, const std::filesystem::path& file, const std::string& path) {
        try {
            for (auto& [k, v] : r.items()) {
                if (k == "position") n.localPosition = V3(v);
                else if (k == "scale") n.localScale = V3(v);
                else if (k == "anchorMin") n.anchorMin = {V3(v).x, V3(v).y};
                else if (k == "anchorMax") n.anchorMax = {V3(v).x, V3(v).y};
                else throw std::runtime_error("unknown key \"" + k + "\"");
            }
        } catch (const std::exception& e) {
            Fail(file, path, std::string("rect: ") + e.what());
        }
    }

    // Needs three or four numbers; without a fourth, alpha is 1, so [1, 0, 0] is opaque red.
    static Rgba Color(const json& v) {
        if (!v.is_array() || (v.size() != 3 && v.size() != 4)) throw std::runtime_error("a colour is [r, g, b] or [r, g, b, a] in 0..1");
        return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f};
    }

    // Refuses any field outside the given list, so a typing mistake is reported instead of falling
    // back to a default. An empty list accepts only an empty object. It also ensures that fields
    // is an object, which the value() calls after it rely on.
    static void Only(const json& fields, std::initializer_list<const char*> keys) {
        if (!fields.is_object()) throw std::runtime_error("fields must be an object");
        for (auto& [k, v] : fields.items()) {
            bool ok = false;
            for (const char* key : keys) ok = ok || k == key;
            if (!ok) throw std::runtime_error("unknown field \"" + k + "\"");
        }
    }

    // Makes one component from its fields. A missing field takes the default given to value(),
    // while a present one of the wrong type throws, and BuildNode turns that into a SceneError.
    // Built-in kinds are tested first, so a registered factory with the same name as one of them
    // is not reached.
    void AddComponent(Node& n, const std::string& kind, const json& f, const std::filesystem::path& file,
                      const std::string& path) {
        if (kind == "text") {
            Only(f, {"text", "color", "align"});
            auto* t = n.Add<Text>();
            t->SetText(f.value("text", std::string()));
            if (f.contains("color")) t->SetColor(Color(f["color"]));
            std::string a = f.value("align", std::string("left"));
            if (a == "left") t->SetAlignment(Text::Align::Left);
            else if (a == "center") t->SetAlignment(Text::Align::Center);
            else if (a == "right") t->SetAlignment(Text::Align::Right);
            else throw std::runtime_error("align is left, center or right");
        } else if (kind == "image") {
            Only(f, {"sprite", "color", "animator"});
            auto* i = n.Add<Image>();
            i->SetSprite(f.value("sprite", std::string()));
            if (f.contains("color")) i->SetColor(Color(f["color"]));
            i->SetAnimatorEnabled(f.value("animator", false));
        } else if (kind == "button") {
            Only(f, {"interactable", "onClick"});
            auto* b = n.Add<Button>();
            b->SetInteractable(f.value("interactable", true));
            if (f.contains("onClick")) {
                if (!f["onClick"].is_array()) throw std::runtime_error("onClick is a list of method names");
                for (const auto& m : f["onClick"]) {
                    // A plain string is short for an object without "arg": "Close" and {"method":
                    // "Close"} both give the method with an empty argument.
                    if (m.is_string()) b->AddBinding({m.get<std::string>(), ""});
                    else if (m.is_object() && m.contains("method")) {
                        Only(m, {"method", "arg"});
                        b->AddBinding({m["method"].get<std::string>(), m.value("arg", std::string())});
                    } else throw std::runtime_error("an onClick entry is a name or {\"method\", \"arg\"}");
                }
            }
        } else if (kind == "toggle") {
            Only(f, {"isOn", "interactable", "group"});
            auto* t = n.Add<Toggle>();
            t->SetIsOnWithoutNotify(f.value("isOn", false));
            t->SetInteractable(f.value("interactable", true));
            if (f.contains("group")) {
                const json& g = f["group"];
                if (g.is_boolean()) {
                    // An empty path stands for "nearest group above", which is what true asks for;
                    // false queues nothing, the same as leaving the field out. The toggle is only
                    // noted here, as the group may not have been built yet.
                    if (g.get<bool>()) groups_.push_back({t, "", file, path});
                } else if (g.is_string()) {
                    groups_.push_back({t, g.get<std::string>(), file, path});
                } else throw std::runtime_error("group is true (nearest group above) or a relative path");
            }
        } else if (kind == "group") {
            Only(f, {"allowSwitchOff"});
            n.Add<ToggleGroup>()->SetAllowSwitchOff(f.value("allowSwitchOff", false));
        } else if (kind == "slider") {
            Only(f, {"min", "max", "value"});
            auto* s = n.Add<Slider>();
            // The range is set before the value because the default value is read back through
            // Min().
            s->SetRange(f.value("min", 0.0f), f.value("max", 1.0f));
            s->SetValue(f.value("value", s->Min()));
        } else if (kind == "dropdown") {
            Only(f, {"options", "value"});
            auto* d = n.Add<Dropdown>();
            d->SetOptions(f.value("options", std::vector<std::string>{}));
            d->SetValue(f.value("value", 0));
        } else if (kind == "input") {
            Only(f, {"text", "password"});
            auto* i = n.Add<InputField>();
            i->SetPassword(f.value("password", false));
            i->SetText(f.value("text", std::string()));
            i->EnsureLabel();
        } else if (kind == "scroll") {
            Only(f, {});
            n.Add<ScrollView>();
        } else if (kind == "layout") {
            // Layout hints are passed on whole; only their being an object is checked here, not
            // their keys.
            if (!f.is_object()) throw std::runtime_error("layout hints must be an object");
            n.Add<Layout>()->SetHints(f);
        } else if (kind == "audio") {
            Only(f, {"player"});
            std::string p = f.value("player", std::string("effect"));
            if (p != "music" && p != "effect") throw std::runtime_error("player is music or effect");
            n.Add<AudioPlayer>()->SetPlayer(p);
        } else {
            // Kinds that are not built in come from the scene's registry. A scene without a
            // registry, a kind it does not know and a factory that returns nothing all end in a
            // SceneError.
            const ComponentRegistry::Factory* make = scene_.registry_ ? scene_.registry_->Find(kind) : nullptr;
            if (!make) Fail(file, path, "unknown component kind \"" + kind + "\"");
            auto c = (*make)(f);
            if (!c) Fail(file, path, "component \"" + kind + "\" could not be made");
            n.AddComponent(std::move(c));
        }
    }

    // Second pass: finds the group for each queued toggle and links both sides. It must run after
    // BuildNode has returned for the whole tree. One group that is not found fails the build.
    void ResolveGroups() {
        for (auto& g : groups_) {
            Node* n = g.toggle->GetNode();
            ToggleGroup* group = nullptr;
            if (g.path.empty()) {
                // The search starts at the parent, so a group on the toggle's own node is not
                // considered; the closest ancestor with one wins.
                for (Node* p = n->Parent(); p && !group; p = p->Parent()) group = p->Get<ToggleGroup>();
            } else {
                // Walks the path one segment at a time from the toggle's node. From "Menu/Tabs/A",
                // "../Groups" first climbs to Tabs and then looks up "Groups" there. Empty and "."
                // segments are skipped, so a leading or trailing slash changes nothing. A step
                // that finds no node makes cur null, which ends the walk and leads to the error
                // below.
                Node* cur = n;
                size_t pos = 0;
                std::string_view sv = g.path;
                while (cur && pos <= sv.size()) {
                    size_t slash = sv.find('/', pos);
                    std::string_view seg = sv.substr(pos, slash == std::string_view::npos ? sv.npos : slash - pos);
                    if (seg == "..") cur = cur->Parent();
                    else if (!seg.empty() && seg != ".") cur = cur->TryFind(seg);
                    if (slash == std::string_view::npos) break;
                    pos = slash + 1;
                }
                if (cur) group = cur->Get<ToggleGroup>();
            }
            if (!group) Fail(g.file, g.objPath, "toggle group not found" + (g.path.empty() ? std::string() : " at \"" + g.path + "\""));
            // The toggle points to its group and the group lists the toggle; the two sides must
            // agree.
            g.toggle->group_ = group;
            group->toggles_.push_back(g.toggle);
        }
        // Without this, another build with the same loader would add these toggles to their groups
        // a second time.
        groups_.clear();
    }

    // A toggle waiting for its group, with the file and object path kept so that a late failure
    // can still say where the reference was written. The toggle pointer does not own anything.
    struct GroupRef {
        Toggle* toggle;
        std::string path;
        std::filesystem::path file;
        std::string objPath;
    };
    Scene& scene_;
    bool detached_;
    std::vector<GroupRef> groups_;
    std::set<std::string> refStack_;
};

// Checks the top level of the file first, so a bad one fails before a scene is made. Building the
// root needs the folder and registry already set on the scene, since "ref" and registered
// components use them.
std::unique_ptr<Scene> Scene::Load(const std::filesystem::path& sceneDir, std::string_view name,
                                   const ComponentRegistry& registry) {
    std::filesystem::path file = sceneDir / (std::string(name) + ".json");
    json top = SceneLoader::ReadJson(file);
    if (!top.is_object() || !top.contains("root")) throw SceneError(file.string() + ": a scene file holds {\"root\": {...}}");
    for (auto& [k, v] : top.items())
        if (k != "root" && k != "templatesDir") throw SceneError(file.string() + ": unknown key \"" + k + "\"");
    auto scene = std::make_unique<Scene>("");
    scene->dir_ = sceneDir;
    // Only the address is kept, and later Build calls use it again, so the registry must outlive
    // the scene.
    scene->registry_ = &registry;
    if (top.contains("templatesDir")) scene->templatesDir_ = top["templatesDir"].get<std::string>();
    // The root object is rebuilt from the data in place of the empty one.
    scene->byId_.Clear();
    // Numbering starts above 0 because Build takes a parent with id 0 to be part of a detached
    // tree.
    scene->nextId_ = 1;
    SceneLoader loader(*scene, false);
    scene->root_ = loader.BuildData(top["root"], nullptr, "", file);
    scene->ResetChanges();
    return scene;
}

// Adds objects under an existing parent. A null or unusable parent gives a null result, while bad
// data throws SceneError. The new nodes are detached or live to match the parent, and paths in
// messages start from the parent's own path.
Node* Scene::Build(const json& data, Node* parent, const std::string& fileForMessages) {
    if (!parent || !parent->Usable("Build")) return nullptr;
    SceneLoader loader(*this, parent->id_ == 0);
    return loader.BuildData(data, parent, parent->Path(), fileForMessages).get();
}

// The cache goes by key alone: a second call with the same key returns the first tree, whatever
// file it names. The scene keeps the tree in detached_, so the caller must not free the returned
// pointer.
const Node* Scene::LoadDetached(const std::filesystem::path& file, const std::string& key) {
    auto it = detached_.find(key);
    if (it != detached_.end()) return it->second.get();
    // With the error_code form, a path that cannot be examined counts as missing instead of
    // throwing. A miss is not remembered, so a later call looks at the disk again.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        Log("missing " + key + " (" + file.string() + ")");
        if (strict_) throw LookupError("missing " + key);
        return nullptr;
    }
    SceneLoader loader(*this, true);
    NodeRef n = loader.BuildFile(file, nullptr, "");
    // Stored only after the build has succeeded; a file that throws leaves no entry behind.
    detached_[key] = n;
    return n.get();
}

}  // namespace eng
