#pragma once
// The win screen. Continue reports the level as complete, advances the stored level index
// (wrapping after the third level) and reloads the game with the next level.

#include "game/ui/ResultScreen.h"

namespace Brakvale {

class WinScreen : public engine::ComponentOf<WinScreen, ResultScreen> {
  public:
    static constexpr const char* kTypeName = "WinScreen";

    engine::Handle<engine::Button> continueButton;

    void Reflect(engine::Fields& f) override;
    engine::Button* LeadButton() const override { return continueButton.Get(); }

  protected:
    void LeadClicked() override { ContinueClicked(); }

  private:
    void ContinueClicked();
};

}  // namespace Brakvale
