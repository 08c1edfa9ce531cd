#pragma once
// Scenes built by test code instead of read from files; templates and records still come from
// the data folder. The next engine reset puts the file source back.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/scene/DataSource.h"

namespace testsupport {

class CodeScenes final : public engine::DataSource {
  public:
    using Build =
        std::function<std::vector<std::shared_ptr<engine::GameObject>>(const std::string&)>;
    explicit CodeScenes(Build build) : build_(std::move(build)) {}

    std::vector<std::shared_ptr<engine::GameObject>> LoadScene(const std::string& name) override {
        return build_(name);
    }
    std::shared_ptr<engine::GameObject> LoadTemplate(const std::string& path) override {
        return engine::Assets::LoadTemplateFile(path);
    }
    std::shared_ptr<void> LoadRecord(
        const std::string& path, std::type_index type,
        const std::function<std::shared_ptr<void>()>& make,
        const std::function<void(void*, engine::Fields&)>& reflect) override {
        return engine::Assets::LoadRecordFile(path, type, make, reflect);
    }

  private:
    Build build_;
};

inline void UseCodeScenes(CodeScenes::Build build) {
    engine::DataSource::Set(std::make_shared<CodeScenes>(std::move(build)));
}

}  // namespace testsupport
