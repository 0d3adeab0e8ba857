/*
 * Presses a rate button through its onClick event and checks what leaves the game: the addresses
 * handed to the browser launcher, the SDK events and the error log. The fixture swaps the
 * launcher, the social SDK, the device info and the preferences for test ones before each test and
 * takes them out again afterwards. A test picks its platform first, then makes the button, then
 * invokes the click.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VisualFixture.h"
#include "platform/core/Log.h"
#include "platform/io/PreferencesStore.h"
#include "platform/io/SystemBrowser.h"
#include "platform/sdk/DeviceInfo.h"
#include "platform/sdk/RecordingSocialSdk.h"
#include "platform/ui/Button.h"
#include "visual/RateUsButton.h"

namespace tess::test {
namespace {

class RateUsButtonTest : public VisualFixture {
protected:
    RecordingSocialSdk* sdk = nullptr;
    std::vector<std::string> opened;
    bool openSucceeds = true;

    void SetUp() override {
        PreferencesStore::Install(nullptr);
        auto recording = std::make_unique<RecordingSocialSdk>();
        // Taken before the move, because the unique_ptr is empty once Install has been given it.
        sdk = recording.get();
        SocialSdk::Install(std::move(recording));
        // Whatever would reach the player's browser lands here instead.
        SystemBrowser::SetLauncherForTests([this](const std::string& url) {
            opened.push_back(url);
            return openSucceeds;
        });
        OnPlatform("Linux");
    }
    void TearDown() override {
        // The launcher captures this fixture, so it must be gone before the fixture is destroyed.
        SystemBrowser::SetLauncherForTests(nullptr);
        DeviceInfo::Install(nullptr);
        SocialSdk::Install(nullptr);
        PreferencesStore::Install(nullptr);
    }
    static void OnPlatform(const char* platform) {
        DeviceInfo::Install(std::make_unique<DeviceInfo>("3f2b8c1e-9d4a-4e6f-8a1b-2c3d4e5f6a7b", platform));
    }
    // Set the platform before calling this: HiddenOnAndroid reads the active state straight
    // afterwards, with no frame stepped in between.
    Button* MakeButton() {
        GameObject* go = MakeUiObject("rate", {200, 200});
        Button* button = go->AddComponent<Button>();
        go->AddComponent<RateUsButton>();
        return button;
    }
};

TEST_F(RateUsButtonTest, ClickOpensNothingLogsThatRatingIsNotSupportedAndReportsIt) {
    // Whether a browser would take the address or not, and on every platform that shows the button.
    struct Case {
        const char* platform;
        bool browserWorks;
    } cases[] = {{"Linux", true}, {"Linux", false}, {"Windows", true}, {"iOS", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + (c.browserWorks ? " with a browser" : " without one"));
        OnPlatform(c.platform);
        openSucceeds = c.browserWorks;
        opened.clear();
        // The recorder and the opened list are shared by all four cases, so leftovers would break
        // the exact comparisons below.
        sdk->events.clear();
        // A new capture for each case, so an error logged by an earlier button cannot satisfy this
        // one's check. Each new button has to log the message itself.
        LogCapture log;
        Button* button = MakeButton();
        ASSERT_TRUE(button->gameObject().ActiveSelf());
        button->onClick.Invoke();
        EXPECT_TRUE(opened.empty()) << "opened " << (opened.empty() ? "" : opened.front());
        EXPECT_TRUE(log.ContainsError("Rate Us isn't supported on this platform."));
        EXPECT_EQ(sdk->EventNames(), (std::vector<std::string>{"fb_mobile_rate"}));
    }
}

TEST_F(RateUsButtonTest, HiddenOnAndroid) {
    OnPlatform("Android");
    Button* button = MakeButton();
    EXPECT_FALSE(button->gameObject().ActiveSelf());
    // Invoked directly, the click must still report nothing, even though the button is inactive.
    button->onClick.Invoke();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(sdk->events.empty());
}

TEST_F(RateUsButtonTest, ClickCounterIsKeptInThePreferences) {
    EXPECT_EQ(RateUsButton::CountOfRateUsClicks(), 0);
    RateUsButton::SetCountOfRateUsClicks(3);
    // The fallback of -1 differs from the getter's 0, so a value stored under another key would
    // show up here.
    EXPECT_EQ(PreferencesStore::Current().GetInt("CountOfRateUsClicks", -1), 3);
    EXPECT_EQ(RateUsButton::CountOfRateUsClicks(), 3);
    MakeButton()->onClick.Invoke();
    EXPECT_EQ(RateUsButton::CountOfRateUsClicks(), 3);  // clicks are not counted
}

// Pressed again and again (a fuzzer does), the button says once that it does nothing; every press is
// still reported.
TEST_F(RateUsButtonTest, SaysOnceThatItIsNotSupported) {
    OnPlatform("Linux");
    LogCapture log;
    Button* button = MakeButton();
    for (int i = 0; i < 3; ++i) button->onClick.Invoke();
    int errors = 0;
    // Each exact match adds 1, so three presses must give one error but three events.
    for (const auto& line : log.Lines()) errors += line.text == "Rate Us isn't supported on this platform.";
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(sdk->EventNames().size(), 3u);
}

}  // namespace
}  // namespace tess::test
