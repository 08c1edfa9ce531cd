/*
 * Turns a screen point into a button, and a button into calls of its listeners. A point goes
 * through a depth-first walk of the scene roots that keeps the best hit so far, then up the
 * parents to a live Button. A press stores that button in one handle shared by the whole process,
 * and the release looks again and compares. Scripted paths skip the search and meet the pointer
 * route in Click, which asks IsInteractable before it invokes the listeners.
 */
#include "engine/ui/UI.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/log/Guard.h"
#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"

namespace engine {
namespace {

// What the canvas groups and canvases above an object allow.
struct Gate {
    bool visible = true;  // no disabled canvas, alpha above 0
    bool blocks = true;
    bool interactable = true;
    float alpha = 1.0f;
};

// Alphas multiply and flags are and-ed, so the order of the ancestors makes no difference: GateOf
// can climb while Visit descends. Two nested groups of alpha 0.5 give 0.25; a single 0 hides
// everything below it. A disabled group counts as absent, but a disabled canvas hides its subtree.
void ApplyGroups(const GameObject& g, Gate& gate) {
    for (auto* cg : g.GetComponents<CanvasGroup>()) {
        if (!cg->enabled()) continue;
        gate.alpha *= cg->alpha;
        gate.blocks = gate.blocks && cg->blocksRaycasts;
        gate.interactable = gate.interactable && cg->interactable;
    }
    if (auto* c = g.GetComponent<Canvas>(); c && !c->enabled()) gate.visible = false;
    if (gate.alpha <= 0.0f) gate.visible = false;
}

Gate GateOf(const GameObject& object) {
    Gate gate;
    for (const GameObject* g = &object; g;) {
        ApplyGroups(*g, gate);
        Transform* p = g->transform().parent();
        g = p ? &p->gameObject() : nullptr;
    }
    return gate;
}

bool IsTarget(const GameObject& g) {
    for (auto* i : g.GetComponents<Image>())
        if (i->IsLive() && i->raycastTarget) return true;
    for (auto* t : g.GetComponents<Text>())
        if (t->IsLive() && t->raycastTarget) return true;
    for (auto* b : g.GetComponents<Button>())
        if (b->IsLive()) return true;
    return false;
}

struct Search {
    float x, y;
    GameObject* best = nullptr;
    std::int32_t bestOrder = 0;
};

// The gate and the order are passed by value: what an object changes reaches its children but not
// its siblings.
void Visit(GameObject& g, Gate gate, std::int32_t order, Search& s) {
    if (!g.activeSelf()) return;
    ApplyGroups(g, gate);
    if (!gate.visible) return;
    // A nested canvas replaces the inherited order, it does not add to it.
    if (auto* c = g.GetComponent<Canvas>()) order = c->sortingOrder;
    if (gate.blocks && IsTarget(g)) {
        auto* rt = g.GetComponent<RectTransform>();
        // On equal orders the later visit wins, which puts children over parents; a hit at order 5
        // still beats a later one at 3. Without the test for no best yet, a first hit with a
        // negative order would lose to the initial 0.
        if (rt && rt->screenRect().Contains(s.x, s.y) && (!s.best || order >= s.bestOrder)) {
            s.best = &g;
            s.bestOrder = order;
        }
    }
    for (auto& child : g.transform().Children()) Visit(*child, gate, order, s);
}

// The interactable flag is not looked at here, so a button that is switched off still takes the
// hit instead of passing it to a button further up.
Button* ButtonAbove(GameObject* g) {
    while (g) {
        for (auto* b : g->GetComponents<Button>())
            if (b->IsLive()) return b;
        Transform* p = g->transform().parent();
        g = p ? &p->gameObject() : nullptr;
    }
    return nullptr;
}

Handle<Button>& Pressed() {
    static Handle<Button> h;
    return h;
}

}  // namespace

GameObject* UI::RaycastTop(Vec3 screen) {
    Search s{screen.x, screen.y};
    for (auto& root : SceneManager::Instance().Roots()) Visit(*root, Gate{}, 0, s);
    return s.best;
}

bool UI::IsPointerTarget(const GameObject& object) {
    return IsTarget(object);
}

Button* UI::ButtonOf(GameObject* target) {
    return ButtonAbove(target);
}

Button* UI::ButtonAt(Vec3 screen) {
    return ButtonAbove(RaycastTop(screen));
}

bool UI::Click(Button& button) {
    if (!button.IsInteractable()) return false;
    button.onClick.Invoke(&button);
    return true;
}

// Only the named object is searched, with no climb to its parents as for a pointer hit.
bool UI::ClickByPath(const std::string& path) {
    GameObject* g = SceneManager::Instance().Find(path);
    Button* b = g ? g->GetComponent<Button>() : nullptr;
    return b && Click(*b);
}

void UI::Reset() {
    Pressed().Reset();
}

void UI::ProcessInput() {
    const InputFrame& in = Input::Frame();
    Vec3 at{in.x, in.y, 0};
    // The press is handled before the release, so both in one frame can still make a click.
    if (in.pointerDown) Pressed() = HandleTo(ButtonAt(at));
    if (in.pointerUp) {
        // The press is taken out before the click runs, so a listener never sees it as still in
        // progress. Any release ends it, even one over nothing.
        Handle<Button> pressed = Pressed();
        Pressed().Reset();
        Button* released = ButtonAt(at);
        if (released && pressed.Get() == released) Click(*released);
    }
    // Copied: a listener may replace this frame's input (tests and tools do).
    std::vector<std::string> clicks = in.clicks;
    for (const auto& path : clicks)
        if (!ClickByPath(path)) Log::Warning("UI: no clickable button at \"" + path + "\"");
}

ClickEvent::ListenerId ClickEvent::AddListener(std::function<void()> listener) {
    return AddListener(nullptr, std::move(listener));
}

ClickEvent::ListenerId ClickEvent::AddListener(const void* owner, std::function<void()> listener) {
    // One counter serves all events, so an id from one button matches no listener of another. Ids
    // start at 1, and adding the same function twice gives two listeners.
    static ListenerId next = 0;
    listeners_.push_back({++next, owner, std::move(listener)});
    return next;
}

bool ClickEvent::RemoveListener(ListenerId id) {
    return std::erase_if(listeners_, [&](const Listener& l) { return l.id == id; }) > 0;
}

int ClickEvent::RemoveListener(const void* owner) {
    // A null owner matches nothing, so listeners added without an owner are not swept away
    // together.
    return static_cast<int>(
        std::erase_if(listeners_, [&](const Listener& l) { return owner && l.owner == owner; }));
}

void ClickEvent::RemoveAllListeners() {
    listeners_.clear();
}

void ClickEvent::Invoke(const Component* sender) {
    // Listeners may add or remove listeners while they run. The copy keeps the loop valid, and one
    // removed halfway is still called this time.
    std::vector<std::function<void()>> calls;
    calls.reserve(listeners_.size());
    for (auto& l : listeners_) calls.push_back(l.fn);
    auto where = [sender] {
        return "click listener" + (sender ? " of " + Describe(*sender) : std::string());
    };
    for (auto& fn : calls)
        if (fn) Guarded(where, fn);
}

bool Button::IsInteractable() const {
    if (!IsLive() || !interactable) return false;
    Gate gate = GateOf(gameObject());
    return gate.visible && gate.blocks && gate.interactable;
}

void Image::Reflect(Fields& f) {
    f.Field("color", color);
    f.Field("sprite", sprite);
    f.Enum("imageType", type, {"simple", "filled"});
    f.Field("fillAmount", fillAmount);
    f.Field("raycastTarget", raycastTarget);
}

void Text::Reflect(Fields& f) {
    f.Field("text", text);
    f.Field("color", color);
    f.Field("fontSize", fontSize);
    f.Field("raycastTarget", raycastTarget);
}

}  // namespace engine
