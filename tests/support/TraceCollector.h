#pragma once
// Collects what a run trace would hold, in memory: bus event raises (with readable
// arguments), log lines, spawns and shots, each stamped with game time and frame. Installs
// itself as the play observer and a log sink while it lives.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "game/core/PlayObserver.h"

namespace testsupport {

struct TraceRecord {
    double t = 0;
    std::uint64_t frame = 0;
    std::string type;  // "event", "log", "spawn", "shot"
    std::string name;  // event name, or log text
    std::map<std::string, Brakvale::TraceValue> args;
    Brakvale::SpawnRecord spawn;
    Brakvale::ShotRecord shot;

    // The argument as a number or name; nothing when absent or of another kind.
    std::optional<std::int64_t> Int(const std::string& key) const {
        auto it = args.find(key);
        if (it == args.end()) return std::nullopt;
        if (auto* v = std::get_if<std::int64_t>(&it->second)) return *v;
        return std::nullopt;
    }
    std::optional<std::string> Text(const std::string& key) const {
        auto it = args.find(key);
        if (it == args.end()) return std::nullopt;
        if (auto* v = std::get_if<std::string>(&it->second)) return *v;
        return std::nullopt;
    }
};

class TraceCollector final : public Brakvale::PlayObserver {
  public:
    TraceCollector() {
        previous_ = Brakvale::PlayObserver::Set(this);
        sink_ = engine::Log::AddSink([this](engine::LogLevel, std::string_view text) {
            Add("log").name = std::string(text);
        });
    }
    ~TraceCollector() override {
        engine::Log::RemoveSink(sink_);
        Brakvale::PlayObserver::Set(previous_);
    }
    TraceCollector(const TraceCollector&) = delete;
    TraceCollector& operator=(const TraceCollector&) = delete;

    void EventRaised(std::string_view name, std::span<const Brakvale::TraceArg> args) override {
        auto& r = Add("event");
        r.name = std::string(name);
        for (const auto& a : args) r.args[a.key] = a.value;
    }
    void EnemySpawned(const Brakvale::SpawnRecord& spawn) override { Add("spawn").spawn = spawn; }
    void ShotFired(const Brakvale::ShotRecord& shot) override { Add("shot").shot = shot; }

    const std::vector<TraceRecord>& Records() const { return records_; }
    void Clear() { records_.clear(); }

    // Records of one type (and, for events and logs, one name or text), in order.
    std::vector<TraceRecord> Of(const std::string& type, const std::string& name = "") const {
        std::vector<TraceRecord> out;
        for (const auto& r : records_)
            if (r.type == type && (name.empty() || r.name == name)) out.push_back(r);
        return out;
    }
    std::vector<TraceRecord> Events(const std::string& name = "") const {
        return Of("event", name);
    }
    // Names of every event raised, in order.
    std::vector<std::string> EventNames() const {
        std::vector<std::string> out;
        for (const auto& r : records_)
            if (r.type == "event") out.push_back(r.name);
        return out;
    }
    // Position of the first record of `type`/`name` at or after `from`; -1 when none.
    int IndexOf(const std::string& type, const std::string& name = "", int from = 0) const {
        for (int i = std::max(0, from); i < static_cast<int>(records_.size()); ++i) {
            const auto& r = records_[static_cast<std::size_t>(i)];
            if (r.type == type && (name.empty() || r.name == name)) return i;
        }
        return -1;
    }

  private:
    TraceRecord& Add(const char* type) {
        auto& r = records_.emplace_back();
        r.t = engine::Time::Now();
        r.frame = engine::Time::FrameCount();
        r.type = type;
        return r;
    }

    std::vector<TraceRecord> records_;
    Brakvale::PlayObserver* previous_ = nullptr;
    int sink_ = 0;
};

}  // namespace testsupport
