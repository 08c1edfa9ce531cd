#pragma once
// The UI event system. Every frame, right after input is read and before time advances and
// physics steps (the first engine stage), it turns pointer input into button clicks:
//   - on a press it finds the button under the pointer; on the release it finds it again, and
//     when both are the same button, still interactable, that button is clicked once;
//   - then every path in engine::InputFrame::clicks is clicked with ClickByPath (a warning is
//     logged for a path that gives no click).
// The button under the pointer: among the live objects of active subtrees whose canvas groups
// block the pointer and are not fully transparent, the topmost one whose RectTransform holds
// the point and that carries an enabled raycast-target Image or Text, or a Button; topmost means
// the higher Canvas sortingOrder, then later in hierarchy order (children over parents, later
// siblings over earlier). The button is the first enabled Button on that object or above it.
// A blocker that is not a button swallows the press.

#include <string>

#include "engine/math/Vec3.h"

namespace engine {

class Button;
class GameObject;

class UI {
  public:
    // The topmost pointer target at a screen point (pixels), or null.
    static GameObject* RaycastTop(Vec3 screen);
    // The button a press at `screen` would go to (interactable or not), or null.
    static Button* ButtonAt(Vec3 screen);
    // The pieces of that search, for a walk that visits the UI anyway (the renderer's layout):
    // whether an object takes the pointer (under groups that block it), and the button a hit
    // on `target` goes to.
    static bool IsPointerTarget(const GameObject& object);
    static Button* ButtonOf(GameObject* target);
    // Clicks the button on the object at a scene path ("Canvas/WinScreen/ContinueButton") as a
    // press and release over it would: only when it is interactable (Button::IsInteractable).
    // False when there is no such button or it may not be clicked.
    static bool ClickByPath(const std::string& path);
    // The same for a button at hand.
    static bool Click(Button& button);

    // Engine use: one frame of pointer and scripted clicks; Reset forgets a press in progress.
    static void ProcessInput();
    static void Reset();
};

}  // namespace engine
