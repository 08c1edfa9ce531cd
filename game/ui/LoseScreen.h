#pragma once
// The lose screen. Try again reports the retry and reloads the same level; the stored index
// is left as it is.

#include "game/ui/ResultScreen.h"

namespace Brakvale {

class LoseScreen : public engine::ComponentOf<LoseScreen, ResultScreen> {
  public:
    static constexpr const char* kTypeName = "LoseScreen";

    engine::Handle<engine::Button> tryAgainButton;

    void Reflect(engine::Fields& f) override;
    engine::Button* LeadButton() const override { return tryAgainButton.Get(); }

  protected:
    void LeadClicked() override { TryAgainClicked(); }

  private:
    void TryAgainClicked();
};

}  // namespace Brakvale
