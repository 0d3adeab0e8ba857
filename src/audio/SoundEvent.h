#pragma once

namespace tess {

// What happened, as far as sound is concerned. Game code raises these; the sound table decides what
// plays. The numbers are stable: scene descriptions refer to them.
enum class SoundEvent : int {
    ButtonClick = 0,
    GameStart = 1,
    GameOver = 2,
    Score = 3,
    TimeLeft = 4,
    TrashUsed = 5,
    ItemAppeared = 6,
    ItemSelected = 7,
    ItemDropped = 8,
    ItemCollected = 9,
};

inline constexpr int SoundEventCount = 10;

}  // namespace tess
