#pragma once
// Where the scene layer gets designer data: scene object lists, templates and records. The
// assets service reads them from the data folder; the engine's boot hands that reader to the
// scene layer, so nothing here knows about files. Tests may hand in a source of their own.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {

class Fields;
class GameObject;

class DataSource {
  public:
    virtual ~DataSource() = default;

    // The root objects of the scene `name`, detached and not yet awake.
    virtual std::vector<std::shared_ptr<GameObject>> LoadScene(const std::string& name) = 0;
    // The detached object tree of the template at `path`, shared by every caller.
    virtual std::shared_ptr<GameObject> LoadTemplate(const std::string& path) = 0;
    // The record of `type` at `path`, shared by every caller: `make` creates it empty and
    // `reflect` fills it.
    virtual std::shared_ptr<void> LoadRecord(
        const std::string& path, std::type_index type,
        const std::function<std::shared_ptr<void>()>& make,
        const std::function<void(void*, Fields&)>& reflect) = 0;

    // The source in use. Loading with none set throws std::logic_error.
    static void Set(std::shared_ptr<DataSource> source);
    static DataSource& Current();
    static bool IsSet();
};

}  // namespace engine
