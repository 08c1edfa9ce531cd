/*
 * Takes one run from command line to exit status. Main parses the arguments and turns stray
 * exceptions into a status; Run does the work in stages that depend on their order. File and
 * script checks come first, then the engine boots and the data is validated, then the user folder,
 * input source and listeners are set up, and after that the scene loads and frames run. Once the
 * loop ends, the figures gathered by the attempt log, the clock and the error counter go into the
 * report.
 */
#include "app/App.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>

#include "app/AttemptLog.h"
#include "app/Autoplay.h"
#include "app/InputScript.h"
#include "app/Presenter.h"
#include "app/RunReport.h"
#include "app/Trace.h"
#include "engine/analytics/Analytics.h"
#include "engine/assets/Assets.h"
#include "engine/assets/DataError.h"
#include "engine/capture/Capture.h"
#include "engine/input/Input.h"
#include "engine/io/FileRead.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/random/Random.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "engine/ui/SpriteSheet.h"
#include "game/core/DataValidation.h"
#include "game/core/GameBoot.h"
#include "game/core/GameManager.h"

namespace app {
namespace fs = std::filesystem;

namespace {

// This scene must exist and gets the full game data check even when another one is asked for.
constexpr const char* kGameScene = "game";

// Reads the Linux link to the running binary, so the result does not depend on the working
// directory. Empty if the link cannot be read.
std::string ExeDir() {
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.parent_path().string();
}

// Hands `status` back so that a caller can print and return in one statement.
int Fail(int status, const std::string& line) {
    std::cerr << "brakvale: " << line << "\n";
    return status;
}

}  // namespace

// Looks beside the binary first: run from /usr/bin it tries /usr/bin/../share/brakvale/data, which
// is /usr/share/brakvale/data once normalized. The fallback is fixed at build time and not checked
// here; Run tests whichever folder it gets.
std::string DefaultDataDir() {
    std::string exe = ExeDir();
    if (!exe.empty()) {
        fs::path installed = fs::path(exe) / ".." / "share" / "brakvale" / "data";
        std::error_code ec;
        if (fs::is_directory(installed, ec)) return installed.lexically_normal().string();
    }
    return BRAKVALE_SOURCE_DATA_DIR;
}

// A variable that is set but empty counts as unset; otherwise the path would start from nothing
// and become relative.
std::string DefaultUserDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "brakvale").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "brakvale").string();
    // The error code overload does not throw. If the current folder cannot be read, the path is
    // just the relative "brakvale-user".
    std::error_code ec;
    return (fs::current_path(ec) / "brakvale-user").string();
}

int Main(const std::vector<std::string>& args) {
    // Every fault ends in one line and a status, never in an abort.
    try {
        ParseResult parsed = ParseCommandLine(args);
        // No options means the parser has already settled the outcome: status 0 carries text that
        // was asked for and goes to standard output, anything else is a complaint for standard
        // error.
        if (!parsed.options) {
            if (parsed.exitCode == 0) {
                std::cout << parsed.output;
            } else {
                std::cerr << parsed.output << "\n";
            }
            return parsed.exitCode;
        }
        return Run(*parsed.options);
    } catch (const fs::filesystem_error& e) {
        // Must stay ahead of the std::exception handler, its base class, which would otherwise
        // report a file problem as an internal error.
        return Fail(kExitData, e.what());
    } catch (const std::exception& e) {
        return Fail(kExitInternal, std::string("internal error: ") + e.what());
    }
}

int Run(const Options& o) {
    // The run's wall time counts its start-up: data load and checks, scene, first mesh build.
    const auto wallStart = std::chrono::steady_clock::now();
    // A window, or offscreen drawing for a headless run that asks for it.
    std::unique_ptr<Presenter> presenter;
    // Stays null for a data check and for a headless run without drawing, so each later use tests
    // it first.
    if ((!o.headless || o.render) && !o.checkData) {
        presenter = MakePresenter();
        if (!presenter) return Fail(kExitUsage, "this build has no renderer; run with --headless");
    }

    std::string dataDir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
    std::error_code ec;
    if (!fs::is_directory(dataDir, ec))
        return Fail(kExitData, "data folder " + dataDir + " not found" +
                                   (ec ? " (" + ec.message() + ")" : std::string()));
    if (!fs::is_regular_file(fs::path(dataDir) / "scenes" / (std::string(kGameScene) + ".json"),
                             ec))
        return Fail(kExitData, "data folder " + dataDir + " has no scenes/" + kGameScene + ".json");
    // A missing scene here is a usage error, unlike the game scene above, because the name came
    // from the options and not from the data folder.
    if (!fs::is_regular_file(fs::path(dataDir) / "scenes" / (o.scene + ".json"), ec))
        return Fail(kExitUsage,
                    "--scene: data folder " + dataDir + " has no scenes/" + o.scene + ".json");

    if (std::string why; !o.logFile.empty() && !engine::Log::OpenFile(o.logFile, &why))
        return Fail(kExitData, "cannot open log file " + o.logFile + ": " + why);
    // Closed (and written out) when Run returns.
    TraceFile trace;
    if (!o.traceFile.empty()) {
        std::string traceError;
        if (!trace.Open(o.traceFile, traceError)) return Fail(kExitData, traceError);
    }

    // Read and parsed before the engine boots, so a bad script ends the run early. An unreadable
    // file is a data error, while a bad line is a usage error reported as file:line: reason.
    std::vector<ScriptEvent> script;
    if (!o.inputFile.empty()) {
        std::string text, why;
        if (!engine::ReadRegularFile(o.inputFile, engine::kInputScriptLimit, text, why))
            return Fail(kExitData, "cannot read input script " + o.inputFile + ": " + why);
        ScriptError err;
        auto events = ParseInputScript(text, err);
        if (!events)
            return Fail(kExitUsage,
                        o.inputFile + ":" + std::to_string(err.line) + ": " + err.reason);
        script = std::move(*events);
    }
    // Taken now because `script` is moved into the input source further down. Autoplay ignores the
    // rest of the script, but these lines still reach the window.
    std::vector<ScriptEvent> windowLines = WindowLines(script);

    engine::Engine::Boot(Brakvale::GameEngineConfig(dataDir));
    // Tests whether a seed was given, not its value, so 0 is a usable seed.
    if (o.seed) engine::Random::Seed(*o.seed);

    // Every requirement on the designer data is checked before anything is spawned.
    try {
        // Checked whichever scene was asked for; the loop below skips this name because it is
        // already done.
        auto roots = engine::Assets::LoadSceneFile(kGameScene);
        Brakvale::ValidateGameData(
            roots, engine::Assets::FullPath(std::string("scenes/") + kGameScene + ".json"));
        // The other scenes: the one asked for, or with --check-data all of them.
        for (const auto& name :
             o.checkData ? engine::Assets::SceneNames() : std::vector<std::string>{o.scene})
            if (name != kGameScene)
                Brakvale::ValidateSceneObjects(
                    engine::Assets::LoadSceneFile(name),
                    engine::Assets::FullPath("scenes/" + name + ".json"));
        // The UI's pictures; only windowed runs paint them.
        if (o.checkData) engine::LoadSprites();
    } catch (const engine::DataError& e) {
        return Fail(kExitData, e.what());
    }
    // Leaves before the user folder is opened, so checking data does not touch the player's store.
    if (o.checkData) {
        std::cout << "brakvale: data in " << dataDir << " is valid\n";
        return kExitOk;
    }

    // Preferences, analytics and captures share this folder. The store has to be open before the
    // level index is written to it, and that write has to come before the scene loads.
    std::string userDir = o.userDir.empty() ? DefaultUserDir() : o.userDir;
    std::string err;
    if (!engine::Prefs::Open(userDir, &err)) return Fail(kExitData, err);
    engine::Analytics::SetOutputDir(userDir);
    engine::Capture::SetOutputDir(userDir);

    // As the skip button would leave the store.
    if (o.level) engine::Prefs::SetInt(Brakvale::GameManager::kLevelIndexKey, *o.level);

    engine::Input::SetScreenSize(o.screenWidth, o.screenHeight);
    std::shared_ptr<engine::InputSource> source;
    if (o.autoplay) {
        // Without a seed option autoplay still starts from a fixed one, 0.
        source = std::make_shared<Autoplay>(o.seed.value_or(0));
    } else {
        source = std::make_shared<ScriptInputSource>(std::move(script));
    }
    if (presenter) {
        std::string perr;
        if (!presenter->Open(o, perr)) return Fail(kExitData, perr);
        // The presenter may put its own source around this one, so SetSource below has to wait for
        // the result.
        source = presenter->WrapInput(source);
        presenter->PlayWindowLines(std::move(windowLines));
    } else if (!windowLines.empty()) {
        engine::Log::Warning("input script: " + std::to_string(windowLines.size()) +
                             " window line(s) ignored: this run has no window");
    }
    engine::Input::SetSource(source);
    ScreenshotSchedule shots(o.screenshotAt);
    // Declared after `trace` and therefore destroyed before it: the log keeps a raw pointer to the
    // observer it replaced.
    AttemptLog attempts;
    attempts.Attach();

    RunReport report;
    report.Attach();
    // Errors logged before this point are left out of the report: 2 here and 5 at the end gives 3.
    const int errorsAtStart = engine::Log::ErrorCount();
    // A window plays until it is closed.
    double maxSeconds = o.maxSeconds.value_or(o.headless ? kDefaultMaxSeconds
                                                         : std::numeric_limits<double>::infinity());
    int status = kExitOk;
    auto& scenes = engine::SceneManager::Instance();
    try {
        // Comes after both Attach calls, so events raised while the scene loads are not missed.
        scenes.LoadSceneNow(o.scene);
        // Stop at the first frame that reaches the limit.
        report.exitReason = "max-seconds";
        // The margin absorbs rounding in a clock summed from steps: ten steps of 0.1 add up to
        // slightly under 1.0, and a limit of 1 second would otherwise run an eleventh frame. With
        // an infinite limit this test never ends the loop.
        while (engine::Time::Now() + 1e-9 < maxSeconds) {
            // Starts from the configured step each frame; with no presenter nothing here changes
            // it, so game time does not follow the wall clock.
            double dt = o.dt;
            if (presenter && !presenter->BeginFrame(dt)) {
                report.exitReason = "window-closed";
                break;
            }
            // The clock has not advanced yet, so the schedule is asked about the time this frame
            // will reach: at 1.98 with a step of 0.02 it gets 2.00.
            for (const auto& name : shots.Due(engine::Time::Now() + dt))
                engine::Capture::Screenshot(name);
            engine::Engine::Frame(dt);
            if (presenter) presenter->EndFrame();
            if (engine::Input::Frame().quit) break;
            if (o.stopAfterLevels && attempts.RunIsOver(*o.stopAfterLevels, engine::Time::Now())) {
                report.exitReason = "stop-after-levels";
                break;
            }
        }
    } catch (const engine::DataError& e) {
        // Does not return: the report is still written, covering the run up to the fault.
        status = Fail(kExitData, e.what());
        report.exitReason = "data-error";
    }
    if (presenter) presenter->Close(report);
    // Routines still waiting when the run stops (a wave's delay) end with it.
    engine::Routines::Clear();
    // Has to precede ToJson, since detaching takes a last reading of the wave count.
    attempts.Detach();
    report.attempts = attempts.ToJson(engine::Time::Now());
    report.frames = engine::Time::FrameCount();
    report.gameSeconds = engine::Time::Now();
    report.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // The first load is not a restart, so 3 loads make 2 restarts. The clamp covers a load that
    // failed before it was counted.
    report.restarts = std::max(0, scenes.LoadCount() - 1);
    report.errors = engine::Log::ErrorCount() - errorsAtStart;
    if (!o.reportFile.empty()) {
        std::string werr;
        // A failed write turns a good run into a data error but does not replace the status of an
        // earlier fault.
        if (!report.Write(o.reportFile, werr) && status == kExitOk) status = Fail(kExitData, werr);
    }
    return status;
}

}  // namespace app
