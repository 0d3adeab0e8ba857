#include "scenes/LabelTemplates.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Font.h"
#include "platform/ui/Input.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "score/MultiplierLabel.h"
#include "score/ScoreLabel.h"
#include "score/TextShadow.h"

namespace tess {

namespace {

constexpr Color ScoreInk = Color::Hex(0xFFF7E0);        // warm white: readable on every tile colour
constexpr Color MultiplierInk = Color::Hex(0xF0E442);   // the palette's yellow
constexpr Color OutlineInk{0.05f, 0.06f, 0.15f, 0.7f};  // deep navy, a little see-through
// Labels keep below the top bar's text (the best score under the score ends about here).
constexpr float TopBarBottom = 1680;

Text* MakeLabel(Engine& engine, GameObject* parent, const std::string& name, Vec2 size, int fontSize,
                Color ink, float outlineWidth) {
    GameObject* go = engine.CreateObject(name, parent);
    go->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, size, {0, 0});
    auto* text = go->AddComponent<Text>();
    text->fontSize = fontSize;
    text->fontStyle = FontStyle::Bold;
    text->color = ink;
    text->alignment = TextAnchor::MiddleCenter;
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    text->verticalOverflow = VerticalWrapMode::Overflow;
    // Labels float over the board and the tray: they must never catch a drag.
    text->raycastTarget = false;
    auto* shadow = go->AddComponent<TextShadow>();
    shadow->outlineColor = OutlineInk;
    shadow->outlineWidth = outlineWidth;
    shadow->shadowOffset = {0, -outlineWidth * 2};
    return text;
}

// Holds faces for as long as its object lives.
class HeldFaces : public Component {
public:
    std::vector<std::shared_ptr<Font>> faces;
};

}  // namespace

void LabelTemplates::LoadFaces(GameObject& holder) {
    // Screen pixels per reference pixel, as the canvas renderer will draw the labels (1 headless).
    const Input& input = Input::Current();
    const float screenScale = input.ReferenceToScreen({1, 0}).x - input.ReferenceToScreen({0, 0}).x;
    auto* held = holder.AddComponent<HeldFaces>();
    Text::LoadFaces({}, ScoreFontSize, FontStyle::Bold, screenScale, held->faces);
    Text::LoadFaces({}, MultiplierFontSize, FontStyle::Bold, screenScale, held->faces);
}

void LabelTemplates::PrepareGlyphs(GameObject& root, GameObject& holder, const Text* anyLetters) {
    const Input& input = Input::Current();
    const float screenScale = input.ReferenceToScreen({1, 0}).x - input.ReferenceToScreen({0, 0}).x;
    auto* held = holder.GetComponent<HeldFaces>();
    if (!held) held = holder.AddComponent<HeldFaces>();
    std::vector<Text*> texts;
    root.GetComponentsInChildren<Text>(texts, true);
    // A banner shows messages of any letters; any other text its own string and numbers (a score, a
    // count, the clock).
    constexpr const char* Numbers = "0123456789,.:+-x% ";
    for (const Text* text : texts)
        text->PrepareGlyphs(screenScale, held->faces, text == anyLetters ? nullptr : Numbers);
    for (const int size : {ScoreFontSize, MultiplierFontSize}) {
        std::vector<std::shared_ptr<Font>> faces;  // the drawn face first, then the layout face
        Text::LoadFaces({}, size, FontStyle::Bold, screenScale, faces);
        for (size_t i = 0; i < faces.size(); ++i) faces[i]->Prepare(Numbers, i == 0 || faces.size() == 1);
        held->faces.insert(held->faces.end(), faces.begin(), faces.end());
    }
}

GameObject* LabelTemplates::Score(Engine& engine, GameObject* parent) {
    Text* text = MakeLabel(engine, parent, "ScoreLabel", {420, 110}, ScoreFontSize, ScoreInk, 3.5f);
    auto* label = text->gameObject().AddComponent<ScoreLabel>();
    label->text = text;
    label->ceiling = TopBarBottom;
    return &text->gameObject();
}

GameObject* LabelTemplates::Multiplier(Engine& engine, GameObject* parent) {
    Text* text =
        MakeLabel(engine, parent, "MultiplierLabel", {300, 120}, MultiplierFontSize, MultiplierInk, 4.0f);
    auto* label = text->gameObject().AddComponent<MultiplierLabel>();
    label->text = text;
    label->ceiling = TopBarBottom;
    return &text->gameObject();
}

}  // namespace tess
