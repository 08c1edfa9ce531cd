/*
 * Feeds scripted pointer frames to the input system and checks which buttons the UI clicks, and
 * where rects land on screen. QueueSource hands out one queued frame per engine frame; Push queues
 * a frame and runs the engine once, so a test can check the result straight after a Press, Release
 * or Tap. Buttons built by MakeButton append their name to a shared list, which shows both who was
 * clicked and in what order. Expected coordinates are in pixels of an 800 x 600 screen, with y
 * growing upwards from the bottom.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UI.h"
#include "engine/ui/Widgets.h"
#include "support/EngineFixture.h"

namespace {

using engine::Button;
using engine::GameObject;
using engine::InputFrame;
using engine::RectTransform;
using engine::Vec3;

// Plays back queued frames, one per engine frame; idle frames once it runs out.
class QueueSource : public engine::InputSource {
  public:
    std::deque<InputFrame> frames;
    InputFrame Poll(double) override {
        // A default frame carries no press, release or scripted click, so tests may run extra
        // engine frames without queueing input for them.
        if (frames.empty()) return {};
        InputFrame f = frames.front();
        frames.pop_front();
        return f;
    }
};

// Sets up one canvas and a queue-driven input source for each test. The input settings are global,
// so TearDown puts them back for whatever test runs next.
class UIInputTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The expected rects and tap positions are worked out for this size, so changing it means
        // changing them.
        engine::Input::SetScreenSize(800, 600);
        engine::Input::SetSource(source);
        canvas = Spawn("Canvas");
        canvas->AddComponent<engine::Canvas>();
    }
    void TearDown() override {
        engine::Input::SetSource(nullptr);
        engine::Input::SetFrame({});
        engine::Input::SetScreenSize(1280, 720);
        EngineTest::TearDown();
    }

    // A child with a rect of `size` centred at `centre` (screen pixels, the canvas being the
    // screen).
    GameObject* Rect(GameObject* parent, const std::string& name, Vec3 centre, Vec3 size) {
        // obj is the owner only until SetParent makes the parent hold the child. The raw pointer
        // stays valid after the return for that reason, and only as long as the hierarchy keeps
        // the object.
        auto obj = GameObject::Create(name);
        GameObject* raw = obj.get();
        auto* rt = raw->AddComponent<RectTransform>();
        // Both anchors sit on the parent's lower-left corner, which makes anchoredPosition a plain
        // pixel offset from that corner and sizeDelta the full size.
        rt->anchorMin = rt->anchorMax = {0, 0, 0};
        rt->anchoredPosition = centre;
        rt->sizeDelta = size;
        obj->transform().SetParent(&parent->transform(), false);
        return raw;
    }
    // A button that counts its clicks into clicks[name].
    Button* MakeButton(GameObject* parent, const std::string& name, Vec3 centre,
                       Vec3 size = {100, 50, 0}) {
        GameObject* go = Rect(parent, name, centre, size);
        go->AddComponent<engine::Image>();
        auto* b = go->AddComponent<Button>();
        // The name is captured by value because the listener outlives this call.
        b->onClick.AddListener([this, name] { clicked.push_back(name); });
        return b;
    }
    void Press(Vec3 at) { Push(at, true, false, true); }
    void Release(Vec3 at) { Push(at, false, true, false); }
    void Tap(Vec3 at) {
        Press(at);
        Release(at);
    }
    // The engine polls the frame just queued, as long as the queue was empty before. A press has
    // down and held set, a release has only up.
    void Push(Vec3 at, bool down, bool up, bool held) {
        InputFrame f;
        f.x = at.x;
        f.y = at.y;
        f.pointerDown = down;
        f.pointerUp = up;
        f.pointerHeld = held;
        source->frames.push_back(f);
        Frames(1);
    }

    std::shared_ptr<QueueSource> source = std::make_shared<QueueSource>();
    GameObject* canvas = nullptr;
    std::vector<std::string> clicked;
};

TEST_F(UIInputTest, RectsFollowAnchorsPivotAndParents) {
    struct Case {
        const char* what;
        // The size is the span between the anchors plus `size`; the pivot point of the rect is
        // then placed at the matching point of that span plus `position`. For the stretched case:
        // 800 - 20 = 780 and 600 - 40 = 560, centred on (400, 300), so x = 400 - 390 = 10 and y =
        // 300 - 280 = 20. For the top right: x = 800 - 5 - 40 = 755 and y = 600 - 5 - 30 = 565.
        Vec3 anchorMin, anchorMax, pivot, position, size;
        engine::ScreenRect expected;
    } cases[] = {
        {"centred",
         {0.5f, 0.5f, 0},
         {0.5f, 0.5f, 0},
         {0.5f, 0.5f, 0},
         {0, 0, 0},
         {100, 50, 0},
         {350, 275, 100, 50}},
        {"corner pivot",
         {0, 0, 0},
         {0, 0, 0},
         {0, 0, 0},
         {10, 20, 0},
         {100, 50, 0},
         {10, 20, 100, 50}},
        {"top right",
         {1, 1, 0},
         {1, 1, 0},
         {1, 1, 0},
         {-5, -5, 0},
         {40, 30, 0},
         {755, 565, 40, 30}},
        {"stretched with margins",
         {0, 0, 0},
         {1, 1, 0},
         {0.5f, 0.5f, 0},
         {0, 0, 0},
         {-20, -40, 0},
         {10, 20, 780, 560}},
        {"bottom strip",
         {0, 0, 0},
         {1, 0, 0},
         {0.5f, 0, 0},
         {0, 10, 0},
         {0, 60, 0},
         {0, 10, 800, 60}},
    };
    for (const auto& c : cases) {
        auto* rt = Rect(canvas, c.what, {}, {})->GetComponent<RectTransform>();
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.position;
        rt->sizeDelta = c.size;
        // Read without running a frame, so the rect has to follow the fields just assigned.
        auto r = rt->screenRect();
        EXPECT_FLOAT_EQ(r.x, c.expected.x) << c.what;
        EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.what;
        EXPECT_FLOAT_EQ(r.width, c.expected.width) << c.what;
        EXPECT_FLOAT_EQ(r.height, c.expected.height) << c.what;
    }
}

TEST_F(UIInputTest, NestedRectsAreMeasuredInTheirParentAndScaleAboutThePivot) {
    GameObject* panel = Rect(canvas, "Panel", {200, 100, 0}, {200, 100, 0});  // 100..300 x 50..150
    auto* child = Rect(panel, "Child", {}, {})->GetComponent<RectTransform>();
    child->anchorMin = {0, 0, 0};
    child->anchorMax = {1, 0, 0};
    child->pivot = {0.5f, 0, 0};
    child->anchoredPosition = {0, 5, 0};
    // Width is the panel's 200 - 10 = 190 and height 20. The pivot is the bottom centre at (200,
    // 50 + 5), so x = 200 - 95 = 105 and y = 55.
    child->sizeDelta = {-10, 20, 0};
    auto r = child->screenRect();
    EXPECT_FLOAT_EQ(r.x, 105);
    EXPECT_FLOAT_EQ(r.y, 55);
    EXPECT_FLOAT_EQ(r.width, 190);
    EXPECT_FLOAT_EQ(r.height, 20);

    panel->transform().SetLocalScale({2, 2, 1});  // about the panel's centre (200, 100)
    // Distances from (200, 100) double: x = 200 - 2 * 95 = 10, y = 100 - 2 * 45 = 10, and 190 x 20
    // becomes 380 x 40.
    r = child->screenRect();
    EXPECT_FLOAT_EQ(r.x, 10);
    EXPECT_FLOAT_EQ(r.y, 10);
    EXPECT_FLOAT_EQ(r.width, 380);
    EXPECT_FLOAT_EQ(r.height, 40);
}

TEST_F(UIInputTest, AClickLandsOnlyOnTheButtonUnderThePointer) {
    MakeButton(canvas, "Left", {200, 300, 0});
    MakeButton(canvas, "Right", {600, 300, 0});
    // Right covers 550..650 x 275..325, so an off-centre point inside it counts.
    Tap({610, 290, 0});
    EXPECT_EQ(clicked, std::vector<std::string>{"Right"});
    Tap({400, 300, 0});  // between them
    EXPECT_EQ(clicked.size(), 1u);
    // Press and release in the same frame is a click too.
    Push({200, 300, 0}, true, true, false);
    EXPECT_EQ(clicked, (std::vector<std::string>{"Right", "Left"}));
}

// Three gestures that must not click: from one button to another with a held frame between, from a
// button to empty space, and from empty space onto a button. A click needs the press and the
// release on the same button.
TEST_F(UIInputTest, APressOnOneButtonAndAReleaseElsewhereClicksNone) {
    MakeButton(canvas, "Left", {200, 300, 0});
    MakeButton(canvas, "Right", {600, 300, 0});
    Press({200, 300, 0});
    Push({400, 300, 0}, false, false, true);
    Release({600, 300, 0});
    Press({200, 300, 0});
    Release({400, 300, 0});
    Press({400, 300, 0});
    Release({200, 300, 0});
    EXPECT_TRUE(clicked.empty());
}

TEST_F(UIInputTest, ButtonsThatMayNotBeClickedAreNeitherTappedNorClickedByPath) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each reaches
        // what it changes through the button. Its parent is Screen and its grandparent the canvas.
        void (*disable)(Button&);
    } cases[] = {
        {"inactive object", [](Button& b) { b.gameObject().SetActive(false); }},
        {"inactive parent",
         [](Button& b) { b.transform().parent()->gameObject().SetActive(false); }},
        {"not interactable", [](Button& b) { b.interactable = false; }},
        {"disabled component", [](Button& b) { b.SetEnabled(false); }},
        {"group not interactable",
         [](Button& b) {
             b.transform()
                 .parent()
                 ->gameObject()
                 .AddComponent<engine::CanvasGroup>()
                 ->interactable = false;
         }},
        {"group invisible",
         [](Button& b) {
             b.transform().parent()->gameObject().AddComponent<engine::CanvasGroup>()->alpha = 0;
         }},
        {"group lets the pointer through",
         [](Button& b) {
             // This group sits on the button itself. Only blocksRaycasts changes, yet the button
             // must also count as not interactable and refuse a click by path.
             b.gameObject().AddComponent<engine::CanvasGroup>()->blocksRaycasts = false;
         }},
        {"canvas disabled",
         [](Button& b) {
             b.transform()
                 .parent()
                 ->parent()
                 ->gameObject()
                 .GetComponent<engine::Canvas>()
                 ->SetEnabled(false);
         }},
    };
    for (const auto& c : cases) {
        engine::Engine::Reset();
        // The hierarchy is built anew for each case, so one case's disabling cannot hide a failure
        // in the next, and `canvas` has to point at the new object.
        canvas = Spawn("Canvas");
        canvas->AddComponent<engine::Canvas>();
        // Screen fills the canvas, so positions given relative to it are also screen pixels.
        GameObject* screen = Rect(canvas, "Screen", {400, 300, 0}, {800, 600, 0});
        Button* b = MakeButton(screen, "Go", {400, 300, 0});
        clicked.clear();
        c.disable(*b);
        // Three routes have to agree: the button's own answer, a pointer tap, and a click by path.
        EXPECT_FALSE(b->IsInteractable()) << c.what;
        Tap({400, 300, 0});
        EXPECT_FALSE(engine::UI::ClickByPath("Canvas/Screen/Go")) << c.what;
        EXPECT_TRUE(clicked.empty()) << c.what;
    }
}

TEST_F(UIInputTest, TheTopmostTargetTakesThePointer) {
    MakeButton(canvas, "Below", {400, 300, 0});
    MakeButton(canvas, "Above", {420, 300, 0});  // later sibling: drawn over Below
    // Below spans x 350..450 and Above 370..470. 410 lies in both, 360 only in Below.
    Tap({410, 300, 0});
    Tap({360, 300, 0});  // only Below is there
    EXPECT_EQ(clicked, (std::vector<std::string>{"Above", "Below"}));

    // A plain image over a button swallows the press; one that is not a target does not.
    clicked.clear();
    GameObject* cover = Rect(canvas, "Cover", {400, 300, 0}, {800, 600, 0});
    auto* image = cover->AddComponent<engine::Image>();
    Tap({360, 300, 0});
    EXPECT_TRUE(clicked.empty());
    image->raycastTarget = false;
    Tap({360, 300, 0});
    EXPECT_EQ(clicked, std::vector<std::string>{"Below"});

    // A canvas with a higher sorting order is above, whatever the hierarchy order.
    clicked.clear();
    // The cover must be a target again, or it could not swallow the tap that follows.
    image->raycastTarget = true;
    GameObject* overlay = Spawn("Overlay");
    overlay->AddComponent<engine::Canvas>()->sortingOrder = 5;
    canvas->GetComponent<engine::Canvas>()->sortingOrder = 10;
    MakeButton(overlay, "Hidden", {360, 300, 0});
    Tap({360, 300, 0});
    EXPECT_TRUE(clicked.empty());  // the cover on the higher canvas swallows it
    // 0 is now under the overlay's 5, so Hidden (x 310..410) is reached before the cover.
    canvas->GetComponent<engine::Canvas>()->sortingOrder = 0;
    Tap({360, 300, 0});
    EXPECT_EQ(clicked, std::vector<std::string>{"Hidden"});
}

TEST_F(UIInputTest, ALabelOnAButtonBelongsToIt) {
    Button* b = MakeButton(canvas, "Go", {400, 300, 0});
    // (50, 25) from the button's lower-left corner is the button's centre, so the label covers it
    // exactly.
    GameObject* label = Rect(&b->gameObject(), "Label", {50, 25, 0}, {100, 50, 0});
    label->AddComponent<engine::Text>()->raycastTarget = true;
    Tap({400, 300, 0});
    EXPECT_EQ(clicked, std::vector<std::string>{"Go"});
    // The raycast returns the label, not the button. The click still reaches the button because it
    // goes to the button the hit object sits under.
    EXPECT_EQ(engine::UI::RaycastTop({400, 300, 0}), label);
}

TEST_F(UIInputTest, AButtonScaledToNothingCannotBeHit) {
    Button* b = MakeButton(canvas, "Go", {400, 300, 0});
    // The rect shrinks onto its pivot at (400, 300), exactly where the tap lands, so a rect
    // without area must not count as hit even at that point.
    b->transform().SetLocalScale({0, 0, 0});
    Tap({400, 300, 0});
    EXPECT_TRUE(clicked.empty());
}

TEST_F(UIInputTest, ClickByPathAndScriptedClicksCallTheListenersInOrder) {
    GameObject* win = Rect(canvas, "WinScreen", {400, 300, 0}, {800, 600, 0});
    Button* b = MakeButton(win, "ContinueButton", {400, 100, 0});
    b->onClick.AddListener([this] { clicked.push_back("second"); });
    // The listeners have run by the time this returns; no engine frame is needed.
    EXPECT_TRUE(engine::UI::ClickByPath("Canvas/WinScreen/ContinueButton"));
    EXPECT_EQ(clicked, (std::vector<std::string>{"ContinueButton", "second"}));
    EXPECT_FALSE(engine::UI::ClickByPath("Canvas/WinScreen/Missing"));
    EXPECT_FALSE(engine::UI::ClickByPath("Canvas/WinScreen"));  // no button there

    clicked.clear();
    InputFrame f;
    // Scripted clicks travel in the input frame beside the pointer. The unknown path is logged and
    // does not keep the valid one from clicking.
    f.clicks = {"Canvas/WinScreen/ContinueButton", "Canvas/Nothing"};
    source->frames.push_back(f);
    // Has to exist before the frame runs, since that is when the message is written.
    engine::LogCapture log;
    Frames(1);
    EXPECT_EQ(clicked, (std::vector<std::string>{"ContinueButton", "second"}));
    EXPECT_TRUE(log.Contains("UI: no clickable button at \"Canvas/Nothing\""));
}

TEST_F(UIInputTest, ListenersAreRemovedByIdOrOwnerAndAClickUsesTheListAsItBegan) {
    Button* b = MakeButton(canvas, "Go", {400, 300, 0});
    // Only the address matters: it is the key under which the two listeners below are removed
    // together.
    int owner = 0;
    std::vector<int> calls;
    auto id = b->onClick.AddListener([&] { calls.push_back(1); });
    b->onClick.AddListener(&owner, [&] { calls.push_back(2); });
    b->onClick.AddListener(&owner, [&] {
        calls.push_back(3);
        // A click walks the listeners it had at the start. So 1 still runs although its id is
        // removed here, and 9 waits for the second click.
        b->onClick.AddListener([&] { calls.push_back(9); });  // from the next click on
        b->onClick.RemoveListener(id);                        // still called this time
    });
    b->onClick.AddListener([&] { calls.push_back(4); });
    engine::UI::Click(*b);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 4}));
    // Already removed during the click, so a second removal reports false.
    EXPECT_FALSE(b->onClick.RemoveListener(id));
    EXPECT_EQ(b->onClick.RemoveListener(&owner), 2);
    calls.clear();
    engine::UI::Click(*b);
    // 1 went by id, 2 and 3 by owner. What stays is 4 and the one 9 added in the first click. The
    // listener from MakeButton also runs but writes to `clicked`.
    EXPECT_EQ(calls, (std::vector<int>{4, 9}));
    b->onClick.RemoveAllListeners();
    EXPECT_EQ(b->onClick.ListenerCount(), 0);
}

TEST_F(UIInputTest, ACopiedButtonStartsWithoutListeners) {
    Button* b = MakeButton(canvas, "Go", {400, 300, 0});
    GameObject* copy = engine::Instantiate(b->gameObject(), &canvas->transform());
    EXPECT_EQ(copy->GetComponent<Button>()->onClick.ListenerCount(), 0);
    // The original keeps the listener MakeButton gave it, so copying neither shares nor moves the
    // list.
    EXPECT_EQ(b->onClick.ListenerCount(), 1);
}

}  // namespace
