#pragma once

namespace tess {

// The dot mechanic's channels as a whole.
class ActionChannels {
public:
    // Every action switched off and without listeners, as at process start.
    static void ResetProcessState();
};

}  // namespace tess
