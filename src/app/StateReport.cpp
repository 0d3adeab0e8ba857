#include "app/StateReport.h"

#include <algorithm>

#include "match/PersistentManager.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "scenes/UiFactory.h"

namespace tess {

void StateReport::Add(std::string name, Section section) {
    sections_.emplace_back(std::move(name), std::move(section));
}

namespace {
// A press at the point would reach the button: the topmost raycast target there is the button's object
// or one of its children (the press bubbles up to the button), not an overlay or a panel above it.
bool Reaches(const Button& button, Vec2 reference) {
    const EventSystem* events = EventSystem::Current();
    if (!events) return true;
    for (const GameObject* hit = events->Raycast(reference); hit; hit = hit->Parent())
        if (hit == &button.gameObject()) return true;
    return false;
}

// The fader that hides scene changes, while it covers the screen or takes the input.
bool Loading(const Engine& engine) {
    const PersistentManager* manager = engine.FindObjectOfType<PersistentManager>();
    const CanvasGroup* fader = manager ? manager->faderCanvasGroup : nullptr;
    return fader && (fader->alpha > 0.0f || fader->blocksRaycasts);
}

nlohmann::json Buttons(Engine& engine) {
    nlohmann::json list = nlohmann::json::array();
    for (Button* button : engine.FindObjectsOfType<Button>()) {
        GameObject& go = button->gameObject();
        Vec3 centre = go.transform.Position();
        if (auto* rect = go.GetComponent<RectTransform>()) {
            auto c = rect->GetWorldCorners();
            centre = (c[0] + c[2]) * 0.5f;
        }
        Vec2 ref = Canvas::WorldToReference(centre.XY());
        // What takes its presses: its own rectangle and the touch area that widens a small one.
        Vec2 low{ref}, high{ref};
        auto take = [&](GameObject& object) {
            if (auto* rect = object.GetComponent<RectTransform>())
                for (const Vec3& corner : rect->GetWorldCorners()) {
                    const Vec2 p = Canvas::WorldToReference(corner.XY());
                    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
                    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
                }
        };
        take(go);
        if (GameObject* area = go.FindChild(ui::TouchAreaName)) take(*area);
        bool visible = button->IsActiveAndEnabled() && CanvasGroup::EffectiveAlpha(go) > 0.01f;
        list.push_back({{"name", go.name},
                        {"x", std::round(ref.x * 10) / 10},
                        {"y", std::round(ref.y * 10) / 10},
                        {"width", std::round((high.x - low.x) * 10) / 10},
                        {"height", std::round((high.y - low.y) * 10) / 10},
                        {"visible", visible},
                        {"interactable", visible && button->IsInteractable() && Reaches(*button, ref)}});
    }
    return list;
}
}  // namespace

nlohmann::json StateReport::Build(Engine& engine) const {
    nlohmann::json state = {{"scene", engine.ActiveSceneName()},
                            {"frame", engine.FrameCount()},
                            {"time", engine.Time()},
                            {"pixelsPerUnit", Canvas::PixelsPerUnit},
                            {"loading", Loading(engine)},
                            {"buttons", Buttons(engine)}};
    for (const auto& [name, section] : sections_) section(state);
    return state;
}

}  // namespace tess
