#pragma once
// UI widgets: images, text labels and buttons. They are drawn (by the renderer) in the
// rectangle of their object's RectTransform, with the alpha of the canvas groups above them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/scene/Component.h"

namespace engine {

enum class ImageType { Simple, Filled };

class Image final : public ComponentOf<Image> {
  public:
    static constexpr const char* kTypeName = "Image";

    Color color = Color::White();
    std::string sprite;                  // sprite name; empty: a plain rectangle of `color`
    ImageType type = ImageType::Simple;  // data field "imageType": "simple" or "filled"
    // Filled images show this share of the sprite, left to right. Values outside 0..1 draw as
    // the nearest end (FillAmountTo stores them clamped).
    float fillAmount = 1.0f;
    bool raycastTarget = true;  // takes the pointer (and blocks what lies below)

    void Reflect(Fields& f) override;
};

class Text final : public ComponentOf<Text> {
  public:
    static constexpr const char* kTypeName = "Text";

    std::string text;
    Color color = Color::Black();
    std::int32_t fontSize = 14;  // pixels
    // Labels let the pointer through by default; a label on a button still belongs to it.
    bool raycastTarget = false;

    void Reflect(Fields& f) override;
};

// Click listeners of a button, called in the order added, on the list as it was when the click
// began. A listener is identified by the id AddListener returns, and optionally by an owner (any
// object address, such as the subscribing component) so that it can drop all of its listeners at
// once. Listeners are never copied: an instantiated button starts with none.
class ClickEvent {
  public:
    using ListenerId = std::uint64_t;

    ClickEvent() = default;
    ClickEvent(const ClickEvent&) {}
    ClickEvent& operator=(const ClickEvent&) { return *this; }

    ListenerId AddListener(std::function<void()> listener);
    ListenerId AddListener(const void* owner, std::function<void()> listener);
    // False when no listener has that id.
    bool RemoveListener(ListenerId id);
    // Removes every listener of `owner`; returns how many.
    int RemoveListener(const void* owner);
    void RemoveAllListeners();
    int ListenerCount() const { return static_cast<int>(listeners_.size()); }

    // Calls the listeners (what a click does). A listener that throws ends there (one error line
    // naming `sender`, the button) and the others still run.
    void Invoke(const Component* sender = nullptr);

  private:
    struct Listener {
        ListenerId id;
        const void* owner;
        std::function<void()> fn;
    };
    std::vector<Listener> listeners_;
};

// Clicked by a pointer press and release over it (see UI.h), or by UI::ClickByPath.
class Button final : public ComponentOf<Button> {
  public:
    static constexpr const char* kTypeName = "Button";

    bool interactable = true;
    ClickEvent onClick;

    void Reflect(Fields& f) override { f.Field("interactable", interactable); }

    // Live, interactable, and in a visible interactable subtree of the scene.
    bool IsInteractable() const;
};

}  // namespace engine
