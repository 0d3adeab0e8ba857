#pragma once

#include "dots/BoolEvent.h"

namespace tess {

// A process-wide channel of the dot mechanic. A sender performs the action with a payload and every
// perform listener receives it, but only while the action is switched on; a perform while it is off is
// dropped, not queued. Each concrete action derives from this with itself as T, which gives it its own
// state, created at its first use and switched off until something enables it.
template <class T, class TEvent, class TEventArg>
class Action {
public:
    using Param = typename TEvent::Param;

    static bool IsEnabled() { return State().isEnabled; }
    static void SetEnabled(bool value) {
        if (value)
            Enable();
        else
            Disable();
    }
    static void Enable() {
        if (State().isEnabled) return;
        State().isEnabled = true;
        State().onIsEnabledChange.Invoke(true);
    }
    static void Disable() {
        if (!State().isEnabled) return;
        State().isEnabled = false;
        State().onIsEnabledChange.Invoke(false);
    }

    static void Perform() { Perform(TEventArg{}); }
    static void Perform(Param arg) {
        if (State().isEnabled) State().onPerform.Invoke(arg);
    }

    template <class O, class M>
    static void AddIsEnabledListener(O* target, void (M::*method)(bool)) {
        State().onIsEnabledChange.Subscribe(target, method);
    }
    static void AddIsEnabledListener(void (*function)(bool)) {
        State().onIsEnabledChange.Subscribe(function);
    }
    template <class O, class M>
    static void RemoveListener(O* target, void (M::*method)(bool)) {
        State().onIsEnabledChange.Unsubscribe(target, method);
    }
    static void RemoveListener(void (*function)(bool)) { State().onIsEnabledChange.Unsubscribe(function); }

    template <class O, class M>
    static void AddPerformListener(O* target, void (M::*method)(Param)) {
        State().onPerform.Subscribe(target, method);
    }
    static void AddPerformListener(void (*function)(Param)) { State().onPerform.Subscribe(function); }
    template <class O, class M>
    static void RemovePerformListener(O* target, void (M::*method)(Param)) {
        State().onPerform.Unsubscribe(target, method);
    }
    static void RemovePerformListener(void (*function)(Param)) { State().onPerform.Unsubscribe(function); }

    static size_t PerformListenerCount() { return State().onPerform.Count(); }
    static size_t IsEnabledListenerCount() { return State().onIsEnabledChange.Count(); }

    // Back to the state of first use: switched off, no listeners. Raises nothing.
    static void ResetProcessState() {
        State().isEnabled = false;
        State().onIsEnabledChange.Clear();
        State().onPerform.Clear();
    }

protected:
    Action() = default;

private:
    struct Channel {
        BoolEvent onIsEnabledChange;
        TEvent onPerform;
        bool isEnabled = false;
    };
    static Channel& State() {
        static Channel channel;
        return channel;
    }
};

}  // namespace tess
