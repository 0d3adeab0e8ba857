/*
 * Tests the dot action channels, which are used through static functions: each has its own on/off
 * state, a list of perform listeners and a list of listeners for the state itself. Most tests
 * register one or two listeners that write into a shared journal, then compare its text with what
 * should have been heard. Because the state is static, the fixture has to bring every channel back
 * to off and without listeners between tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DotsFixture.h"
#include "dots/CompleteSelectionAction.h"
#include "dots/DeselectedDotAction.h"
#include "dots/SelectedDotAction.h"
#include "dots/TryDeselectDotAction.h"
#include "dots/TrySelectDotAction.h"
#include "platform/core/Behaviour.h"

namespace tess::test {
namespace {

// Notes every dot and on/off state it hears, tagged, in a shared journal.
struct Listener {
    // Not owned. Listeners share one journal so that the order of calls between them shows, not
    // just their number.
    std::vector<std::string>* journal;
    std::string tag;

    void OnDot(const std::shared_ptr<Dot>& dot) {
        // Writes the dot's type, not its position: the fixture's dot gives "a dot 3". A null dot
        // is allowed and gives "a no dot".
        journal->push_back(tag + (dot ? " dot " + std::to_string(dot->type) : " no dot"));
    }
    void OnSelection(const Selection& s) { journal->push_back(tag + " chain " + std::to_string(s.size())); }
    void OnEnabled(bool on) { journal->push_back(tag + (on ? " on" : " off")); }
};

// A listener that is a scene behaviour.
class DotBehaviour : public Behaviour {
public:
    // Lives in the behaviour itself, so it can be read only until the object is destroyed.
    int heard = 0;
    void OnDot(const std::shared_ptr<Dot>&) { ++heard; }
};

// HandOver is a plain function with no state of its own, so the listener it adds is passed through
// this pointer, which must be set before the perform.
Listener* late = nullptr;
void HandOver(const std::shared_ptr<Dot>&) {
    TrySelectDotAction::RemovePerformListener(&HandOver);
    TrySelectDotAction::AddPerformListener(late, &Listener::OnDot);
}

class ActionTest : public DotsFixture {
protected:
    std::vector<std::string> journal;
    Listener a{&journal, "a"};
    Listener b{&journal, "b"};
    std::shared_ptr<Dot> dot = std::make_shared<Dot>(Dot{3, {1, 2}});
};

TEST_F(ActionTest, PerformReachesListenersOnlyWhileEnabled) {
    TrySelectDotAction::AddPerformListener(&a, &Listener::OnDot);
    TrySelectDotAction::AddPerformListener(&b, &Listener::OnDot);
    EXPECT_FALSE(TrySelectDotAction::IsEnabled());

    TrySelectDotAction::Perform(dot);  // dropped, not queued
    EXPECT_TRUE(journal.empty());

    TrySelectDotAction::Enable();
    TrySelectDotAction::Perform(dot);
    // Listeners are called in the order they were added. The single entry for each also shows that
    // the earlier perform was not delivered late.
    EXPECT_EQ(journal, (std::vector<std::string>{"a dot 3", "b dot 3"}));

    journal.clear();
    TrySelectDotAction::Disable();
    TrySelectDotAction::Perform(dot);
    EXPECT_TRUE(journal.empty());

    // Without a payload the listeners hear an empty one.
    TrySelectDotAction::SetEnabled(true);
    // Both listeners are still registered: switching a channel off keeps its list.
    TrySelectDotAction::Perform();
    CompleteSelectionAction::AddPerformListener(&a, &Listener::OnSelection);
    CompleteSelectionAction::Enable();
    CompleteSelectionAction::Perform();
    EXPECT_EQ(journal, (std::vector<std::string>{"a no dot", "b no dot", "a chain 0"}));
}

TEST_F(ActionTest, SwitchingRaisesOnlyOnAChange) {
    CompleteSelectionAction::AddIsEnabledListener(&a, &Listener::OnEnabled);
    CompleteSelectionAction::Disable();  // already off
    CompleteSelectionAction::Enable();
    CompleteSelectionAction::Enable();
    CompleteSelectionAction::SetEnabled(true);
    CompleteSelectionAction::SetEnabled(false);
    CompleteSelectionAction::Disable();
    // Six calls leave two notes: only the first Enable and SetEnabled(false) change the state.
    EXPECT_EQ(journal, (std::vector<std::string>{"a on", "a off"}));

    // The state is already switched when the listener hears of it.
    static bool seen = false;
    // The plus turns the lambda into a plain function pointer, which works only because it
    // captures nothing; seen is static for that reason.
    CompleteSelectionAction::AddIsEnabledListener(+[](bool) { seen = CompleteSelectionAction::IsEnabled(); });
    CompleteSelectionAction::Enable();
    EXPECT_TRUE(seen);
}

TEST_F(ActionTest, ActionsAreIndependent) {
    TrySelectDotAction::AddPerformListener(&a, &Listener::OnDot);
    TryDeselectDotAction::AddPerformListener(&b, &Listener::OnDot);
    SelectedDotAction::AddIsEnabledListener(&b, &Listener::OnEnabled);

    TrySelectDotAction::Enable();
    EXPECT_TRUE(TrySelectDotAction::IsEnabled());
    EXPECT_FALSE(TryDeselectDotAction::IsEnabled());
    EXPECT_FALSE(SelectedDotAction::IsEnabled());
    EXPECT_FALSE(DeselectedDotAction::IsEnabled());
    EXPECT_FALSE(CompleteSelectionAction::IsEnabled());

    TryDeselectDotAction::Enable();
    TrySelectDotAction::Perform(dot);
    EXPECT_EQ(journal, (std::vector<std::string>{"a dot 3"}));  // b listens to another channel
    // Listeners for the on/off state are kept apart, so b's registration there does not count as a
    // perform listener.
    EXPECT_EQ(SelectedDotAction::PerformListenerCount(), 0u);
}

TEST_F(ActionTest, RemovingFindsTheListenerByTargetAndMethod) {
    TrySelectDotAction::Enable();
    TrySelectDotAction::AddPerformListener(&a, &Listener::OnDot);
    TrySelectDotAction::AddPerformListener(&b, &Listener::OnDot);
    // The same method of another target stays, and so does another channel's registration.
    TryDeselectDotAction::AddPerformListener(&a, &Listener::OnDot);
    TrySelectDotAction::RemovePerformListener(&a, &Listener::OnDot);
    // Removing a listener that is not registered is harmless and must not take b off instead.
    TrySelectDotAction::RemovePerformListener(&a, &Listener::OnDot);  // nothing left to remove
    TrySelectDotAction::Perform(dot);
    EXPECT_EQ(journal, (std::vector<std::string>{"b dot 3"}));
    EXPECT_EQ(TryDeselectDotAction::PerformListenerCount(), 1u);

    journal.clear();
    TrySelectDotAction::AddIsEnabledListener(&b, &Listener::OnEnabled);
    TrySelectDotAction::RemoveListener(&b, &Listener::OnEnabled);
    // The channel has been on since the start, so this is a real change that b would have noted as
    // "b off" had it still been registered.
    TrySelectDotAction::Disable();
    EXPECT_TRUE(journal.empty());
}

TEST_F(ActionTest, ListenersMayChangeTheListWhileTheyAreCalled) {
    TrySelectDotAction::Enable();
    late = &b;
    // The first listener removes itself and adds b: b hears from the next perform on.
    TrySelectDotAction::AddPerformListener(&HandOver);
    TrySelectDotAction::AddPerformListener(&a, &Listener::OnDot);
    TrySelectDotAction::Perform(dot);
    // The removal during the call must not make the loop skip a, which moves up a place, and b,
    // added during the same call, is not yet heard.
    EXPECT_EQ(journal, (std::vector<std::string>{"a dot 3"}));
    TrySelectDotAction::Perform(dot);
    // The second perform adds "a dot 3" before "b dot 3", since b was appended behind a.
    EXPECT_EQ(journal, (std::vector<std::string>{"a dot 3", "a dot 3", "b dot 3"}));
}

TEST_F(ActionTest, ADestroyedBehaviourIsNoLongerCalled) {
    auto* listener = Spawn<DotBehaviour>("listener");
    TrySelectDotAction::Enable();
    TrySelectDotAction::AddPerformListener(listener, &DotBehaviour::OnDot);
    TrySelectDotAction::Perform(dot);
    EXPECT_EQ(listener->heard, 1);

    engine.Destroy(&listener->gameObject());
    // The object is gone after this frame, so listener must not be dereferenced below; the test
    // looks at the channel's count instead of heard.
    Step();
    TrySelectDotAction::Perform(dot);  // would reach freed memory if it were still listed
    EXPECT_EQ(TrySelectDotAction::PerformListenerCount(), 0u);
}

TEST_F(ActionTest, ResetSwitchesOffAndForgetsListeners) {
    TrySelectDotAction::AddPerformListener(&a, &Listener::OnDot);
    TrySelectDotAction::AddIsEnabledListener(&a, &Listener::OnEnabled);
    TrySelectDotAction::Enable();
    // Drops the "a on" that Enable has just written, so that anything found at the end was heard
    // after the reset.
    journal.clear();
    ActionChannels::ResetProcessState();
    EXPECT_FALSE(TrySelectDotAction::IsEnabled());
    // A real change from off to on, followed by a perform: a would note both if either of its
    // registrations had survived.
    TrySelectDotAction::Enable();
    TrySelectDotAction::Perform(dot);
    EXPECT_TRUE(journal.empty());
}

}  // namespace
}  // namespace tess::test
