#include "app/Presenter.h"

#include <cstdio>

namespace app {
namespace {
PresenterFactory& Factory() {
    static PresenterFactory f;
    return f;
}
}  // namespace

void SetPresenterFactory(PresenterFactory factory) {
    Factory() = std::move(factory);
}

std::unique_ptr<Presenter> MakePresenter() {
    return Factory() ? Factory()() : nullptr;
}

ScreenshotSchedule::ScreenshotSchedule(std::vector<double> times) : times_(std::move(times)) {}

std::vector<std::string> ScreenshotSchedule::Due(double timeAfterFrame) {
    std::vector<std::string> names;
    // The same tolerance as the run's own time limit: a frame landing a hair short counts.
    while (next_ < times_.size() && times_[next_] <= timeAfterFrame + 1e-9)
        names.push_back(FileName(times_[next_++]));
    return names;
}

std::string ScreenshotSchedule::FileName(double time) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "screen%g.png", time);
    return buf;
}

}  // namespace app
