#include "score/MultiplierLabel.h"

#include "anim/Utils.h"
#include "platform/core/Engine.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"

namespace tess {

void MultiplierLabel::Init(int arg) {
    score = arg;
    if (text) text->text = "x" + NumberFormat::N0(score);
}

void MultiplierLabel::Start() {
    StartCoroutine(Run(), "MultiplierLabel");
}

Routine MultiplierLabel::Run() {
    if (text) {
        text->SetDisplayAlpha(0);
        text->CrossFadeAlpha(1, 0.3f);
    }
    transform().localScale = {0, 0, 0};
    co_await Utils::ScaleTo(transform(), {1, 1, 1}, 0.3f);
    // A long, slow rise that the label's end cuts short: it only ever drifts about a unit.
    StartCoroutine(Utils::MoveTo(transform(), transform().Position() + Vec3{0, 10, 0}, 6.0f), "Rise");
    co_await WaitForSeconds(0.4);
    if (text) text->CrossFadeAlpha(0, 0.4f);
    co_await WaitForSeconds(0.4);
    engine().Destroy(&gameObject());
}

}  // namespace tess
