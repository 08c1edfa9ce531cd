/*
 * Follows a clip from its keyframes to the transforms of a body's bones. Sampling, clip time and
 * validation are tested on their own first, then BodyPose on a small hand-built body, and last an
 * Animator that poses its body from controller and clip files. A BodyPose keeps state between
 * calls to Apply: it has to know each bone's rest pose, both to lay a clip over it and to return
 * to it when given no clip. Many tests are therefore sequences of Apply calls on one pose object,
 * with the body changed in between.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "engine/anim/Animator.h"
#include "engine/anim/BodyPose.h"
#include "engine/assets/Assets.h"
#include "engine/assets/DataError.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "support/DataDirFixture.h"
#include "support/EngineFixture.h"
#include "support/VecAsserts.h"

namespace {

using engine::AnimationClip;
using engine::ClipKey;
using engine::ClipTrack;
using engine::GameObject;
using engine::Vec3;

// Checks nothing, so the tests can build unsound tracks with it as well as sound ones.
ClipTrack Track(std::vector<std::string> bones, std::vector<ClipKey> keys, std::string pivot = "") {
    ClipTrack t;
    t.bones = std::move(bones);
    t.keys = std::move(keys);
    t.pivot = std::move(pivot);
    return t;
}

TEST(ClipTrackTest, SamplesHoldOutsideTheKeysAndInterpolateBetween) {
    ClipTrack t = Track({"Arm"}, {{0.25f, {10, 0, 0}, {0, 1, 0}}, {0.75f, {30, 0, 0}, {0, 3, 0}}});
    // Time 0.5 lies half-way between the keys at 0.25 and 0.75, so pitch goes from 10 to 20 and y
    // from 1 to 2. Times before the first key or after the last take that key's values.
    struct Case {
        float time, pitch, y;
    } cases[] = {{0, 10, 1}, {0.25f, 10, 1}, {0.5f, 20, 2}, {0.75f, 30, 3}, {1, 30, 3}};
    for (const auto& c : cases) {
        Vec3 r, p;
        t.Sample(c.time, r, p);
        EXPECT_FLOAT_EQ(r.x, c.pitch) << c.time;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.time;
    }
}

// ClipTime turns an animator's normalized time, which may run past 1, into a time within the clip,
// from 0 to 1.
TEST(ClipTrackTest, ClipTimeWrapsLoopsAndHoldsTheEndOfOneShots) {
    EXPECT_FLOAT_EQ(AnimationClip::ClipTime(0.25f, true), 0.25f);
    EXPECT_FLOAT_EQ(AnimationClip::ClipTime(2.25f, true), 0.25f);
    EXPECT_FLOAT_EQ(AnimationClip::ClipTime(2.0f, true), 1.0f) << "a loop's end is its last pose";
    EXPECT_FLOAT_EQ(AnimationClip::ClipTime(0.0f, true), 0.0f);
    EXPECT_FLOAT_EQ(AnimationClip::ClipTime(3.0f, false), 1.0f);
    EXPECT_FLOAT_EQ(AnimationClip::ClipTime(-1.0f, false), 0.0f);
    // A loop's share is what is left over its whole loops, bit for bit, however many it ran.
    for (float n :
         {0.1f, 0.999999f, 1.0f, 1.5f, 7.75f, 4095.9995f, 8388607.5f, 8388608.0f, 1e9f, 3e38f}) {
        float at = n;
        // Tries each number and the two floats just below it. For 7.75 the share is 0.75; from
        // 8388608 (2^23) upwards a float has no fraction, so left is 0 and the share wanted is 1.
        for (int i = 0; i < 3; ++i, at = std::nextafter(at, 0.0f)) {
            const float left = at - std::floor(at);
            const float want = left == 0 ? 1.0f : left;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(AnimationClip::ClipTime(at, true)),
                      std::bit_cast<std::uint32_t>(want))
                << at;
        }
    }
}

TEST(ClipTrackTest, UnsoundClipsNameTheirFault) {
    // Each clip breaks one rule, and path is where Validate must place the fault. When keys run
    // backwards, the blame falls on the later one in the list, index 1, not on the one before it.
    struct Case {
        const char* what;
        AnimationClip clip;
        const char* path;
    };
    AnimationClip none;
    AnimationClip noBones;
    noBones.tracks = {Track({}, {{0, {}, {}}})};
    AnimationClip emptyBone;
    emptyBone.tracks = {Track({""}, {{0, {}, {}}})};
    AnimationClip noKeys;
    noKeys.tracks = {Track({"Arm"}, {})};
    AnimationClip late;
    late.tracks = {Track({"Arm"}, {{0, {}, {}}, {1.5f, {}, {}}})};
    AnimationClip backwards;
    backwards.tracks = {Track({"Arm"}, {{0.5f, {}, {}}, {0.2f, {}, {}}})};
    Case cases[] = {{"no tracks", none, "$.tracks"},
                    {"no bones", noBones, "$.tracks[0].bones"},
                    {"empty bone", emptyBone, "$.tracks[0].bones[0]"},
                    {"no keys", noKeys, "$.tracks[0].keys"},
                    {"time past 1", late, "$.tracks[0].keys[1].time"},
                    {"keys out of order", backwards, "$.tracks[0].keys[1].time"}};
    for (const auto& c : cases) {
        std::string fault = c.clip.Validate();
        // rfind with position 0 can match at the start only, so this tests for a prefix. The colon
        // ends the path: without it "$.tracks" would also accept a fault reported at
        // "$.tracks[0].bones".
        EXPECT_EQ(fault.rfind(std::string(c.path) + ":", 0), 0u) << c.what << ": " << fault;
    }
    AnimationClip good;
    good.tracks = {Track({"Arm"}, {{0, {}, {}}, {1, {}, {}}})};
    // An empty string is how Validate reports that a clip is sound.
    EXPECT_EQ(good.Validate(), "");
}

// Arm and Hand are siblings under Body, so turning the arm does not carry the hand along. A clip
// that is to move both must list both bones, as Raise does.
class BodyPoseTest : public testsupport::EngineTest {
  protected:
    GameObject* body = nullptr;
    GameObject* arm = nullptr;
    GameObject* hand = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        body = Spawn("Body");
        // An arm 1 high hanging with its centre at y 1 (shoulder at 1.5), a hand below it.
        arm = Child(body, "Arm", {0, 1, 0});
        arm->AddComponent<engine::MeshRenderer>()->size = {0.2f, 1, 0.2f};
        hand = Child(body, "Hand", {0, 0.4f, 0});
    }
    // The position is set after parenting, so it is relative to the parent. The local owner go
    // ends with the call, so callers rely on the parent to keep the child alive.
    static GameObject* Child(GameObject* parent, const std::string& name, Vec3 at) {
        auto go = GameObject::Create(name);
        GameObject* raw = go.get();
        raw->transform().SetParent(&parent->transform(), false);
        raw->transform().SetLocalPosition(at);
        return raw;
    }
    // The arm and the hand swing forward and up by 90 degrees about the shoulder.
    static AnimationClip Raise() {
        AnimationClip c;
        // A single key holds for the whole clip, so the time given to Apply makes no difference to
        // this pose.
        ClipTrack t = Track({"Arm", "Hand"}, {{0, {-90, 0, 0}, {}}}, "Arm");
        // Measured from the pivot mesh's centre in shares of its height: 0.5 of a mesh 1 high,
        // centred at y 1, puts the pivot at y 1.5.
        t.pivotAt = 0.5f;
        c.tracks = {t};
        return c;
    }
};

TEST_F(BodyPoseTest, BonesTurnAboutTheirPivotAndReturnToRest) {
    engine::BodyPose pose;
    AnimationClip raise = Raise();
    pose.Apply(*body, &raise, "anim/raise.json", 0);
    // Negative pitch turns the hanging arm forward (+Z) about the shoulder at y 1.5.
    testsupport::ExpectNear(arm->transform().localPosition(), (Vec3{0, 1.5f, 0.5f}), 1e-4f);
    // The hand rests at y 0.4, which is 1.1 below the shoulder; a quarter turn carries it 1.1 in
    // front, at shoulder height.
    testsupport::ExpectNear(hand->transform().localPosition(), (Vec3{0, 1.5f, 1.1f}), 1e-4f);
    // Applying no clip puts the bones back at rest.
    pose.Apply(*body, nullptr, "", 0);
    testsupport::ExpectNear(arm->transform().localPosition(), (Vec3{0, 1, 0}), 1e-5f);
    testsupport::ExpectNear(hand->transform().localPosition(), (Vec3{0, 0.4f, 0}), 1e-5f);
    EXPECT_NEAR(engine::Angle(arm->transform().localRotation(), engine::Quat::Identity()), 0,
                1e-3f);
}

TEST_F(BodyPoseTest, PositionOffsetsScaleWithThePivotMesh) {
    engine::BodyPose pose;
    AnimationClip bob;
    bob.tracks = {Track({"Hand"}, {{0, {}, {0, 0.1f, 0}}}, "Arm")};
    // The offset is multiplied by the height of the pivot's mesh: 0.1 times 3 lifts the hand by
    // 0.3, from 0.4 to 0.7.
    arm->GetComponent<engine::MeshRenderer>()->size.y = 3;  // a bigger body
    pose.Apply(*body, &bob, "anim/bob.json", 0);
    EXPECT_NEAR(hand->transform().localPosition().y, 0.4f + 0.3f, 1e-5f);
}

TEST_F(BodyPoseTest, AMissingBoneIsADataErrorUnlessTheTrackIsOptional) {
    engine::BodyPose pose;
    AnimationClip clip;
    clip.tracks = {Track({"Club"}, {{0, {10, 0, 0}, {}}})};
    try {
        pose.Apply(*body, &clip, "anim/club.json", 0);
        FAIL() << "no error for a missing bone";
    } catch (const engine::DataError& e) {
        EXPECT_EQ(e.field(), "$.tracks[0].bones[0]");
        EXPECT_NE(e.reason().find("Club"), std::string::npos) << e.what();
        // The path handed to Apply is what the error reports as its file, so callers have to pass
        // the path of the clip they apply.
        EXPECT_NE(e.file().find("anim/club.json"), std::string::npos) << e.what();
    }
    // The same pose and clip are used again with just this flag changed, so the earlier failure
    // must not stick.
    clip.tracks[0].optional = true;
    EXPECT_NO_THROW(pose.Apply(*body, &clip, "anim/club.json", 0));
}

TEST_F(BodyPoseTest, AnOptionalBoneIsPosedOnceTheBodyGetsIt) {
    engine::BodyPose pose;
    AnimationClip clip;
    clip.tracks = {Track({"Club"}, {{0, {0, 0, 90}, {}}})};
    clip.tracks[0].optional = true;
    pose.Apply(*body, &clip, "anim/club.json", 0);
    GameObject* club = Child(body, "Club", {1, 0, 0});  // handed a club later
    // Clip and time are the same as before, yet the bone has to be looked up again. A pose that
    // remembered it as missing would leave the club unturned.
    pose.Apply(*body, &clip, "anim/club.json", 0);
    EXPECT_NEAR(club->transform().localEulerAngles().z, 90, 1e-3f);
}

TEST_F(BodyPoseTest, ABoneThatLeftTheBodyIsLeftAlone) {
    engine::BodyPose pose;
    AnimationClip raise = Raise();
    pose.Apply(*body, &raise, "anim/raise.json", 0);
    GameObject* elsewhere = Spawn("Elsewhere");
    hand->transform().SetParent(&elsewhere->transform(), false);
    hand->transform().SetLocalPosition({5, 5, 5});
    // Returning to rest would move the hand to (0, 0.4, 0) under its new parent if the pose still
    // counted it as part of the body.
    pose.Apply(*body, nullptr, "", 0);
    testsupport::ExpectNear(hand->transform().localPosition(), (Vec3{5, 5, 5}), 1e-6f);
}

TEST_F(BodyPoseTest, WhereTracksShareABoneTheLastOneSetsIt) {
    engine::BodyPose pose;
    AnimationClip clip;
    // The tracks do not add up: the hand keeps no trace of the 30 degrees about z, while the arm,
    // which the second track does not list, does.
    clip.tracks = {Track({"Hand", "Arm"}, {{0, {0, 0, 30}, {}}}),
                   Track({"Hand"}, {{0, {0, 45, 0}, {0, 0.5f, 0}}})};
    pose.Apply(*body, &clip, "anim/two.json", 0);
    EXPECT_NEAR(hand->transform().localEulerAngles().y, 45, 1e-3f);
    EXPECT_NEAR(hand->transform().localEulerAngles().z, 0, 1e-3f) << "the first track's turn";
    EXPECT_NEAR(hand->transform().localPosition().y, 0.4f + 0.5f, 1e-5f);
    EXPECT_NEAR(arm->transform().localEulerAngles().z, 30, 1e-3f);
}

TEST_F(BodyPoseTest, APoseShowsAgainWhateverHappenedSince) {
    // Between two poses with the same clip at the same time: the bones must read exactly as
    // after the first, however they were moved in between.
    AnimationClip raise = Raise();
    AnimationClip other;
    other.tracks = {Track({"Hand"}, {{0, {0, 0, 60}, {0, 0.2f, 0}}})};
    struct Case {
        const char* what;
        std::function<void(engine::BodyPose&)> between;
    } cases[] = {
        {"nothing", [](engine::BodyPose&) {}},
        {"the hand moved by hand",
         [&](engine::BodyPose&) {
             hand->transform().SetLocalPosition({9, 9, 9});
             hand->transform().SetLocalRotation(engine::Quat::Euler(0, 10, 0));
         }},
        {"the arm turned in the world",
         [&](engine::BodyPose&) { arm->transform().SetRotation(engine::Quat::Euler(5, 0, 0)); }},
        {"another clip", [&](engine::BodyPose& p) { p.Apply(*body, &other, "anim/o.json", 0); }},
        {"at rest", [&](engine::BodyPose& p) { p.Apply(*body, nullptr, "", 0); }},
        {"another time", [&](engine::BodyPose& p) { p.Apply(*body, &raise, "anim/r.json", 1); }},
        {"the hand away and back",
         [&](engine::BodyPose&) {
             // The hand ends under the same parent but at another local position, so comparing
             // parents alone would not reveal that it was moved.
             hand->transform().SetParent(nullptr, false);
             hand->transform().SetLocalPosition({1, 2, 3});
             hand->transform().SetParent(&body->transform(), false);
         }},
    };
    // With a second key the pose depends on time; with one, the "another time" case would show the
    // same pose. The lambdas hold the clip by reference, so they see this key although it is added
    // after them.
    raise.tracks[0].keys.push_back({1, {-45, 0, 0}, {0, 0.1f, 0}});
    for (const auto& c : cases) {
        for (GameObject* bone : {arm, hand}) {
            // A new BodyPose can learn the rest pose only from the body it is given. Without this
            // reset it would take the pose left by the previous case for rest.
            bone->transform().SetLocalPosition(bone == arm ? Vec3{0, 1, 0} : Vec3{0, 0.4f, 0});
            bone->transform().SetLocalRotation(engine::Quat::Identity());
        }
        engine::BodyPose pose;
        // A quarter of the way from the first key to the second: pitch -78.75 and a lift of 0.025.
        pose.Apply(*body, &raise, "anim/r.json", 0.25f);
        const Vec3 armAt = arm->transform().localPosition(),
                   handAt = hand->transform().localPosition();
        const engine::Quat armTurn = arm->transform().localRotation(),
                           handTurn = hand->transform().localRotation();
        c.between(pose);
        pose.Apply(*body, &raise, "anim/r.json", 0.25f);
        EXPECT_EQ(arm->transform().localPosition(), armAt) << c.what;
        EXPECT_EQ(hand->transform().localPosition(), handAt) << c.what;
        EXPECT_EQ(arm->transform().localRotation(), armTurn) << c.what;
        EXPECT_EQ(hand->transform().localRotation(), handTurn) << c.what;
    }
}

TEST_F(BodyPoseTest, ABoneAtRestReturnsToRestAfterBeingMoved) {
    engine::BodyPose pose;
    AnimationClip bob;
    bob.tracks = {Track({"Hand"}, {{0, {}, {0, 0.1f, 0}}}, "Arm")};  // the arm is only its pivot
    pose.Apply(*body, &bob, "anim/bob.json", 0);
    // A repeat with the same clip and time has nothing new to show, so a pose could skip it. The
    // arm's move right after must still be noticed.
    pose.Apply(*body, &bob, "anim/bob.json", 0);
    arm->transform().SetLocalPosition({4, 4, 4});
    pose.Apply(*body, &bob, "anim/bob.json", 0);
    EXPECT_EQ(arm->transform().localPosition(), (Vec3{0, 1, 0}));
}

TEST_F(BodyPoseTest, ABoneOnlyALaterClipMovesGoesToRestUnderTheFirst) {
    engine::BodyPose pose;
    AnimationClip wave;
    wave.tracks = {Track({"Hand"}, {{0, {0, 0, 60}, {}}})};  // knows nothing of the arm
    AnimationClip raise = Raise();
    pose.Apply(*body, &wave, "anim/wave.json", 0);
    // The arm comes under this pose's control only now, after the wave was first applied. Going
    // back to the wave must still send it to rest, though the wave has no track for it.
    pose.Apply(*body, &raise, "anim/raise.json", 0);
    pose.Apply(*body, &wave, "anim/wave.json", 0);
    EXPECT_EQ(arm->transform().localPosition(), (Vec3{0, 1, 0}));
    EXPECT_EQ(arm->transform().localRotation(), engine::Quat::Identity());
    EXPECT_NEAR(hand->transform().localEulerAngles().z, 60, 1e-3f);
}

TEST_F(BodyPoseTest, BodiesPlayingAClipInStepPoseAsEachWouldAlone) {
    // A second body like the first; the two take turns, sometimes at the same clip time.
    GameObject* twin = Spawn("Twin");
    GameObject* twinArm = Child(twin, "Arm", {0, 1, 0});
    twinArm->AddComponent<engine::MeshRenderer>()->size = {0.2f, 1, 0.2f};
    GameObject* twinHand = Child(twin, "Hand", {0, 0.4f, 0});
    AnimationClip raise = Raise();
    raise.tracks[0].keys.push_back({1, {-30, 10, 0}, {0, 0.2f, 0}});
    engine::BodyPose pose, twinPose;
    // The bodies are in step at 0.2 and 0.5, the twin lags at 0.3, and in the last pair it stays
    // at 0.5 while the first body moves on.
    const std::pair<float, float> times[] = {
        {0.2f, 0.2f}, {0.4f, 0.3f}, {0.5f, 0.5f}, {0.6f, 0.5f}};
    for (auto [t, twinT] : times) {
        pose.Apply(*body, &raise, "anim/r.json", t);
        twinPose.Apply(*twin, &raise, "anim/r.json", twinT);
        // Alone: a fresh body posed once at the same time.
        GameObject* lone = Spawn("Lone");
        Child(lone, "Arm", {0, 1, 0})->AddComponent<engine::MeshRenderer>()->size = {0.2f, 1, 0.2f};
        Child(lone, "Hand", {0, 0.4f, 0});
        // A copy counts as another clip, so the lone body does not draw on samples made for the
        // other two.
        AnimationClip own = raise;
        engine::BodyPose lonePose;
        lonePose.Apply(*lone, &own, "anim/own.json", twinT);
        for (const char* bone : {"Arm", "Hand"}) {
            const auto& alone = lone->Find(bone)->transform();
            const auto& mine = twin->Find(bone)->transform();
            EXPECT_EQ(mine.localPosition(), alone.localPosition()) << bone << " at " << twinT;
            EXPECT_EQ(mine.localRotation(), alone.localRotation()) << bone << " at " << twinT;
        }
    }
    // The comparisons above would also hold if no bone had moved at all; these two rule that out.
    EXPECT_NE(twinArm->transform().localRotation(), engine::Quat::Identity());
    EXPECT_NE(twinHand->transform().localPosition(), (Vec3{0, 0.4f, 0}));
}

class AnimatorPoseTest : public testsupport::DataDirTest {
  protected:
    void SetUp() override {
        DataDirTest::SetUp();
        // No default state is named, so the animator starts in Swing, the first in the list. Still
        // has no clip on purpose, for the return to rest.
        dir.Write("anim/body.json", R"({"states": [
            {"name": "Swing", "length": 1.0, "loop": true, "clip": "anim/swing.json"},
            {"name": "Still", "length": 1.0}],
          "transitions": [{"from": "Swing", "to": "Still", "trigger": "Stop"}]})");
        dir.Write("anim/swing.json", R"({"tracks": [{"bones": ["Arm"],
            "keys": [{"time": 0, "rotation": [0, 0, 0]}, {"time": 1, "rotation": [0, 0, 80]}]}]})");
    }
};

TEST_F(AnimatorPoseTest, TheAnimatorPosesItsOwnBodyEveryStep) {
    auto original = GameObject::Create("Body");
    auto armGo = GameObject::Create("Arm");
    armGo->transform().SetParent(&original->transform(), false);
    auto* a = original->AddComponent<engine::Animator>();
    engine::AssetRef<engine::AnimatorController> c;
    c.Load("anim/body.json");
    a->SetController(c);
    // The body is cloned with its arm and animator, so the copy's animator has to find the copy's
    // own Arm and not go on posing the original's.
    GameObject* copy = engine::Instantiate(*original);
    Frames(30);  // half-way through the swing
    GameObject* arm = copy->Find("Arm");
    // The swing covers 80 degrees in one second, so thirty frames reach 40. One frame is about
    // 1.33 degrees, so the tolerance allows for being one frame off.
    EXPECT_NEAR(arm->transform().localEulerAngles().z, 40, 1.5f);
    EXPECT_NEAR(engine::Angle(armGo->transform().localRotation(), engine::Quat::Identity()), 0,
                1e-3f)
        << "the template's arm stays as it was";
    copy->GetComponent<engine::Animator>()->SetTrigger("Stop");
    Frames(1);
    EXPECT_NEAR(engine::Angle(arm->transform().localRotation(), engine::Quat::Identity()), 0, 1e-3f)
        << "a state without a clip shows the body at rest";
}

TEST_F(AnimatorPoseTest, AControllerWithAnUnsoundClipIsADataError) {
    dir.Write("anim/bad.json", R"({"states": [{"name": "S", "clip": "anim/empty.json"}]})");
    dir.Write("anim/empty.json", R"({"tracks": []})");
    auto* a = Spawn("Body")->AddComponent<engine::Animator>();
    engine::AssetRef<engine::AnimatorController> c;
    // Load stands outside the try block because the error is expected from SetController. Its
    // message must name the clip's file, as the fault lies there and not in the controller.
    c.Load("anim/bad.json");
    try {
        a->SetController(c);
        FAIL() << "no error";
    } catch (const engine::DataError& e) {
        EXPECT_NE(std::string(e.what()).find("anim/empty.json"), std::string::npos) << e.what();
    }
}

}  // namespace
