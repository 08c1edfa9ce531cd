#pragma once
// Designer data on disk: the data folder, scene files, template (prefab) files and record
// assets, all JSON. Templates and records are loaded once per process and shared; scenes are
// read anew at every load. Every failure throws DataError naming file, field and reason.
//
// Object tree format (a template file is one object; a scene file is {"objects": [...]}):
//   {"name": "Enemy", "tag": "Enemy", "layer": "Enemy", "active": true,
//    "transform": {"position": [0,0,0], "rotation": [0,90,0], "scale": [1,1,1]},
//    "components": [{"type": "EnemyView", "enabled": true, "agent": "Agent", ...}],
//    "children": [ ... ]}
// A reference field names an object of the same tree by path: from the tree's root
// ("Body/Head"; in a scene the first name is a root object) or, starting with "./" or "../",
// from the object holding the component. The component referred to is the first one of the
// field's type on that object. Template and asset fields hold paths relative to the data folder.
// A data folder's layers.json ({"layers": ["Default", "Enemy", ...]}) fixes the layer names;
// without it any name makes a new layer. Files must be regular files within kDataFileLimit;
// a key given twice in one object is an error.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/scene/DataSource.h"
#include "engine/scene/GameObject.h"

namespace engine {

class Assets {
  public:
    static void SetDataDir(const std::string& dir);
    static const std::string& DataDir();
    static std::string FullPath(const std::string& relative);

    // The names of the scenes in data/scenes (file names without ".json"), sorted.
    static std::vector<std::string> SceneNames();
    // The objects of data/scenes/<name>.json, detached and not yet awake.
    static std::vector<std::shared_ptr<GameObject>> LoadSceneFile(const std::string& name);
    // The template file at `path` (relative to the data folder), loaded once and shared.
    static std::shared_ptr<GameObject> LoadTemplateFile(const std::string& path);
    // The record file at `path` as `type`, loaded once per path and type and shared.
    static std::shared_ptr<void> LoadRecordFile(const std::string& path, std::type_index type,
                                                const std::function<std::shared_ptr<void>()>& make,
                                                const std::function<void(void*, Fields&)>& reflect);
    // A detached object tree from a JSON object (for tests and tools).
    static std::shared_ptr<GameObject> ParseTemplate(const std::string& jsonText,
                                                     const std::string& fileLabel);
    // Forgets cached templates and records (tests).
    static void ClearCache();
};

// The data folder as the scene layer's data source (what the engine's boot installs).
class FileDataSource final : public DataSource {
  public:
    std::vector<std::shared_ptr<GameObject>> LoadScene(const std::string& name) override;
    std::shared_ptr<GameObject> LoadTemplate(const std::string& path) override;
    std::shared_ptr<void> LoadRecord(const std::string& path, std::type_index type,
                                     const std::function<std::shared_ptr<void>()>& make,
                                     const std::function<void(void*, Fields&)>& reflect) override;
};

}  // namespace engine
