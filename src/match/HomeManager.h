#pragma once

#include <string>

#include "platform/core/Behaviour.h"

namespace tess {

class GameObject;
class Text;

// The home screen: fades the fader out, shows the optional buttons after the first launch, starts a
// match from the play button and opens the sibling games' pages, each after asking (a stray tap on a
// promotion never takes the player out of the game).
class HomeManager : public Behaviour {
public:
    GameObject* pimloView = nullptr;
    GameObject* quorvelView = nullptr;
    GameObject* tutorialButtonView = nullptr;
    GameObject* rateUsButtonView = nullptr;
    GameObject* promoConfirmView = nullptr;  // the question before a sibling game's page opens; optional
    Text* promoQuestion = nullptr;

    void OnEnable() override;

    void OnPlayClick();
    void OnTryPimloClick();
    void OnTryQuorvelClick();
    // The question's answers: open the page asked about, or stay.
    void OnPromoOpenClick();
    void OnPromoStayClick();
    // Back closes the question when it is up (true), like Stay.
    bool OnBackKey();

private:
    void AskToOpen(const char* url, const std::string& game);
    std::string pendingUrl_;
};

}  // namespace tess
