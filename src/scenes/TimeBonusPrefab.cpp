#include "scenes/TimeBonusPrefab.h"

#include "platform/core/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/Sprites.h"
#include "scenes/UiFactory.h"
#include "scenes/Widgets.h"
#include "screen/ScalePingPong.h"
#include "screen/TimeBoosterEffect.h"

namespace tess {

namespace {
// The trail glows while it follows the badge, then fades out where the badge arrived.
class TrailFade : public Behaviour {
public:
    Image* image = nullptr;
    void OnEnable() override {
        if (!image) return;
        image->SetDisplayAlpha(1.0f);
        image->CrossFadeAlpha(0.0f, 0.9f);
    }
};
}  // namespace

TimeBoosterEffect* TimeBonusPrefab::Build(GameObject* canvasRoot, Transform* target) {
    Engine& engine = canvasRoot->engine();
    Engine::BuildScope scope(engine);

    // The holder stays shown: hiding the badge at the end of a run must not stop the routine.
    GameObject* holder = ui::Fill(canvasRoot, "TimeBonus");

    // Home: the banner band between the board and the top bar, so it never hides the board while the tray
    // is already in play, and close to the clock it flies to. The trail comes first so it glows behind.
    constexpr Vec2 Home{0, 1638};
    GameObject* trail = ui::Rect(holder, "TimeBonusTrail", {0.5f, 0}, {240, 240}, Home, {0.5f, 0.5f});
    Image* trailImage = ui::AddImage(trail, Sprites::Get(ArtId::Sparkle), style::Ink.WithAlpha(0.9f));
    trailImage->raycastTarget = false;
    trail->AddComponent<TrailFade>()->image = trailImage;
    auto* shimmer = trail->AddComponent<ScalePingPong>();
    shimmer->minValue = 0.8f;
    shimmer->length = 0.4f;
    shimmer->speedScale = 1.5f;
    trail->SetActive(false);

    GameObject* badge = ui::Rect(holder, "TimeBonusBadge", {0.5f, 0}, {370, 104}, Home, {0.5f, 0.5f});
    Image* pill = ui::AddImage(badge, Sprites::Get(ArtId::Pill), style::Accent);
    pill->type = Image::Type::Sliced;
    pill->raycastTarget = false;
    Image* clock = ui::AddImage(ui::Rect(badge, "Clock", {0, 0.5f}, {70, 70}, {68, 0}, {0.5f, 0.5f}),
                                Sprites::Get(ArtId::IconClock), style::Navy);
    clock->raycastTarget = false;
    Text* label = ui::AddText(ui::Rect(badge, "Label", {0, 0.5f}, {240, 96}, {114, 0}, {0, 0.5f}), "+0:00",
                              56, style::Navy, TextAnchor::MiddleLeft);
    label->fontStyle = FontStyle::Bold;
    badge->SetActive(false);

    auto* effect = holder->AddComponent<TimeBoosterEffect>();
    effect->content = &badge->transform;
    effect->label = label;
    effect->particleEffect = &trail->transform;
    effect->targetContent = target;
    return effect;
}

}  // namespace tess
