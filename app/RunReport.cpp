/*
 * Collects a run's figures and its level starts, turns them into indented JSON and writes that to
 * a file.
 */
#include "app/RunReport.h"

#include <nlohmann/json.hpp>

#include "engine/io/AtomicWrite.h"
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
    // Parsed so that the attempts nest as an array and not as a quoted string; the last argument
    // turns off exceptions for malformed text.
    j["attempts"] = nlohmann::json::parse(attempts, nullptr, false);
    // Unset frame times leave their keys out, so a reader can tell "not measured" from 0.
    if (frameMsMedian) j["frameMsMedian"] = *frameMsMedian;
    if (frameMsP99) j["frameMsP99"] = *frameMsP99;
    return j.dump(2) + "\n";
}

bool RunReport::Write(const std::string& path, std::string& error) const {
    std::string why;
    if (!engine::WriteFileAtomically(path, ToJson(), why)) {
        error = "cannot write report " + path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace app
