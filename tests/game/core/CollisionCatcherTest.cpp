/*
 * Tests a component that passes trigger and collision callbacks on to subscribed handlers. The
 * fixture puts the relay on one object and a second collider on another. Most tests call the
 * physics callbacks directly, so they need no frames; one moves a body through the trigger and
 * lets the engine raise them. Listeners append a line per call to the fixture's log, and comparing
 * the whole log checks order, number of calls and argument at once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/CollisionCatcher.h"
#include "support/EngineFixture.h"

namespace {

using Brakvale::CollisionCatcher;
using Brakvale::CollisionHandler;
using Log = std::vector<std::string>;

// A plain actor, as the game's actors are: not a component, held by shared ownership.
struct Listener {
    // The log is borrowed, not owned. It belongs to the fixture, so a listener must not be called
    // after the fixture is gone.
    Listener(std::string n, Log* l) : name(std::move(n)), log(l) {}
    void Entered(engine::Collider& c) { log->push_back(name + " enter " + c.gameObject().name); }
    void Left(engine::Collider& c) { log->push_back(name + " exit " + c.gameObject().name); }
    void Touched(const engine::Collision& c) {
        log->push_back(name + " touch " + c.collider->gameObject().name);
    }
    std::string name;
    Log* log;
};

class CollisionCatcherTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto go = engine::GameObject::Create("Relay");
        zone = go->AddComponent<engine::SphereCollider>();
        zone->isTrigger = true;
        catcher = go->AddComponent<CollisionCatcher>();
        // The scene takes the object here, which is what lets the raw pointers kept in the fixture
        // stay usable after SetUp returns.
        engine::SceneManager::Instance().AddRoot(go);
        auto o = engine::GameObject::Create("Other");
        other = o->AddComponent<engine::SphereCollider>();
        // Placed well away from the relay at the origin, so this collider does not set off the
        // trigger by itself when frames run.
        o->transform().SetPosition({10, 0, 0});
        engine::SceneManager::Instance().AddRoot(o);
    }
    // The engine's side of the relay: the physics callbacks are public on Component.
    void RaiseEnter() { static_cast<engine::Component*>(catcher)->OnTriggerEnter(*other); }
    void RaiseExit() { static_cast<engine::Component*>(catcher)->OnTriggerExit(*other); }

    engine::SphereCollider* zone = nullptr;
    engine::SphereCollider* other = nullptr;
    CollisionCatcher* catcher = nullptr;
    Log log;
};

TEST_F(CollisionCatcherTest, CallbacksWithoutSubscribersDoNothing) {
    auto* relay = static_cast<engine::Component*>(catcher);
    engine::Collision col;
    col.collider = other;
    relay->OnTriggerEnter(*other);
    relay->OnTriggerExit(*other);
    relay->OnCollisionEnter(col);
    relay->OnCollisionStay(col);
    relay->OnCollisionExit(col);
    auto a = std::make_shared<Listener>("a", &log);
    catcher->AddTriggerEnter(CollisionHandler::Bind(a, &Listener::Entered));
    // This Bind builds a second handler value, separate from the one added above. It removes the
    // first only because handlers compare by subscriber and method, not by identity.
    catcher->RemoveTriggerEnter(CollisionHandler::Bind(a, &Listener::Entered));
    relay->OnTriggerEnter(*other);
    EXPECT_TRUE(log.empty());
}

TEST_F(CollisionCatcherTest, SubscribersAreCalledInOrderWithTheSameCollider) {
    auto a = std::make_shared<Listener>("a", &log);
    // Bound by plain pointer while a is bound by shared pointer, so both kinds of subscriber are
    // covered in one list. A plain pointer keeps nothing alive, so b has to outlive the raises
    // below.
    Listener b("b", &log);
    catcher->AddTriggerEnter(CollisionHandler::Bind(a, &Listener::Entered));
    catcher->AddTriggerEnter(CollisionHandler::Bind(&b, &Listener::Entered));
    catcher->AddTriggerExit(CollisionHandler::Bind(&b, &Listener::Left));
    RaiseEnter();
    RaiseExit();
    EXPECT_EQ(log, (Log{"a enter Other", "b enter Other", "b exit Other"}));
}

TEST_F(CollisionCatcherTest, RemoveDropsTheLastEqualHandlerAndIgnoresAbsentOnes) {
    auto a = std::make_shared<Listener>("a", &log);
    auto b = std::make_shared<Listener>("b", &log);
    catcher->AddTriggerEnter(CollisionHandler::Bind(a, &Listener::Entered));
    catcher->AddTriggerEnter(CollisionHandler::Bind(b, &Listener::Entered));
    catcher->AddTriggerEnter(CollisionHandler::Bind(a, &Listener::Entered));
    // Absent: another subscriber, another operation, another event.
    Listener c("c", &log);
    catcher->RemoveTriggerEnter(CollisionHandler::Bind(&c, &Listener::Entered));
    catcher->RemoveTriggerEnter(CollisionHandler::Bind(a, &Listener::Left));
    catcher->RemoveTriggerExit(CollisionHandler::Bind(a, &Listener::Entered));
    RaiseEnter();
    EXPECT_EQ(log, (Log{"a enter Other", "b enter Other", "a enter Other"}));

    log.clear();
    // The list is a, b, a. Dropping the last equal entry leaves a, b; dropping the first would
    // leave b, a, and the log below would show it.
    catcher->RemoveTriggerEnter(CollisionHandler::Bind(a, &Listener::Entered));
    RaiseEnter();
    EXPECT_EQ(log, (Log{"a enter Other", "b enter Other"}));
}

TEST_F(CollisionCatcherTest, SubscriptionKeepsASharedActorAliveUntilRemoved) {
    auto a = std::make_shared<Listener>("a", &log);
    std::weak_ptr<Listener> watch = a;
    catcher->AddTriggerEnter(CollisionHandler::Bind(a, &Listener::Entered));
    // From here on the handler stored in the catcher is the only owner of the listener.
    a.reset();
    ASSERT_FALSE(watch.expired());
    RaiseEnter();
    EXPECT_EQ(log, (Log{"a enter Other"}));
    // lock() yields a temporary owner that is needed only to build an equal handler. It dies at
    // the end of the statement, so after the removal no owner is left and the weak pointer expires
    // at once.
    catcher->RemoveTriggerEnter(CollisionHandler::Bind(watch.lock(), &Listener::Entered));
    EXPECT_TRUE(watch.expired());
}

// Handlers changed during a relay take effect from the next callback.
struct SelfRemover {
    CollisionCatcher* catcher;
    std::shared_ptr<Listener> late;
    int calls = 0;
    void Entered(engine::Collider&) {
        ++calls;
        // Both calls come from inside the relay. They would hang if the catcher held a
        // non-recursive lock while calling handlers, and would upset the walk if it went over the
        // live list.
        catcher->RemoveTriggerEnter(CollisionHandler::Bind(this, &SelfRemover::Entered));
        catcher->AddTriggerEnter(CollisionHandler::Bind(late, &Listener::Entered));
    }
};

// Traced: the first raise starts with [first, b]. While it runs, first leaves and late joins,
// making the list [b, late], yet only b logs a line. The second raise uses the new list, so first
// stays at one call and late follows b.
TEST_F(CollisionCatcherTest, ChangesDuringARelayApplyFromTheNextCallback) {
    auto b = std::make_shared<Listener>("b", &log);
    SelfRemover first{catcher, std::make_shared<Listener>("late", &log)};
    catcher->AddTriggerEnter(CollisionHandler::Bind(&first, &SelfRemover::Entered));
    catcher->AddTriggerEnter(CollisionHandler::Bind(b, &Listener::Entered));
    RaiseEnter();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(log, (Log{"b enter Other"}));
    log.clear();
    RaiseEnter();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(log, (Log{"b enter Other", "late enter Other"}));
}

TEST_F(CollisionCatcherTest, ConcurrentAddsAndRemovesAreNeverLost) {
    constexpr int kThreads = 4, kEach = 250;
    // All listeners exist before a thread starts, so the threads only read this vector. Each works
    // on its own slice: thread 1 uses entries 250 to 499. An add and its matching remove run on
    // the same thread, so the remove comes second.
    std::vector<std::unique_ptr<Listener>> listeners;
    for (int i = 0; i < kThreads * kEach; ++i)
        listeners.push_back(std::make_unique<Listener>("", &log));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                Listener* l = listeners[static_cast<std::size_t>(t * kEach + i)].get();
                catcher->AddTriggerEnter(CollisionHandler::Bind(l, &Listener::Entered));
                // Every second one leaves again.
                if (i % 2)
                    catcher->RemoveTriggerEnter(CollisionHandler::Bind(l, &Listener::Entered));
            }
        });
    // Joining comes before the raise because the log is a plain vector without a lock; it is
    // written by this thread alone.
    for (auto& th : threads) th.join();
    RaiseEnter();
    // Of 4 x 250 = 1000 listeners, those with an odd i leave again, 125 per thread, so 500 remain
    // and each logs one line. A lost add would lower the number and a lost remove would raise it.
    EXPECT_EQ(log.size(), static_cast<std::size_t>(kThreads * kEach / 2));
}

TEST_F(CollisionCatcherTest, CollisionEventsCarryTheCollision) {
    auto a = std::make_shared<Listener>("a", &log);
    catcher->AddCollisionEnter(CollisionHandler::Bind(a, &Listener::Touched));
    catcher->AddCollisionStay(CollisionHandler::Bind(a, &Listener::Touched));
    catcher->AddCollisionExit(CollisionHandler::Bind(a, &Listener::Touched));
    engine::Collision col;
    col.collider = other;
    auto* relay = static_cast<engine::Component*>(catcher);
    relay->OnCollisionEnter(col);
    relay->OnCollisionStay(col);
    relay->OnCollisionExit(col);
    catcher->RemoveCollisionStay(CollisionHandler::Bind(a, &Listener::Touched));
    // The same method is still subscribed to the other two events, but Stay has lost its handler.
    // This fourth callback therefore adds no line, and three remain.
    relay->OnCollisionStay(col);
    EXPECT_EQ(log, (Log{"a touch Other", "a touch Other", "a touch Other"}));
}

TEST_F(CollisionCatcherTest, ABodyPassingThroughTheTriggerGivesOneEnterThenOneExit) {
    auto neutral = std::make_shared<Listener>("neutral", &log);
    catcher->AddTriggerEnter(CollisionHandler::Bind(neutral, &Listener::Entered));
    catcher->AddTriggerExit(CollisionHandler::Bind(neutral, &Listener::Left));
    // An enemy walking through: a kinematic body moved by its transform.
    auto enemy = engine::GameObject::Create("Enemy");
    enemy->tag = "Enemy";
    enemy->AddComponent<engine::CapsuleCollider>();
    enemy->AddComponent<engine::Rigidbody>()->isKinematic = true;
    enemy->transform().SetPosition({-4, 0, 0});
    auto* e = engine::SceneManager::Instance().AddRoot(enemy);
    // The body goes from x = -4 to x = 4 in steps of 0.1, one frame each, 81 in all. It overlaps
    // the trigger for many frames in a row, so a relay that repeated the enter on each of them
    // would fail the exact comparison.
    for (int i = 0; i <= 80; ++i) {
        e->transform().SetPosition({-4 + 0.1f * static_cast<float>(i), 0, 0});
        Frames(1);
    }
    EXPECT_EQ(log, (Log{"neutral enter Enemy", "neutral exit Enemy"}));
}

TEST_F(CollisionCatcherTest, CopiesStartWithoutSubscribersAndTheTypeIsRegistered) {
    auto a = std::make_shared<Listener>("a", &log);
    catcher->AddTriggerEnter(CollisionHandler::Bind(a, &Listener::Entered));
    auto* copy = engine::Instantiate(catcher->gameObject());
    // Raised on the copy, not on the original, whose subscriber is still in place. An empty log
    // shows that subscriptions are run-time state and do not travel with Instantiate.
    static_cast<engine::Component*>(copy->GetComponent<CollisionCatcher>())->OnTriggerEnter(*other);
    EXPECT_TRUE(log.empty());
    // Registration has to come before the lookup, because Create finds a type by its name.
    Brakvale::RegisterCollisionCatcher();
    auto made = engine::ComponentRegistry::Create("CollisionCatcher");
    // A dynamic_cast of a null pointer is null as well, so this one check covers both a missing
    // type and a wrong one.
    EXPECT_NE(dynamic_cast<CollisionCatcher*>(made.get()), nullptr);
}

}  // namespace
