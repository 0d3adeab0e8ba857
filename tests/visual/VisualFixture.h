#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/EngineFixture.h"

namespace tess::test {

// A canvas and an event system (so key and gyroscope input reach Input::Current()).
class VisualFixture : public EngineFixture {
protected:
    EventSystem events{engine};
    Canvas* canvas = Canvas::Create(engine, "canvas");

    GameObject* MakeUiObject(const std::string& name, Vec2 size = {800, 400}) {
        GameObject* go = engine.CreateObject(name, &canvas->gameObject());
        go->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, size, {0, 0});
        return go;
    }
    Text* MakeText(const std::string& s, Vec2 size = {800, 400}, int fontSize = 40) {
        Text* t = MakeUiObject("text", size)->AddComponent<Text>();
        t->text = s;
        t->fontSize = fontSize;
        return t;
    }
    // Width of a string on one line (wrap limits that do not hard-code font metrics).
    float WidthOf(const std::string& s, int fontSize) {
        Text* t = MakeText(s, {0, 0}, fontSize);
        t->horizontalOverflow = HorizontalWrapMode::Overflow;
        t->verticalOverflow = VerticalWrapMode::Overflow;
        const float w = t->PreferredWidth();
        engine.Destroy(&t->gameObject());
        return w;
    }
};

// Counts the mesh builds of the graphic it sits beside.
class BuildCounter : public MeshEffect {
public:
    int builds = 0;
    void ModifyMesh(std::vector<UIVertex>&) override { ++builds; }
};

}  // namespace tess::test
