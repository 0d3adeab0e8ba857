#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Object.h"
#include "platform/ui/Input.h"

namespace tess {

class EventSystem;
class ItemGroupView;
class ItemViewManager;

// When a match's pointer presses began and ended, and how long each tray piece waited before the press
// that picked it up, in frames: what a human hand and eye take time for. Fed after every frame with the
// raw input the frame applied, it takes that input through an input of its own (so its pointer changes
// are exactly those the event system dispatched, ids included) and looks at the tray's pieces.
class PointerTimings {
public:
    struct Press {
        int64_t down = 0;  // the frame of the press
        int64_t up = 0;    // the frame of its release
    };
    struct Reaction {
        int64_t spawn = 0;  // the frame the piece appeared in the tray
        int64_t press = 0;  // the frame of the press that started its first drag
    };

    PointerTimings();

    // A match begins in this frame with this tray (null: nothing to watch): what was noted of the one
    // before is dropped (the room is kept). Presses under way go on, but count only if they began now.
    void BeginMatch(int64_t frame, ItemViewManager* tray);
    // After a frame: the raw input events it applied (Input::FrameEvents) with the multi-touch setting
    // its dispatch had, and the event system that dispatched them.
    void AfterFrame(int64_t frame, const std::vector<InputEvent>& applied, bool multiTouch,
                    const EventSystem& events);

    // The primary pointer's presses begun in the match and released, in order of release.
    const std::vector<Press>& Presses() const { return presses_; }
    // One for every piece of the match that was dragged, in order of the first drag.
    const std::vector<Reaction>& Reactions() const { return reactions_; }

private:
    struct Watched {
        Handle<ItemGroupView> piece;
        int64_t spawn = 0;
    };
    void Change(int64_t frame, const PointerChange& change);
    void WatchTray(int64_t frame, const EventSystem& events);
    int64_t PressThatDragged(int64_t frame, const ItemGroupView& piece, const EventSystem& events) const;

    Input input_;
    std::vector<int64_t> pressedSince_;  // per pointer id: the frame its press began, or -1
    int64_t releasedNow_ = -1;           // when the last press released in this frame began, or -1
    int64_t matchBegin_ = 0;
    Handle<ItemViewManager> tray_;
    int lastPieceId_ = 0;           // the tray numbers its pieces 1, 2, 3 ... as they spawn
    std::vector<Watched> watched_;  // pieces in the tray not dragged yet
    std::vector<Press> presses_;
    std::vector<Reaction> reactions_;
};

}  // namespace tess
