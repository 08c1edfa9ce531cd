#include "app/RunReport.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "game/core/EventSystem.h"

namespace app {

void RunReport::Attach() {
    Brakvale::EventSystem::Instance().AnalyticsEvents().LevelStarted.Subscribe(
        this, &RunReport::OnLevelStarted);
}

std::string RunReport::ToJson() const {
    nlohmann::json j{{"frames", frames},           {"gameSeconds", gameSeconds},
                     {"wallSeconds", wallSeconds}, {"levelStarts", levelStarts_},
                     {"restarts", restarts},       {"errors", errors},
                     {"exitReason", exitReason}};
    j["attempts"] = nlohmann::json::parse(attempts, nullptr, false);
    if (frameMsMedian) j["frameMsMedian"] = *frameMsMedian;
    if (frameMsP99) j["frameMsP99"] = *frameMsP99;
    return j.dump(2) + "\n";
}

bool RunReport::Write(const std::string& path, std::string& error) const {
    std::ofstream out(path, std::ios::trunc);
    out << ToJson();
    out.close();
    if (!out) {
        error = "cannot write report " + path;
        return false;
    }
    return true;
}

}  // namespace app
