// The text field through the real pointer path and the input's typed text.
#include <gtest/gtest.h>

#include "EventTestKit.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

namespace tess::test::events {
namespace {

class TextFieldTest : public UiFixture {
protected:
    // The quad takes the presses and the label only shows the text. A field centred at {300, 600}
    // with size {400, 100} covers x from 100 to 500 and y from 550 to 650, which tells which
    // presses hit it.
    TextField* AddField(const std::string& name, Vec2 centre) {
        GameObject* go = AddQuad(name, centre, {400, 100})->gameObject().engine().Find(name);
        auto* field = go->AddComponent<TextField>();
        GameObject* labelObject = engine.CreateObject("Label", go);
        labelObject->AddComponent<RectTransform>()->FillParent();
        auto* label = labelObject->AddComponent<Text>();
        // The label covers the whole field, so as a raycast target it would stand between the
        // press and the quad.
        label->raycastTarget = false;
        field->label = Handle<Text>(label);
        return field;
    }
    // Both events are queued before the one Step, so the whole tap falls within a single frame,
    // unlike the fixture's Tap, which takes two.
    void Press(Vec2 at) {
        Down(at);
        Up(at);
        Step();
    }
    void Type(const std::string& text) {
        input.PushText(text);
        Step();
    }
    void Key(const char* key) {
        input.PushKey(InputAction::Down, key);
        input.PushKey(InputAction::Up, key);
        Step();
    }
};

TEST_F(TextFieldTest, TypedTextKeepsWholeCharactersAndNoControlCharacters) {
    // Some literals are split because a hex escape takes in all the hex digits after it: "\x07b"
    // would be the one character 0x7B, not a control character and a b.
    const std::pair<std::string, std::string> cases[] = {
        {"Ann", "Ann"},
        {"a\x07"
         "b\tc\nd\x7f",
         "abcd"},
        {"caf\xC3\xA9 \xE6\x97\xA5", "caf\xC3\xA9 \xE6\x97\xA5"},  // two- and three-byte characters stay
        {"x\xC3", "x"},                                            // a character cut off
        {"\xC0\xAF"
         "a",
         "a"},  // an overlong form
        {"\xED\xA0\x80"
         "b",
         "b"},  // a lone surrogate
        {"c\xC2\x85"
         "d\xE2\x80\xA8"
         "e",
         "cde"},                                   // C1 control, line separator
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // four bytes
    };
    for (const auto& [typed, kept] : cases) EXPECT_EQ(TextField::Clean(typed), kept) << typed;
    // Five bytes but four characters, since the last one takes two bytes; DropLast must take both
    // or leave a broken character behind.
    EXPECT_EQ(TextField::Length("caf\xC3\xA9"), 4u);
    EXPECT_EQ(TextField::DropLast("caf\xC3\xA9"), "caf");
    EXPECT_EQ(TextField::DropLast(""), "");
}

TEST_F(TextFieldTest, ATapGivesItTheKeyboardAndAPressElsewhereTakesItBack) {
    TextField* name = AddField("name", {300, 600});
    TextField* other = AddField("other", {300, 300});
    Type("lost");
    EXPECT_EQ(name->text, "") << "nothing is typed into a field without the keyboard";
    Press({300, 600});
    EXPECT_TRUE(name->Focused());
    EXPECT_TRUE(input.TextInputActive());
    Type("Ann");
    EXPECT_EQ(name->text, "Ann");
    // With position 0, rfind matches only at the start, so the label may show more after the typed
    // text.
    EXPECT_EQ(name->label.Get()->text.rfind("Ann", 0), 0u);
    Press({300, 300});
    EXPECT_FALSE(name->Focused());
    EXPECT_TRUE(other->Focused()) << "one field at a time";
    // This point lies outside both fields, so no field has the keyboard and text input goes
    // inactive.
    Press({900, 1500});
    EXPECT_FALSE(other->Focused());
    EXPECT_FALSE(input.TextInputActive());
    Type("x");
    EXPECT_EQ(name->text, "Ann");
    EXPECT_EQ(other->text, "");
}

TEST_F(TextFieldTest, BackspaceReturnAndTheLengthLimit) {
    TextField* name = AddField("name", {300, 600});
    name->maxLength = 5;
    int submits = 0;
    name->onSubmit.SubscribeUnbound([&] { ++submits; });
    Press({300, 600});
    Type("Zo\xC3\xAB");
    // Three characters are in already, so of these five only "12" fits: five characters in six
    // bytes.
    Type("12345");
    EXPECT_EQ(name->text,
              "Zo\xC3\xAB"
              "12")
        << "cut at five characters, not bytes";
    // The three presses remove "2", then "1", then both bytes of the last character left after
    // "Zo".
    Key("backspace");
    Key("backspace");
    Key("backspace");
    EXPECT_EQ(name->text, "Zo") << "a two-byte character goes whole";
    Key("return");
    EXPECT_EQ(submits, 1);
    EXPECT_FALSE(name->Focused());
}

TEST_F(TextFieldTest, TypingIsNeverAnInputEventAndCharacterKeysGoToTheField) {
    TextField* password = AddField("password", {300, 600});
    password->secret = true;
    Press({300, 600});
    // A keyboard sends each character as a key and as text: only the text reaches the game.
    input.PushKey(InputAction::Down, "s");
    input.PushText("s");
    input.PushKey(InputAction::Up, "s");
    input.PushKey(InputAction::Down, "escape");
    Step();
    EXPECT_EQ(password->text, "s");
    EXPECT_FALSE(input.GetKeyDown("s"));
    EXPECT_TRUE(input.GetKeyDown("escape")) << "named keys still come through";
    for (const InputEvent& e : input.FrameEvents()) EXPECT_NE(e.key, "s") << "a typed character was recorded";
    // Only the label is masked; the field's own text still holds "s".
    EXPECT_EQ(password->label.Get()->text.find('s'), std::string::npos) << "a secret shows dots";
    // Without the keyboard, a character key is a key again.
    password->Blur();
    // No frame runs between the blur and this key, so losing the keyboard has to take effect at
    // once.
    input.PushKey(InputAction::Down, "u");
    Step();
    EXPECT_TRUE(input.GetKeyDown("u"));
}

}  // namespace
}  // namespace tess::test::events
