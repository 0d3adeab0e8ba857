#include "app/PointerTimings.h"

#include <utility>

#include "board/ItemGroupView.h"
#include "board/ItemViewManager.h"
#include "platform/core/GameObject.h"
#include "platform/ui/EventSystem.h"

namespace tess {

PointerTimings::PointerTimings() {
    // Enough for a long match: a replay's frames add to these without a heap call.
    pressedSince_.assign(4, -1);
    watched_.reserve(16);
    presses_.reserve(2048);
    reactions_.reserve(1024);
}

void PointerTimings::BeginMatch(int64_t frame, ItemViewManager* tray) {
    matchBegin_ = frame;
    tray_ = Handle<ItemViewManager>(tray);
    lastPieceId_ = 0;
    watched_.clear();
    presses_.clear();
    reactions_.clear();
}

void PointerTimings::AfterFrame(int64_t frame, const std::vector<InputEvent>& applied, bool multiTouch,
                                const EventSystem& events) {
    releasedNow_ = -1;
    if (!applied.empty()) {
        for (const InputEvent& e : applied) input_.Push(e);
        input_.multiTouchEnabled = multiTouch;
        input_.BeginFrame();
        while (auto change = input_.ApplyNext()) Change(frame, *change);
    }
    if (tray_) WatchTray(frame, events);
}

void PointerTimings::Change(int64_t frame, const PointerChange& change) {
    if (change.pointer < 0) return;
    const auto id = static_cast<size_t>(change.pointer);
    if (id >= pressedSince_.size()) pressedSince_.resize(id + 1, -1);
    // As the event system takes them: a press only when not pressed, a release only when pressed.
    if (change.action == InputAction::Down && pressedSince_[id] < 0) {
        pressedSince_[id] = frame;
    } else if (change.action == InputAction::Up && pressedSince_[id] >= 0) {
        const int64_t down = pressedSince_[id];
        pressedSince_[id] = -1;
        releasedNow_ = down;
        if (id == 0 && down >= matchBegin_) presses_.push_back({down, frame});
    }
}

void PointerTimings::WatchTray(int64_t frame, const EventSystem& events) {
    // Pieces join the tray in the frame they spawn, with ever higher numbers.
    for (ItemGroupView* piece : tray_->items)
        if (piece && piece->pieceId > lastPieceId_) {
            lastPieceId_ = piece->pieceId;
            watched_.push_back({Handle<ItemGroupView>(piece), frame});
        }
    // A piece is picked up once its drag has begun, or, when the drag also ended within the frame, once
    // it went to the board or the trash (only a drag takes it there).
    size_t kept = 0;
    for (Watched& w : watched_) {
        ItemGroupView* piece = w.piece.Get();
        if (!piece || piece->GetFate() == ItemGroupView::Fate::ShuffledAway) continue;
        if (piece->IsActive() || !piece->InTray()) {
            reactions_.push_back({w.spawn, PressThatDragged(frame, *piece, events)});
            continue;
        }
        if (&watched_[kept] != &w) watched_[kept] = std::move(w);
        ++kept;
    }
    watched_.resize(kept);
}

int64_t PointerTimings::PressThatDragged(int64_t frame, const ItemGroupView& piece,
                                         const EventSystem& events) const {
    for (size_t id = 0; id < pressedSince_.size(); ++id) {
        if (pressedSince_[id] < 0) continue;
        const PointerEventData* pointer = events.Pointer(static_cast<int>(id));
        if (pointer && pointer->dragging && pointer->pointerDrag == &piece.gameObject())
            return pressedSince_[id];
    }
    // Dragged and let go within the frame: the press released in it.
    if (releasedNow_ >= 0) return releasedNow_;
    return pressedSince_[0] >= 0 ? pressedSince_[0] : frame;
}

}  // namespace tess
