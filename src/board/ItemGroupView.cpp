#include "board/ItemGroupView.h"

#include "platform/ui/CanvasGroup.h"

#include <algorithm>

#include "anim/Utils.h"
#include "audio/SoundManager.h"
#include "board/Board.h"
#include "board/ItemView.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Trace.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Input.h"
#include "platform/ui/RectTransform.h"

namespace tess {

namespace {

// Where the pointer meets the UI plane, 10 units in front of the main camera.
Vec3 PointerWorld(Vec2 screen) {
    if (Camera* camera = Camera::Main())
        return camera->ScreenToWorldPoint({screen.x, screen.y, Camera::UiDistance});
    const Vec2 world = Canvas::ReferenceToWorld(Input::Current().ScreenToReference(screen));
    return {world.x, world.y, 0};
}

}  // namespace

ItemGroupView::ItemGroupView() : initScale(Vec3::One() * 0.7f) {}

void ItemGroupView::Awake() {
    rectTransform = gameObject().GetComponent<RectTransform>();
    board = engine().FindObjectOfType<Board>();
}

Transform& ItemGroupView::Rect() const {
    return rectTransform ? rectTransform->transform() : transform();
}

void ItemGroupView::Init(int initialSpotIndex) {
    spotIndex = initialSpotIndex;
    if (templateItems_.empty()) templateItems_ = items;
    for (ItemView* tile : templateItems_)
        if (tile) tile->gameObject().SetActive(false);

    // A template that breaks its rules (no drawable shape, bad index, empty palette) makes no piece
    // rather than reading out of range.
    // The weighted draw, without building its list.
    const int draws = ItemGroupConfig::DrawCount(configs);
    if (draws <= 0 || templateItems_.empty() || !templateItems_.front() ||
        templateItems_.front()->colors.empty()) {
        Log::Error("piece template has no shape or no palette");
        items.clear();
        return;
    }
    const int r = Utils::GetRandomNumber(0, draws);
    configIndex = ItemGroupConfig::DrawAt(configs, std::clamp(r, 0, draws - 1));
    // `items` is narrowed in place: it held every tile, so it never grows here.
    items.clear();
    for (int k : configs[static_cast<size_t>(configIndex)].indexes) {
        if (k < 0 || k >= static_cast<int>(templateItems_.size()) ||
            !templateItems_[static_cast<size_t>(k)]) {
            Log::Error("piece shape " + std::to_string(configIndex) + " names tile " + std::to_string(k));
            continue;
        }
        items.push_back(templateItems_[static_cast<size_t>(k)]);
    }

    const int c = Utils::GetRandomNumber(0, static_cast<int>(templateItems_.front()->colors.size()));
    for (ItemView* tile : items) {
        tile->colorIndex = c;
        tile->gameObject().SetActive(true);  // its OnEnable takes the colour
        tile->transform().localScale = Vec3::Zero();
    }
    Rect().localScale = initScale;
    if (Trace::Enabled())  // built only when a trace is written
        Trace::Emit("spawn", {{"anchor", spotIndex}, {"shape", configIndex}, {"color", c}, {"piece", pieceId}});
}

void ItemGroupView::SetInitPosition(Vec3 pos) {
    initPos = pos;
    transform().localPosition = pos;
    for (ItemView* tile : items) StartCoroutine(Utils::ScaleTo(tile->transform(), Vec3::One(), 0.15f));
}

void ItemGroupView::OnBeginDrag(PointerEventData& eventData) {
    offsetUp = 0;
    isActive = true;
    pointerId_ = eventData.pointerId;
    dragOffset = Rect().Position() - PointerWorld(eventData.screenPosition);
    StartCoroutine(Utils::ScaleTo(Rect(), Vec3::One(), 0.2f));
    SoundManager::PlaySound(SoundEvent::ItemSelected);
    gameObject().SetAsLastSibling();  // draw above the other pieces
    // While carried the piece lets the pointer through, so a tall piece never hides the trash it is
    // dropped on.
    if (auto* group = gameObject().GetComponent<CanvasGroup>()) group->blocksRaycasts = false;
}

void ItemGroupView::Retire(Fate fate) {
    if (fate_ != Fate::InTray || fate == Fate::InTray) return;
    fate_ = fate;
    SetEnabled(false);  // no per-frame lift either: the piece stays where it was let go
    if (auto* group = gameObject().GetComponent<CanvasGroup>()) group->blocksRaycasts = false;
}

void ItemGroupView::OnDrag(PointerEventData& /*eventData*/) {
    UpdatePosition();
    if (board) board->HandleDragItem(this);
    previewedAt_ = transform().Position();
}

void ItemGroupView::OnEndDrag(PointerEventData& /*eventData*/) {
    isActive = false;
    if (auto* group = gameObject().GetComponent<CanvasGroup>()) group->blocksRaycasts = true;
    if (board) board->HandleDropItem(this);
}

void ItemGroupView::Update() {
    if (!isActive) return;
    // Lifts the piece clear of the finger, also while the pointer stands still.
    offsetUp = std::clamp(offsetUp + static_cast<float>(engine().DeltaTime()) * LiftSpeed, 0.0f, MaxLift);
    UpdatePosition();
    // The lift goes on after the pointer stops: the lit cells must follow, or a release would land
    // elsewhere than shown.
    if (board && transform().Position() != previewedAt_) {
        board->HandleDragItem(this);
        previewedAt_ = transform().Position();
    }
}

void ItemGroupView::UpdatePosition() {
    // The finger that drags this piece, which need not be the primary pointer.
    Vec2 screen = Input::Current().MousePosition();
    if (EventSystem* events = EventSystem::Current())
        if (const PointerEventData* pointer = events->Pointer(pointerId_)) screen = pointer->screenPosition;
    transform().SetPosition(PointerWorld(screen) + dragOffset + Vec3(0, offsetUp, 0));
}

Routine ItemGroupView::MoveToPlace() {
    StartCoroutine(Utils::ScaleTo(Rect(), initScale, 0.2f));
    co_await Utils::MoveToLocal(transform(), initPos, 0.1f);
}

Routine ItemGroupView::MoveToTrash(Vec3 position) {
    StartCoroutine(Utils::ScaleTo(Rect(), Vec3::Zero(), 0.1f));
    StartCoroutine(Utils::MoveTo(transform(), position, 0.1f));
    co_await WaitForSeconds(0.2);
    gameObject().SetActive(false);
    engine().Destroy(&gameObject());  // gone for good; freed at the end of the frame
}

Routine ItemGroupView::OnShuffleUsed() {
    StartCoroutine(Utils::ScaleTo(Rect(), Vec3::Zero(), 0.1f));
    co_await WaitForSeconds(0.1);
    gameObject().SetActive(false);
    engine().Destroy(&gameObject());  // gone for good; freed at the end of the frame
}

}  // namespace tess
