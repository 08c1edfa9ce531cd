/*
 * Checks the process-wide set of event buses: its declared events can be listed and raised, and
 * one Unsubscribe raise detaches the actors that joined. The fake actor subscribes to five events
 * through shared ownership, and no other owner is kept, so the buses alone decide how long it
 * lives. Because the instance outlasts a single test, handler counts are compared with a snapshot,
 * not with fixed numbers.
 */
#include "game/core/EventSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/GameData.h"

namespace {

using Brakvale::EventSystem;

// Subscribes like a plain actor: in its creation, through shared ownership, and leaves every
// event in DeInit, run by Unsubscribe.
class FakeActor : public std::enable_shared_from_this<FakeActor> {
  public:
    // Subscribing happens in a factory because it needs a shared pointer to the actor, which does
    // not exist yet inside the constructor.
    static std::shared_ptr<FakeActor> Create(int* deinits, int* wins) {
        // The constructor is private, so make_shared could not call it; a direct new inside the
        // class can.
        auto a = std::shared_ptr<FakeActor>(new FakeActor(deinits, wins));
        auto& m = EventSystem::Instance().MainEvents();
        m.OnUpdate.Subscribe(a, &FakeActor::OnUpdate);
        m.Unsubscribe.Subscribe(a, &FakeActor::DeInit);
        m.Win.Subscribe(a, &FakeActor::WinActions);
        m.Lose.Subscribe(a, &FakeActor::WinActions);
        EventSystem::Instance().EnemyEvents().HitEnemyTors.Subscribe(a, &FakeActor::TorsHit);
        return a;
    }
    void OnUpdate() {}
    void WinActions() { ++*wins_; }
    void TorsHit(engine::Handle<Brakvale::EnemyView>) {}
    void DeInit() {
        ++*deinits_;
        // Holds the actor for the whole method. Each call below drops one of its owners, and
        // without this one the last of them could destroy the actor while DeInit is still running.
        auto self = shared_from_this();
        auto& m = EventSystem::Instance().MainEvents();
        m.OnUpdate.Unsubscribe(self, &FakeActor::OnUpdate);
        m.Unsubscribe.Unsubscribe(self, &FakeActor::DeInit);
        m.Win.Unsubscribe(self, &FakeActor::WinActions);
        m.Lose.Unsubscribe(self, &FakeActor::WinActions);
        EventSystem::Instance().EnemyEvents().HitEnemyTors.Unsubscribe(self, &FakeActor::TorsHit);
    }

  private:
    FakeActor(int* d, int* w) : deinits_(d), wins_(w) {}
    int* deinits_;
    int* wins_;
};

TEST(EventSystem, OneInstanceWithEveryBusAndEveryEventDeclared) {
    auto& a = EventSystem::Instance();
    EXPECT_EQ(&a, &EventSystem::Instance());
    std::vector<std::string> names;
    a.ForEachEvent([&](const std::string& n, std::size_t) { names.push_back(n); });
    const char* expected[] = {"MainEvents.GameInitialized",    "MainEvents.OnFixedUpdate",
                              "MainEvents.OnLateUpdate",       "MainEvents.StartGame",
                              "PlayerEvents.KilledAllEnemies", "UiEvents.HideStartHintLbl",
                              "NeutralEvents.NeutralKilled",   "AnalyticsEvents.LevelComplete",
                              "EnemyEvents.HitEnemyPart",      "EnemyEvents.EnemyKilled"};
    for (auto* e : expected) EXPECT_NE(std::find(names.begin(), names.end(), e), names.end()) << e;
    // The exact total means that adding or removing an event requires a change here too.
    EXPECT_EQ(names.size(), 24u);
    // Unraised events raise harmlessly.
    a.MainEvents().OnFixedUpdate.Raise();
    a.PlayerEvents().KilledAllEnemies.Raise();
    a.UiEvents().HideStartHintLbl.Raise();
}

TEST(EventSystem, OneUnsubscribeRaiseDetachesEveryActorExactlyOnce) {
    auto& ev = EventSystem::Instance();
    // Has to run before the snapshot: the registry subscribes when it is first created, and a
    // later creation would add a handler the snapshot does not know.
    Brakvale::GameData::Instance();  // the registry is on Unsubscribe too
    std::map<std::string, std::size_t> before;
    ev.ForEachEvent([&](const std::string& n, std::size_t c) { before[n] = c; });
    int deinits = 0, wins = 0;
    std::vector<std::weak_ptr<FakeActor>> actors;
    // Only weak pointers are stored, so the subscriptions are the actors' sole owners.
    for (int i = 0; i < 12; ++i) actors.push_back(FakeActor::Create(&deinits, &wins));

    ev.MainEvents().Win.Raise();
    ev.MainEvents().Lose.Raise();
    // Twelve actors with the operation on two events give 12 + 12 = 24 calls.
    EXPECT_EQ(wins, 24) << "the same operation on Win and Lose runs once for each";

    ev.MainEvents().Unsubscribe.Raise();
    EXPECT_EQ(deinits, 12);
    for (auto& w : actors) EXPECT_TRUE(w.expired()) << "no bus holds an actor any more";
    ev.ForEachEvent([&](const std::string& n, std::size_t c) {
        std::size_t expected = before[n];
        // The test for a positive count keeps the unsigned number from wrapping when no handler
        // was there before.
        if (n == "MainEvents.Unsubscribe" && expected > 0) --expected;  // the registry left
        EXPECT_EQ(c, expected) << n;
    });
}

}  // namespace
