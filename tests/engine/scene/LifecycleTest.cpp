/*
 * Checks in which order the engine calls a component's callbacks as objects are spawned, switched
 * off and on, moved, copied, destroyed or rebuilt by a scene load. Small recording components
 * append a line to one shared log, and a test acts, steps frames and compares the log with the
 * exact sequence it expects. Tests often clear the log midway so that a later comparison covers
 * only the step of interest. Other tests cover handles reading null after destruction and
 * component lookup by type.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CodeScenes.h"
#include "support/EngineFixture.h"

namespace {

// Shared by the components below and not tied to a test, so it has to be emptied before each one.
// Entries read id, dot, callback name, for example "a.Awake".
std::vector<std::string> gCalls;

// Logs each lifecycle callback under its id. The two handles take no part in the logging; they
// give the copying test references to follow.
class Recorder : public engine::ComponentOf<Recorder> {
  public:
    static constexpr const char* kTypeName = "Recorder";
    std::string id = "r";
    engine::Handle<engine::GameObject> buddy;
    engine::Handle<engine::Transform> buddyTransform;

    // Names the fields to the engine. The object handle goes through ObjectRef and the component
    // handle through Ref, the id through the plain Field.
    void Reflect(engine::Fields& f) override {
        f.Field("id", id);
        f.ObjectRef("buddy", buddy);
        f.Ref("buddyTransform", buddyTransform);
    }

  protected:
    void Awake() override { gCalls.push_back(id + ".Awake"); }
    void OnEnable() override { gCalls.push_back(id + ".OnEnable"); }
    void Start() override { gCalls.push_back(id + ".Start"); }
    void Update() override { gCalls.push_back(id + ".Update"); }
    void LateUpdate() override { gCalls.push_back(id + ".LateUpdate"); }
    void OnDisable() override { gCalls.push_back(id + ".OnDisable"); }
    void OnDestroy() override { gCalls.push_back(id + ".OnDestroy"); }
};

class LifecycleTest : public testsupport::EngineTest {
  protected:
    // The base fixture is set up first and the log emptied last, so that nothing logged before the
    // test body can reach its expectations.
    void SetUp() override {
        EngineTest::SetUp();
        gCalls.clear();
    }
    // Returns a raw pointer, and optionally the object through out. The local shared pointer is
    // gone on return, so both stay usable only while the engine keeps the object alive.
    Recorder* SpawnRecorder(const std::string& id, engine::GameObject** out = nullptr) {
        auto go = engine::GameObject::Create(id);
        auto* r = go->AddComponent<Recorder>();
        // Has to come before AddRoot, because waking happens inside that call and logs the id. Set
        // afterwards, the first entry would read "r.Awake".
        r->id = id;
        auto* raw = engine::SceneManager::Instance().AddRoot(go);
        if (out) *out = raw;
        return r;
    }
};

using Calls = std::vector<std::string>;

TEST_F(LifecycleTest, CallbacksRunInContractOrder) {
    engine::GameObject* go = nullptr;
    SpawnRecorder("a", &go);
    EXPECT_EQ(gCalls, (Calls{"a.Awake", "a.OnEnable"}));
    // Start shows up once, ahead of the first Update, although two frames run. It belongs to the
    // first frame and not to the spawning call.
    Frames(2);
    EXPECT_EQ(gCalls, (Calls{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate",
                             "a.Update", "a.LateUpdate"}));
    gCalls.clear();
    engine::Destroy(go);
    EXPECT_TRUE(gCalls.empty()) << "destruction waits for the end of the frame";
    Frames(1);
    // The object still gets its full last frame: Update and LateUpdate come first, then OnDisable
    // and OnDestroy at the end of it.
    EXPECT_EQ(gCalls, (Calls{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(LifecycleTest, DeactivationDisablesChildrenAndReactivationDoesNotAwakeAgain) {
    engine::GameObject* parent = nullptr;
    engine::GameObject* child = nullptr;
    SpawnRecorder("p", &parent);
    SpawnRecorder("c", &child);
    // Both objects were spawned as roots, so the child is already awake here. Only the change of
    // parent's active state below is meant to reach it, which is why the log is cleared after this
    // frame.
    child->transform().SetParent(&parent->transform());
    Frames(1);
    gCalls.clear();
    // Takes effect inside the call, parent before child. The child's own flag stays true, so it is
    // inactive only through its parent.
    parent->SetActive(false);
    EXPECT_EQ(gCalls, (Calls{"p.OnDisable", "c.OnDisable"}));
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    Frames(1);
    // The log was not cleared, so the two OnDisable entries from above are what is counted; one
    // update would make it three.
    EXPECT_EQ(gCalls.size(), 2u) << "inactive objects get no updates";
    gCalls.clear();
    // The child returns along with its parent because its own flag was never switched off. Neither
    // Awake nor Start is logged a second time.
    parent->SetActive(true);
    EXPECT_EQ(gCalls, (Calls{"p.OnEnable", "c.OnEnable"}));
}

TEST_F(LifecycleTest, StartWaitsUntilTheComponentIsFirstEnabled) {
    auto go = engine::GameObject::Create("x");
    auto* r = go->AddComponent<Recorder>();
    r->id = "x";
    // Disabled before it enters the scene. Awake still runs on entry, while OnEnable and Start
    // wait for the enabling below.
    r->SetEnabled(false);
    engine::SceneManager::Instance().AddRoot(go);
    Frames(2);
    EXPECT_EQ(gCalls, (Calls{"x.Awake"}));
    r->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(gCalls, (Calls{"x.Awake", "x.OnEnable", "x.Start", "x.Update", "x.LateUpdate"}));
}

TEST_F(LifecycleTest, PooledComponentsStartInTheOrderTheyFirstCameAlive) {
    // A pool: objects woken and put away at once, taken out frames later in another order.
    engine::GameObject *a = nullptr, *b = nullptr, *c = nullptr;
    SpawnRecorder("a", &a);
    SpawnRecorder("b", &b);
    // No frame has run since the spawning, so a and b have had Awake and OnEnable but not Start.
    // The three frames below do not start them either, since they are inactive.
    a->SetActive(false);
    b->SetActive(false);
    Frames(3);
    SpawnRecorder("c", &c);
    // The order of enabling is now c, b, a, while the order of first waking was a, b, c. The two
    // differ on purpose, so the result shows which one Start follows.
    b->SetActive(true);
    a->SetActive(true);
    gCalls.clear();
    Frames(1);
    Calls starts;
    // Only the Start entries are kept, since the frame logs updates as well and their order is a
    // separate matter.
    for (const auto& call : gCalls)
        if (call.ends_with(".Start")) starts.push_back(call);
    EXPECT_EQ(starts, (Calls{"a.Start", "b.Start", "c.Start"}));
}

// A component whose Component part does not start where the object does.
struct Tagged {
    int tagValue = 7;
};
// Tagged comes first and holds data, so a pointer to the object and a pointer to its Component
// part can differ in address. A handle conversion that merely reinterpreted the pointer would fail
// below.
class TwoBases final : public Tagged, public engine::ComponentOf<TwoBases> {
  public:
    static constexpr const char* kTypeName = "TwoBases";
};

TEST_F(LifecycleTest, AHandleTakenAsABaseTypeNamesTheSameObjectUntilItGoes) {
    engine::GameObject* go = Spawn("two");
    auto* two = go->AddComponent<TwoBases>();
    engine::Handle<engine::Component> base(engine::HandleTo(two));
    ASSERT_EQ(base.Get(), static_cast<engine::Component*>(two));
    EXPECT_EQ(base, engine::HandleTo(two));
    // Copied while the target lives, to show that a copy made earlier also reads null after the
    // destruction.
    engine::Handle<engine::Component> copy = base;
    engine::Destroy(go);
    Frames(1);
    EXPECT_TRUE(base.IsNull());
    EXPECT_TRUE(copy.IsNull());
    engine::Handle<TwoBases> gone;
    // Converting a null handle must give null again, not a null pointer shifted by the offset of
    // the base.
    EXPECT_TRUE(engine::Handle<engine::Component>(gone).IsNull());
}

TEST_F(LifecycleTest, DelayedDestroyHappensAtTheEndOfTheFrameOnceTheDelayHasPassed) {
    engine::GameObject* go = nullptr;
    SpawnRecorder("d", &go);
    engine::Handle<engine::GameObject> h = go->MakeHandle();
    engine::Destroy(go, 0.5);
    RunFor(0.45);
    EXPECT_FALSE(h.IsNull());
    // The two runs add up to 0.55 seconds, just past the delay of 0.5; after the first, at 0.45,
    // the object must still be there.
    RunFor(0.1);
    EXPECT_TRUE(h.IsNull());
    EXPECT_EQ(engine::SceneManager::Instance().ObjectCount(), 0u);
}

TEST_F(LifecycleTest, HandlesReadNullOnceTheTargetIsDestroyed) {
    engine::GameObject* go = nullptr;
    Recorder* r = SpawnRecorder("h", &go);
    auto child = engine::GameObject::Create("child");
    auto* childRaw = child.get();
    // The child is never added as a root. It belongs to the tree through its parent alone and is
    // destroyed with it.
    child->transform().SetParent(&go->transform());
    engine::Handle<Recorder> hr = engine::HandleTo(r);
    engine::Handle<engine::GameObject> hc = childRaw->MakeHandle();
    ASSERT_EQ(hr.Get(), r);
    engine::Destroy(go);
    EXPECT_EQ(hr.Get(), r) << "still there until the end of the frame";
    Frames(1);
    EXPECT_TRUE(hr.IsNull());
    EXPECT_TRUE(hc.IsNull()) << "children go with their parent";
    EXPECT_EQ(hr, nullptr);
}

TEST_F(LifecycleTest, InstantiateCopiesTheTreeAndRepointsInnerReferences) {
    auto root = engine::GameObject::Create("Template");
    auto* r = root->AddComponent<Recorder>();
    r->id = "t";
    auto head = engine::GameObject::Create("Head");
    head->tag = "EnemyPart";
    head->transform().SetParent(&root->transform(), false);
    head->transform().SetLocalPosition({0, 2, 0});
    // Both references point inside the template's own tree, so the copy must refer to its own Head
    // and not to this one.
    r->buddy = head->MakeHandle();
    r->buddyTransform = engine::HandleTo(&head->transform());
    auto outside = Spawn("Outside");
    // Lies outside the template, for the second copy made further down.
    engine::Handle<engine::GameObject> outsideHandle = outside->MakeHandle();

    engine::GameObject* copy = engine::Instantiate(*root);
    auto* rc = copy->GetComponent<Recorder>();
    ASSERT_NE(rc, nullptr);
    EXPECT_NE(rc, r);
    engine::GameObject* headCopy = copy->Find("Head");
    ASSERT_NE(headCopy, nullptr);
    EXPECT_EQ(rc->buddy.Get(), headCopy);
    EXPECT_EQ(rc->buddyTransform.Get(), &headCopy->transform());
    EXPECT_EQ(headCopy->tag, "EnemyPart");
    EXPECT_EQ(headCopy->transform().localPosition(), (engine::Vec3{0, 2, 0}));
    // The template was never added to the scene, so these two entries can only come from the copy,
    // which carries over the id "t".
    EXPECT_EQ(gCalls, (Calls{"t.Awake", "t.OnEnable"})) << "the copy wakes, the template does not";
    EXPECT_FALSE(root->InScene());
    // References that leave the tree keep their target.
    r->buddy = outsideHandle;
    engine::GameObject* copy2 = engine::Instantiate(*root);
    EXPECT_EQ(copy2->GetComponent<Recorder>()->buddy.Get(), outside);
}

TEST_F(LifecycleTest, SceneLoadIsDeferredAndRebuildsTheSceneInFileOrder) {
    auto& sm = engine::SceneManager::Instance();
    int builds = 0;
    // Called on each load with the scene's name, which goes into the ids: loading "s" gives
    // "s.first" and "s.second". The builds counter shows when a load is really carried out.
    testsupport::UseCodeScenes([&](const std::string& name) {
        ++builds;
        std::vector<std::shared_ptr<engine::GameObject>> objs;
        for (const char* id : {"first", "second"}) {
            auto go = engine::GameObject::Create(id);
            go->AddComponent<Recorder>()->id = name + "." + id;
            objs.push_back(go);
        }
        return objs;
    });
    // Builds and wakes within the call. Each object gets Awake and OnEnable before the next one is
    // touched.
    sm.LoadSceneNow("s");
    EXPECT_EQ(gCalls,
              (Calls{"s.first.Awake", "s.first.OnEnable", "s.second.Awake", "s.second.OnEnable"}));
    // Taken from the first build, so it must read null once the reload has replaced that object,
    // even though the new one has the same name.
    auto old = sm.Find("first")->MakeHandle();
    gCalls.clear();
    sm.LoadScene("s");
    EXPECT_EQ(builds, 1) << "carried out at the end of the frame";
    Frames(1);
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(old.IsNull());
    // The old scene plays its whole frame first, one callback at a time across both objects. Both
    // are then disabled before either is destroyed, and the new pair wakes last. The new objects
    // have no Start here because their first frame is still to come.
    Calls expected{"s.first.Start",      "s.second.Start",     "s.first.Update",
                   "s.second.Update",    "s.first.LateUpdate", "s.second.LateUpdate",
                   "s.first.OnDisable",  "s.second.OnDisable", "s.first.OnDestroy",
                   "s.second.OnDestroy", "s.first.Awake",      "s.first.OnEnable",
                   "s.second.Awake",     "s.second.OnEnable"};
    EXPECT_EQ(gCalls, expected);
    EXPECT_EQ(sm.ActiveSceneName(), "s");
}

TEST_F(LifecycleTest, MovingAnObjectOutOfTheSceneDisablesIt) {
    engine::GameObject* go = nullptr;
    Recorder* r = SpawnRecorder("m", &go);
    Frames(1);
    gCalls.clear();
    auto holder = engine::GameObject::Create("holder");  // detached, like a template
    // The new parent is not in the scene, so the object leaves it at once. It is disabled but not
    // destroyed, hence no OnDestroy entry.
    go->transform().SetParent(&holder->transform());
    EXPECT_FALSE(go->InScene());
    EXPECT_FALSE(r->IsLive());
    EXPECT_EQ(gCalls, (Calls{"m.OnDisable"}));
    // From here on go and r dangle, so the checks below look at the log alone.
    holder.reset();  // frees the moved tree; the scene must hold no pointer into it
    Frames(1);
    EXPECT_EQ(gCalls, (Calls{"m.OnDisable"}));
}

// Adds a component and a child to its own object while that object is being destroyed.
class GrowsWhileDying : public engine::ComponentOf<GrowsWhileDying> {
  public:
    static constexpr const char* kTypeName = "GrowsWhileDying";

  protected:
    void OnDestroy() override {
        gameObject().AddComponent<Recorder>()->id = "late";
        auto child = engine::GameObject::Create("lateChild");
        child->AddComponent<Recorder>()->id = "lateChild";
        child->transform().SetParent(&transform());
    }
};

TEST_F(LifecycleTest, WhatADyingObjectGainsInItsCallbacksNeverWakes) {
    engine::GameObject* go = Spawn("dying");
    go->AddComponent<GrowsWhileDying>();
    Frames(1);
    engine::Destroy(go);
    Frames(1);  // destroys it; the late additions go with it
    Frames(2);
    // An empty log means that the late component and the late child got neither Awake nor
    // OnDestroy. The zero count below shows that the child did not stay behind in the scene.
    EXPECT_EQ(gCalls, Calls{});
    EXPECT_EQ(engine::SceneManager::Instance().ObjectCount(), 0u);
}

// Has only a late update: the scene stops calling its empty Update, never its LateUpdate.
class LateOnly final : public engine::ComponentOf<LateOnly> {
  public:
    static constexpr const char* kTypeName = "LateOnly";

  protected:
    void LateUpdate() override { gCalls.push_back("late.LateUpdate"); }
};

TEST_F(LifecycleTest, UpdatesFollowTheEnableOrderWhileEmptyCallbacksAreSkipped) {
    engine::GameObject *a = nullptr, *b = nullptr;
    SpawnRecorder("a", &a);
    Spawn("late")->AddComponent<LateOnly>();
    SpawnRecorder("b", &b);
    Frames(2);
    // Switching a off and on moves it to the end of the enable order, from a, late, b to late, b,
    // a.
    a->SetActive(false);  // comes back behind b
    a->SetActive(true);
    gCalls.clear();
    Frames(2);
    // All updates run before the first late update. LateOnly has no Update entry but keeps its
    // place ahead of b in the second half.
    Calls frame{"b.Update", "a.Update", "late.LateUpdate", "b.LateUpdate", "a.LateUpdate"};
    // Two identical frames are expected in a row, so the order must hold from one frame to the
    // next.
    Calls two = frame;
    two.insert(two.end(), frame.begin(), frame.end());
    EXPECT_EQ(gCalls, two);
}

// A final type of its own, one deriving from a component type without being made with
// ComponentOf, and the type both derive from.
class Shape : public engine::ComponentOf<Shape> {
  public:
    static constexpr const char* kTypeName = "Shape";
};
class Ring final : public engine::ComponentOf<Ring, Shape> {
  public:
    static constexpr const char* kTypeName = "Ring";
};
// Inherits the type name and the ComponentOf base of Shape, so the lookup has to tell it from a
// plain Shape by other means.
class Dot final : public Shape {};

// Asking for a base type also finds derived components, in the order they were added, and the
// single lookup returns the first. Asking for a derived type must pass over the plain Shape added
// before it, and a type that is absent gives null.
TEST_F(LifecycleTest, GetComponentFindsExactlyTheObjectsOfTheAskedType) {
    engine::GameObject* go = Spawn("shapes");
    auto* shape = go->AddComponent<Shape>();
    auto* dot = go->AddComponent<Dot>();
    auto* ring = go->AddComponent<Ring>();
    EXPECT_EQ(go->GetComponent<Shape>(), shape);
    EXPECT_EQ(go->GetComponent<Dot>(), dot);
    EXPECT_EQ(go->GetComponent<Ring>(), ring);
    EXPECT_EQ(go->GetComponents<Shape>(), (std::vector<Shape*>{shape, dot, ring}));
    EXPECT_EQ(go->GetComponents<Ring>(), (std::vector<Ring*>{ring}));
    EXPECT_EQ(go->GetComponent<LateOnly>(), nullptr);
}

}  // namespace
