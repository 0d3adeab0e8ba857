#include "score/ScoreLabel.h"

#include "anim/Utils.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"
#include "score/ScoreView.h"

namespace tess {

void ScoreLabel::Init(int arg) {
    score = arg;
    if (text) text->text = "+" + NumberFormat::N0(score);
}

void ScoreLabel::Start() {
    StartCoroutine(Run(), "ScoreLabel");
}

Routine ScoreLabel::Run() {
    if (text) {
        text->SetDisplayAlpha(0);
        text->CrossFadeAlpha(1, 0.2f);
    }
    transform().localScale = {0, 0, 0};
    co_await Utils::ScaleTo(transform(), {1, 1, 1}, 0.2f);
    co_await WaitForSeconds(0.5);

    Handle<ScoreView> view(engine().FindObjectOfType<ScoreView>());
    if (view) {
        co_await Utils::MoveTo(transform(), view->transform().Position(), 0.2f);
        co_await WaitForSeconds(0.2);
        // The count-up is the view's own routine, so it goes on after this label is gone.
        if (ScoreView* target = view.Get()) target->AddScore(score, 0.2f);
    } else {
        // The points are in the match score already; only the display's count-up is lost.
        Log::Warning("score label: no score view to fly to");
        co_await WaitForSeconds(0.2);
    }
    if (text) text->CrossFadeAlpha(0, 0.2f);
    co_await WaitForSeconds(0.2);
    engine().Destroy(&gameObject());
}

}  // namespace tess
