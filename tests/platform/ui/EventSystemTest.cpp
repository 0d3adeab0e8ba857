/*
 * Feeds pointer and touch input to the event system over small interfaces and checks which object
 * a raycast hits and which handlers are called, in what order. Some tests ask for hits directly;
 * others queue input, let Step process it and compare the journal, to which recorder components
 * append a line such as "a down" for a call. Events queued before one Step are handled in the
 * order they were queued. TakeJournal also empties the journal, so the next comparison sees just
 * what happened since.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "EventTestKit.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneRegistry.h"
#include "platform/ui/CanvasGroup.h"

namespace tess::test::events {
namespace {

using Journal = std::vector<std::string>;

// Gives a miss a name as well, so a failed expectation prints two readable names instead of
// addresses.
std::string NameOf(const GameObject* o) {
    return o ? o->name : "<none>";
}

class RaycastTest : public UiFixture {};

TEST_F(RaycastTest, TopmostInDrawingOrderWins) {
    // Siblings: the later one draws on top.
    AddQuad("early", {100, 500}, {100, 100});
    // Covers the same area as the quad before it, so drawing order alone decides.
    AddQuad("late", {100, 500}, {100, 100});
    // A child draws over its parent; a later sibling that is no raycast target does not count.
    QuadGraphic* panel = AddQuad("panel", {300, 500}, {100, 100});
    // Placed from the panel's lower left corner: the panel spans 250 to 350 across, so the icon's
    // centre is at 300 and it spans 280 to 320. A point at 330 therefore misses it and hits the
    // panel.
    AddQuad("icon", {50, 50}, {40, 40}, &panel->gameObject());
    AddQuad("label", {300, 500}, {100, 100})->raycastTarget = false;
    // Canvases: sortingOrder first, whatever the creation order.
    AddQuad("base", {500, 500}, {100, 100});
    // The canvas with the higher order is created first, so going by creation order would give the
    // wrong answer.
    Canvas* front = Canvas::Create(engine, "front", 2);
    Canvas* back = Canvas::Create(engine, "back", 1);
    AddQuad("frontQuad", {500, 500}, {100, 100}, &front->gameObject());
    AddQuad("backQuad", {500, 500}, {100, 100}, &back->gameObject());
    // Same sortingOrder: roots kept across scene loads draw after the scene's own.
    Canvas* persistent = Canvas::Create(engine, "persistent");
    // Created before sceneLate with the same order; only being kept across scenes puts it on top.
    engine.DontDestroyOnLoad(&persistent->gameObject());
    AddQuad("overlayQuad", {700, 500}, {100, 100}, &persistent->gameObject());
    Canvas* sceneLate = Canvas::Create(engine, "sceneLate");
    AddQuad("sceneQuad", {700, 500}, {100, 100}, &sceneLate->gameObject());

    EXPECT_EQ(NameOf(events.Raycast({100, 500})), "late");
    EXPECT_EQ(NameOf(events.Raycast({300, 500})), "icon");
    EXPECT_EQ(NameOf(events.Raycast({330, 530})), "panel");  // outside the icon, inside the panel
    EXPECT_EQ(NameOf(events.Raycast({500, 500})), "frontQuad");
    EXPECT_EQ(NameOf(events.Raycast({700, 500})), "overlayQuad");
    EXPECT_EQ(NameOf(events.Raycast({900, 900})), "<none>");

    std::vector<std::string> all;
    // Lists the hits from the topmost down and across canvases, so its first entry is what Raycast
    // returns for that point.
    for (GameObject* o : events.RaycastAll({500, 500})) all.push_back(o->name);
    EXPECT_EQ(all, (std::vector<std::string>{"frontQuad", "backQuad", "base"}));
}

TEST_F(RaycastTest, OverlaysAndGroupsSwallowThePointer) {
    GameObject* target = &AddQuad("target", {540, 960}, {200, 200})->gameObject();
    // A full-screen overlay image drawn above everything.
    GameObject* overlayObject = engine.CreateObject("overlay", CanvasObject());
    // Covers the whole canvas, which is why the point (10, 10) hits the overlay although the
    // target is nowhere near it.
    overlayObject->AddComponent<RectTransform>()->FillParent();
    auto* overlay = overlayObject->AddComponent<QuadGraphic>();

    EXPECT_EQ(NameOf(events.Raycast({540, 960})), "overlay");
    EXPECT_EQ(NameOf(events.Raycast({10, 10})), "overlay");
    // Three ways to take the overlay out of the raycast follow: the graphic, its flag, the whole
    // object. Each is undone before the next, so that each is tested alone.
    overlay->SetEnabled(false);
    EXPECT_EQ(events.Raycast({540, 960}), target);
    overlay->SetEnabled(true);
    overlay->raycastTarget = false;
    EXPECT_EQ(events.Raycast({540, 960}), target);
    overlay->raycastTarget = true;
    overlayObject->SetActive(false);
    EXPECT_EQ(events.Raycast({540, 960}), target);
    overlayObject->SetActive(true);

    // The overlay lives under a group fader (as the persistent fader does).
    auto* group = overlayObject->AddComponent<CanvasGroup>();
    group->interactable = false;  // not interactable still blocks
    EXPECT_EQ(NameOf(events.Raycast({540, 960})), "overlay");
    // Lets the pointer through the object that carries the group and, as the next cases show,
    // through what hangs below it.
    group->blocksRaycasts = false;
    EXPECT_EQ(events.Raycast({540, 960}), target);

    // A group further down may ignore the ones above it.
    GameObject* inner = &AddQuad("inner", {540, 960}, {50, 50}, overlayObject)->gameObject();
    // A new group blocks by default, yet the parent's refusal still wins until this group ignores
    // the ones above it.
    auto* innerGroup = inner->AddComponent<CanvasGroup>();
    EXPECT_EQ(events.Raycast({540, 960}), target);
    innerGroup->ignoreParentGroups = true;
    EXPECT_EQ(events.Raycast({540, 960}), inner);
    EXPECT_EQ(CanvasGroup::BlocksRaycasts(*inner), true);

    // ...also from further down, below objects without a group of their own, and placed through them.
    GameObject* holder = &AddQuad("holder", {200, 300}, {100, 100}, overlayObject)->gameObject();
    holder->transform.localScale = {2, 2, 1};
    GameObject* middle = &AddQuad("middle", {50, 50}, {100, 100}, holder)->gameObject();
    // Holder, middle and deep share one centre at (200, 300), since (50, 50) is the middle of a
    // parent 100 wide. The holder's scale of 2 makes the 20 wide quad span 180 to 220: an offset
    // of 18 hits, one of 22 misses.
    GameObject* deep = &AddQuad("deep", {50, 50}, {20, 20}, middle)->gameObject();
    auto* deepGroup = deep->AddComponent<CanvasGroup>();
    // All three quads hang under the group that lets the pointer through, and the target starts at
    // 440 across, so nothing is left to hit.
    EXPECT_EQ(NameOf(events.Raycast({200, 300})), "<none>");
    deepGroup->ignoreParentGroups = true;
    EXPECT_EQ(NameOf(events.Raycast({200, 300})), "deep");
    EXPECT_EQ(NameOf(events.Raycast({200 + 2 * 9, 300})), "deep");
    EXPECT_EQ(NameOf(events.Raycast({200 + 2 * 11, 300})), "<none>");  // the scale of the holder counts
    deepGroup->blocksRaycasts = false;  // taking the pointer back needs a group that blocks
    EXPECT_EQ(NameOf(events.Raycast({200, 300})), "<none>");
    // The group would take the pointer again after the next line, but an inactive object must not
    // be hit whatever its group says.
    deep->SetActive(false);
    deepGroup->blocksRaycasts = true;
    EXPECT_EQ(NameOf(events.Raycast({200, 300})), "<none>");
    holder->SetActive(false);

    // A swallowed press reaches nothing below.
    Record(target, "target");
    // Puts the overlay's side back in charge of the pointer. The target is not among the parents
    // of what is hit, so handing the press upwards never gets to it.
    innerGroup->ignoreParentGroups = false;
    group->blocksRaycasts = true;
    Tap({540, 960}, {540, 960});
    EXPECT_TRUE(journal.empty());
    group->blocksRaycasts = false;
    Tap({540, 960}, {540, 960});
    EXPECT_EQ(journal, (Journal{"target enter", "target down", "target up", "target click"}));
}

TEST_F(RaycastTest, HitsFollowRotationScaleAndPivot) {
    // One placement of the rectangle and one point to try, given from its pivot. In the eighth
    // turn cases, (68, 68) lies about 96 along the long axis, inside the half width of 100. Turned
    // back, (100, 0) becomes about (71, -71), beyond the half height of 50, and misses.
    struct Case {
        const char* name;
        Vec3 euler;
        Vec3 scale;
        float parentScale;
        Vec2 pivot;
        Vec2 offset;  // from the rectangle's position, reference pixels
        bool hit;
    };
    // The rectangle is 200 x 100.
    const Case cases[] = {
        {"plain inside", {}, {1, 1, 1}, 1, {0.5f, 0.5f}, {95, 45}, true},
        {"plain outside", {}, {1, 1, 1}, 1, {0.5f, 0.5f}, {0, 55}, false},
        {"quarter turn: tall now", {0, 0, 90}, {1, 1, 1}, 1, {0.5f, 0.5f}, {0, 90}, true},
        {"quarter turn: narrow now", {0, 0, 90}, {1, 1, 1}, 1, {0.5f, 0.5f}, {60, 0}, false},
        {"eighth turn along the diagonal", {0, 0, 45}, {1, 1, 1}, 1, {0.5f, 0.5f}, {68, 68}, true},
        {"eighth turn off the corner", {0, 0, 45}, {1, 1, 1}, 1, {0.5f, 0.5f}, {100, 0}, false},
        {"half width", {}, {0.5f, 1, 1}, 1, {0.5f, 0.5f}, {60, 0}, false},
        {"half width inside", {}, {0.5f, 1, 1}, 1, {0.5f, 0.5f}, {45, 0}, true},
        {"mirrored", {}, {-1, 1, 1}, 1, {0.5f, 0.5f}, {90, 40}, true},
        {"collapsed to nothing", {}, {0, 0, 1}, 1, {0.5f, 0.5f}, {0, 0}, false},
        {"parent doubles it", {}, {1, 1, 1}, 2, {0.5f, 0.5f}, {190, 90}, true},
        {"parent doubles it, still bounded", {}, {1, 1, 1}, 2, {0.5f, 0.5f}, {210, 0}, false},
        {"tilted away: foreshortened", {80, 0, 0}, {1, 1, 1}, 1, {0.5f, 0.5f}, {0, 20}, false},
        {"tilted away: centre line", {80, 0, 0}, {1, 1, 1}, 1, {0.5f, 0.5f}, {0, 5}, true},
        {"edge-on", {90, 0, 0}, {1, 1, 1}, 1, {0.5f, 0.5f}, {0, 0}, false},
        {"pivot at lower left", {}, {1, 1, 1}, 1, {0, 0}, {150, 80}, true},
        {"pivot at lower left, behind it", {}, {1, 1, 1}, 1, {0, 0}, {-10, 10}, false},
    };
    const Vec2 at{540, 960};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* holder = engine.CreateObject("holder", CanvasObject());
        holder->AddComponent<RectTransform>()->Place({0, 0}, {0, 0}, at);
        // A parent scale of 2 makes the half size 200 by 100, so (190, 90) hits and (210, 0)
        // misses.
        holder->transform.localScale = {c.parentScale, c.parentScale, 1};
        GameObject* go = engine.CreateObject("rect", holder);
        // The pivot sits on the holder's position. With a pivot of (0, 0) the rectangle reaches
        // from there 200 to the right and 100 up, so (150, 80) is inside and (-10, 10) is not.
        go->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {200, 100}, {0, 0}, c.pivot);
        go->AddComponent<QuadGraphic>();
        // A tilt of 80 degrees about the x axis leaves a half height of 50 * cos 80, about 8.7: an
        // offset of 5 hits and 20 misses. At 90 degrees no height is left, and even the centre
        // misses.
        go->transform.localRotation = Quat::Euler(c.euler);
        // A negative scale mirrors the rectangle but keeps its area, so it can still be hit. A
        // scale of zero leaves no area and must give a miss, not a division by zero.
        go->transform.localScale = c.scale;
        // Compared with the rectangle itself, so a miss may return null or some other object.
        EXPECT_EQ(events.Raycast(at + c.offset) == go, c.hit);
        // Takes this rectangle out of the raycasts of the cases that follow.
        holder->SetActive(false);
    }
}

TEST_F(RaycastTest, AgreesWithWorldCornersOfStretchedNestedRects) {
    GameObject* panel = engine.CreateObject("panel", CanvasObject());
    panel->AddComponent<RectTransform>()->Place({0, 0}, {400, 300}, {500, 700});
    panel->transform.localRotation = Quat::Euler({0, 0, 30});
    // Uneven scale on top of a rotation, both on the parent: the hit test has to undo them in the
    // right order to agree with the corners.
    panel->transform.localScale = {1.5f, 0.8f, 1};
    GameObject* inner = engine.CreateObject("inner", panel);
    auto* rect = inner->AddComponent<RectTransform>();
    rect->FillParent(20);
    rect->pivot = {0.2f, 0.7f};
    inner->AddComponent<QuadGraphic>();

    auto corners = rect->GetWorldCorners();
    // Corners 0 and 2 lie opposite each other, so their mean is the centre whatever the rotation
    // or pivot.
    Vec2 centre = (corners[0].XY() + corners[2].XY()) * 0.5f;
    for (const Vec3& corner : corners) {
        Vec2 inside = Canvas::WorldToReference(Vec2::Lerp(corner.XY(), centre, 0.02f));
        // A negative fraction steps past the corner, away from the centre, by as much as the line
        // above steps inwards. This needs a Lerp that does not clamp; otherwise the point would be
        // the corner itself.
        Vec2 outside = Canvas::WorldToReference(Vec2::Lerp(corner.XY(), centre, -0.02f));
        EXPECT_EQ(events.Raycast(inside), inner);
        // The panel has no graphic of its own, so missing the inner rectangle means hitting
        // nothing.
        EXPECT_EQ(events.Raycast(outside), nullptr);
    }
}

// Rect, group and graphic lookups come from what each object noted as its components were attached.
class AsksOnTeardown : public Component {
public:
    // Must be set before the component is destroyed, and what it points to must outlive the
    // component: the destructor writes through it unchecked.
    bool* sawGraphic = nullptr;
    ~AsksOnTeardown() override { *sawGraphic = gameObject().GetComponent<Graphic>() != nullptr; }
};

TEST_F(RaycastTest, KindLookupsFindTheFirstAttachedAndNothingAlreadyFreed) {
    GameObject* go = engine.CreateObject("stack", CanvasObject());
    auto* probe = go->AddComponent<AsksOnTeardown>();
    // Starts as true, so the test also fails if the destructor never runs.
    bool sawGraphic = true;
    probe->sawGraphic = &sawGraphic;
    auto* firstRect = go->AddComponent<RectTransform>();
    auto* firstGraphic = go->AddComponent<QuadGraphic>();
    go->AddComponent<RectTransform>();
    go->AddComponent<QuadGraphic>();
    EXPECT_EQ(go->GetComponent<RectTransform>(), firstRect);
    // Asked for by the base type and found through the derived quad; the second quad must not
    // replace the first.
    EXPECT_EQ(go->GetComponent<Graphic>(), firstGraphic);
    EXPECT_EQ(go->GetComponent<CanvasGroup>(), nullptr);
    auto* group = go->AddComponent<CanvasGroup>();
    go->AddComponent<CanvasGroup>();
    EXPECT_EQ(go->GetComponent<CanvasGroup>(), group);
    // Lookups return just the first graphic, but the count includes both.
    EXPECT_EQ(go->OwnRaycastTargets(), 2);
    firstGraphic->raycastTarget = false;
    EXPECT_EQ(go->OwnRaycastTargets(), 1);
    // Components go last first: the probe, attached first, goes last and finds no graphic left.
    engine.Destroy(go);
    // Destroy only marks the object; its components are freed during the step.
    Step();
    EXPECT_FALSE(sawGraphic);
}

// A group fader added mid-drag over a drop target lets the drop through to what lies below.
TEST_F(RaycastTest, AGroupAddedMidDragLetsTheDropThrough) {
    GameObject* source = &AddQuad("source", {200, 200}, {100, 100})->gameObject();
    Record<DragRecorder>(source, "source");
    GameObject* below = &AddQuad("below", {700, 700}, {300, 300})->gameObject();
    Record<DropRecorder>(below, "below");
    // Created after the quad below it and just as large, so it takes the pointer until its group
    // is added.
    GameObject* cover = &AddQuad("cover", {700, 700}, {300, 300})->gameObject();
    Record<DropRecorder>(cover, "cover");
    Down({200, 200});
    Step();
    Move({700, 700});
    Step();
    EXPECT_EQ(events.Raycast({700, 700}), cover);
    // Added after the last move and before the release. The drop target therefore has to be looked
    // up at the release; one remembered from the move would still be the cover.
    cover->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    Up({700, 700});
    Step();
    EXPECT_EQ(journal, (Journal{"source beginDrag", "source drag", "below drop", "source endDrag"}));
}

// Two quads side by side in a full-size panel, all three recording. The panel has a rect but no
// graphic, so it is never hit itself and hears only what reaches it through a or b.
class PointerDispatchTest : public UiFixture {
protected:
    GameObject* panel = nullptr;
    GameObject* a = nullptr;
    GameObject* b = nullptr;

    void SetUp() override {
        panel = engine.CreateObject("panel", CanvasObject());
        panel->AddComponent<RectTransform>()->FillParent();
        a = &AddQuad("a", {300, 300}, {100, 100}, panel)->gameObject();
        b = &AddQuad("b", {500, 300}, {100, 100}, panel)->gameObject();
        Record(panel, "panel");
        Record(a, "a");
        Record(b, "b");
    }
};

TEST_F(PointerDispatchTest, EnterDownUpClickExitInOrder) {
    Move({300, 300});
    Step();
    // Enter goes to the object hit and then to each parent, the innermost first.
    EXPECT_EQ(TakeJournal(), (Journal{"a enter", "panel enter"}));
    Down({300, 300});
    Step();
    // Unlike enter, a press stops at the first object that handles it: the panel records presses
    // too but gets none here.
    EXPECT_EQ(TakeJournal(), (Journal{"a down"}));
    Up({302, 301});  // a small slip is still a click
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"a up", "a click"}));
    // Moving between siblings keeps the shared parent entered.
    Move({500, 300});
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"a exit", "b enter"}));
    Move({900, 900});
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"b exit", "panel exit"}));
    // Nothing moves: nothing is sent.
    Step(3);
    EXPECT_TRUE(journal.empty());
}

TEST_F(PointerDispatchTest, PressAndReleaseQueuedForOneFrameStillClick) {
    Down({500, 300});
    Up({500, 300});
    Step();
    // No move came first, so the press itself has to bring the pointer over b before down is sent.
    EXPECT_EQ(TakeJournal(), (Journal{"b enter", "panel enter", "b down", "b up", "b click"}));
    EXPECT_EQ(events.Pointer()->clickCount, 1);
    Down({500, 300});
    Up({500, 300});
    Step();
    EXPECT_EQ(events.Pointer()->clickCount, 2);  // double click within the interval
}

TEST_F(PointerDispatchTest, ReleaseElsewhereSendsUpToThePressedObjectButNoClick) {
    Down({300, 300});
    Step();
    TakeJournal();
    Up({500, 300});
    Step();
    // The pointer's new place is settled first, then the release is sent. It goes to the object
    // that was pressed, and b, now under the pointer, hears no up.
    EXPECT_EQ(TakeJournal(), (Journal{"a exit", "b enter", "a up"}));
}

TEST_F(PointerDispatchTest, HoverFollowsTheInterfaceUnderAStillPointer) {
    Move({300, 300});
    Step();
    TakeJournal();
    a->SetActive(false);
    Step(EventSystem::HoverRefreshFrames);  // a resting pointer is looked at again within a few frames
    // The panel leaves as well: with a hidden, nothing under the pointer leads to it, although its
    // rect still covers the point.
    EXPECT_EQ(TakeJournal(), (Journal{"panel exit"}));  // a hidden object hears nothing, not even its exit
    a->SetActive(true);
    Step(EventSystem::HoverRefreshFrames);
    EXPECT_EQ(TakeJournal(), (Journal{"a enter", "panel enter"}));
}

TEST_F(PointerDispatchTest, SwitchedOffBehavioursHearNothingAndHandOnToTheirParents) {
    // Only the recorder is off; the quad of a is still hit, so the search for a handler starts
    // there and goes on to the panel.
    a->GetComponent<PressRecorder>()->SetEnabled(false);
    Move({300, 300});
    Down({300, 300});
    Up({300, 300});
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"panel enter", "panel down", "panel up", "panel click"}));

    // A handler switching off another receiver of the same notification keeps it from being called.
    a->GetComponent<PressRecorder>()->SetEnabled(true);
    // Leaves both objects, so that the later move back sends enter again.
    Move({900, 900});
    Step();
    TakeJournal();
    auto* second = Record(a, "a2");
    // The recorder found here is the first one attached, so it is called before the second and can
    // still switch it off. The missing "a2 enter" below shows that receivers are checked just
    // before their call, not only when the list is made.
    a->GetComponent<PressRecorder>()->onEnter = [second](PointerEventData&) { second->SetEnabled(false); };
    Move({300, 300});
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"a enter", "panel enter"}));
}

TEST_F(PointerDispatchTest, HandlerDestroyingItsObjectMidDispatchIsSafe) {
    auto* recorder = a->GetComponent<PressRecorder>();
    Record(a, "a2");  // a second receiver on the same object
    recorder->onDown = [this](PointerEventData&) { engine.Destroy(a); };
    Down({300, 300});
    Up({300, 300});
    Step();
    // Marked for destruction inside the first down handler: nothing more reaches the object, and the
    // release already finds the pointer over nothing.
    EXPECT_EQ(TakeJournal(), (Journal{"a enter", "a2 enter", "panel enter", "a down", "panel exit"}));
    Move({500, 300});
    Step(2);
    // The panel had been exited when its child was destroyed under the pointer, so it is entered
    // anew together with b.
    EXPECT_EQ(TakeJournal(), (Journal{"b enter", "panel enter"}));
}

TEST_F(PointerDispatchTest, HandlerLoadingASceneMidDispatchIsSafe) {
    GameObject* fresh = nullptr;
    // The builder runs later, inside the click, and refers to locals of this test, so the scene
    // must be loaded before the test returns.
    engine.Scenes().Register(0, "Next", [&](Engine& e) {
        Canvas* c = Canvas::Create(e, "NextCanvas");
        GameObject* go = e.CreateObject("fresh", &c->gameObject());
        // Lies under the point where the pointer rests after the click, so it can be entered
        // without a move.
        go->AddComponent<RectTransform>()->Place({0, 0}, {100, 100}, {300, 300});
        go->AddComponent<QuadGraphic>();
        auto* r = go->AddComponent<PressRecorder>();
        r->journal = &journal;
        r->tag = "fresh";
        fresh = go;
    });
    // Replaces the scene while the event system is still calling a handler on one of its objects,
    // so the dispatch must not touch that object again afterwards.
    a->GetComponent<PressRecorder>()->onClick = [this](PointerEventData&) { engine.LoadSceneNow(0); };
    Down({300, 300});
    Up({300, 300});
    Step();
    // There is no exit for a or the panel: they are gone with their scene.
    EXPECT_EQ(TakeJournal(), (Journal{"a enter", "panel enter", "a down", "a up", "a click"}));
    // Set by the scene's builder, so this proves that the load really ran from inside the click.
    ASSERT_NE(fresh, nullptr);
    Step(EventSystem::HoverRefreshFrames);  // the still pointer now rests on the new scene's object
    EXPECT_EQ(TakeJournal(), (Journal{"fresh enter"}));
    Down({300, 300});
    Up({300, 300});
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"fresh down", "fresh up", "fresh click"}));
}

// A graphic that takes the pointer itself, as a drawn piece or a tile may.
class HandlingQuad : public QuadGraphic,
                     public IPointerDownHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
public:
    // Must be set before any input arrives, as the handlers write to it unchecked. The entries
    // carry no tag.
    std::vector<std::string>* journal = nullptr;

    void OnPointerDown(PointerEventData&) override { journal->push_back("down"); }
    void OnPointerClick(PointerEventData&) override { journal->push_back("click"); }
    void OnBeginDrag(PointerEventData&) override { journal->push_back("beginDrag"); }
    void OnDrag(PointerEventData&) override { journal->push_back("drag"); }
    void OnEndDrag(PointerEventData&) override { journal->push_back("endDrag"); }
};

TEST_F(PointerDispatchTest, AGraphicTakingThePointerHearsItsOwnPressesAndDrags) {
    GameObject* go = engine.CreateObject("drawnPiece", CanvasObject());
    go->AddComponent<RectTransform>()->Place({0, 0}, {100, 100}, {800, 800}, {0.5f, 0.5f});
    auto* quad = go->AddComponent<HandlingQuad>();
    quad->journal = &journal;
    Down({800, 800});
    Up({800, 800});
    Step();
    // The quad does not handle the release, so none is recorded; the click comes all the same.
    EXPECT_EQ(TakeJournal(), (Journal{"down", "click"}));
    Down({800, 800});
    Step();
    Move({900, 800});
    Step();
    Up({900, 800});
    Step();
    // The pointer moved 100 from the press, so it is a drag and no click follows. The release is
    // at the last position and adds no further drag.
    EXPECT_EQ(TakeJournal(), (Journal{"down", "beginDrag", "drag", "endDrag"}));
    // Switched off, it hands the press on like any other behaviour.
    quad->SetEnabled(false);
    Down({800, 800});
    Up({800, 800});
    Step();
    // None of the quad's parents records anything, so handing the press on leaves the journal
    // empty.
    EXPECT_TRUE(journal.empty());
}

// A piece to drag and a drop target to its right: the piece spans 200 to 400 across, the trash 700
// to 900. Both recorders of the piece use the same tag, so their entries mix in the order of the
// calls.
class DragTest : public UiFixture {
protected:
    GameObject* piece = nullptr;
    GameObject* trash = nullptr;
    PressRecorder* press = nullptr;
    DragRecorder* drag = nullptr;
    DropRecorder* drop = nullptr;

    void SetUp() override {
        piece = &AddQuad("piece", {300, 300}, {200, 200})->gameObject();
        trash = &AddQuad("trash", {800, 300}, {200, 200})->gameObject();
        press = Record(piece, "piece");
        press->SetEnabled(false);  // most cases follow only the drag side
        drag = Record<DragRecorder>(piece, "piece");
        drop = Record<DropRecorder>(trash, "trash");
    }
};

TEST_F(DragTest, DragBeginsOnceThePressHasMovedTheThreshold) {
    Down({300, 300});
    Step();
    // 9 from the press, one short of the threshold.
    Move({309, 300});
    Step();
    EXPECT_TRUE(journal.empty());
    Move({300, 310});  // exactly 10 from the press
    Step();
    // The move that crosses the threshold both begins the drag and counts as its first step.
    EXPECT_EQ(TakeJournal(), (Journal{"piece beginDrag", "piece drag"}));
    EXPECT_TRUE(events.Pointer()->dragging);
    Move({320, 330});
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"piece drag"}));
    EXPECT_EQ(drag->dragPositions.back(), (Vec2{320, 330}));
}

TEST_F(DragTest, ThresholdIsConfigurableAndAShortSlipStillClicks) {
    press->SetEnabled(true);
    events.dragThreshold = 30;
    Down({300, 300});
    Step();
    Move({320, 300});
    Step();
    Up({320, 300});
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"piece enter", "piece down", "piece up", "piece click"}));
    Down({300, 300});
    Step();
    // No move comes before it: the release itself carries the pointer 40 away, past the threshold
    // of 30, and so begins the drag before ending it. The pointer is still over the piece at 340,
    // so it is the drag that rules out the click.
    Up({340, 300});
    Step();
    EXPECT_EQ(TakeJournal(),
              (Journal{"piece down", "piece beginDrag", "piece drag", "piece up", "piece endDrag"}));
}

TEST_F(DragTest, DropReachesTheTargetBeforeTheDragEnds) {
    Down({300, 300});
    Step();
    Move({800, 300});
    Step();
    Up({800, 300});
    Step();
    // The order matters to drop targets: while drop is handled the drag is still on, and
    // pointerDrag still names the piece.
    EXPECT_EQ(TakeJournal(), (Journal{"piece beginDrag", "piece drag", "trash drop", "piece endDrag"}));

    // Over nothing: only the end of the drag.
    Down({300, 300});
    Step();
    Up({900, 1500});
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"piece beginDrag", "piece drag", "piece endDrag"}));
}

TEST_F(DragTest, ADropTargetSwitchingThePieceOffKeepsTheEndOfDragFromIt) {
    drop->onDrop = [](PointerEventData& e) {
        // ASSERT returns from the handler only, not from the test; it keeps the next line from
        // using a null pointer.
        ASSERT_NE(e.pointerDrag, nullptr);
        e.pointerDrag->GetComponent<DragRecorder>()->SetEnabled(false);
    };
    Down({300, 300});
    Up({800, 300});
    Step();
    // The recorder is switched off between the drop and the end of the drag, so it has to be
    // checked again right before that last call.
    EXPECT_EQ(TakeJournal(), (Journal{"piece beginDrag", "piece drag", "trash drop"}));
}

TEST_F(DragTest, AHiddenDragSourceIsNotCalled) {
    Down({300, 300});
    Step();
    Move({400, 300});
    Step();
    TakeJournal();
    piece->SetActive(false);
    Move({500, 300});
    Up({800, 300});
    Step();
    // Hiding the source does not cancel the drag. The source misses its drag and endDrag calls,
    // but the target still gets the drop.
    EXPECT_EQ(TakeJournal(), (Journal{"trash drop"}));
}

// Raycasts skip subtrees that hold no raycast target; the counts behind that follow every change to
// the tree. A target that appears under the pointer mid-drag, by any route, takes the drop.
TEST_F(DragTest, DropTargetsThatAppearMidDragAreHitWhicheverWayTheyCame) {
    // prepare makes the target impossible to hit before the press, and reveal undoes that while
    // the drag is on. Each case takes a different route through the tree or the flags.
    struct Case {
        const char* name;
        std::function<void(GameObject* target, GameObject* shelf)> prepare;  // before the drag
        std::function<void(GameObject* target, GameObject* shelf)> reveal;   // mid-drag
    };
    const Case cases[] = {
        {"switched on as a raycast target",
         [](GameObject* t, GameObject*) { t->GetComponent<QuadGraphic>()->raycastTarget = false; },
         [](GameObject* t, GameObject*) { t->GetComponent<QuadGraphic>()->raycastTarget = true; }},
        {"a graphic added",
         [](GameObject* t, GameObject*) { t->GetComponent<QuadGraphic>()->raycastTarget = false; },
         [](GameObject* t, GameObject*) { t->AddComponent<QuadGraphic>(); }},
        {"moved under the canvas from a root of its own",
         [](GameObject* t, GameObject*) { t->SetParent(nullptr); },
         [this](GameObject* t, GameObject*) { t->SetParent(CanvasObject()); }},
        {"moved from a hidden shelf",
         [](GameObject* t, GameObject* shelf) { t->SetParent(shelf); },
         [this](GameObject* t, GameObject*) { t->SetParent(CanvasObject()); }},
        {"its shelf shown",
         [](GameObject* t, GameObject* shelf) { t->SetParent(shelf); },
         [](GameObject*, GameObject* shelf) { shelf->SetActive(true); }},
        {"copied from another graphic's flag",
         [](GameObject* t, GameObject*) { t->GetComponent<QuadGraphic>()->raycastTarget = false; },
         [this](GameObject* t, GameObject*) {
             // The value comes from another graphic's flag instead of a plain true; the count has
             // to follow this kind of write too.
             t->GetComponent<QuadGraphic>()->raycastTarget = trash->GetComponent<QuadGraphic>()->raycastTarget;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* shelf = engine.CreateObject("shelf", CanvasObject());
        shelf->AddComponent<RectTransform>()->FillParent();
        // Hidden from the start, so a target moved under it cannot be hit until it is moved out or
        // the shelf is shown.
        shelf->SetActive(false);
        GameObject* bin = &AddQuad("bin", {540, 1200}, {200, 200})->gameObject();
        Record<DropRecorder>(bin, "bin");
        c.prepare(bin, shelf);
        Down({300, 300});
        Step();
        Move({540, 1200});
        Step();
        EXPECT_EQ(events.Raycast({540, 1200}), nullptr);
        c.reveal(bin, shelf);
        // No step runs between the reveal and this raycast, so the counts must be right at once.
        EXPECT_EQ(events.Raycast({540, 1200}), bin);
        Up({540, 1200});
        Step();
        EXPECT_EQ(TakeJournal(), (Journal{"piece beginDrag", "piece drag", "bin drop", "piece endDrag"}));
        // Depending on the case the bin now hangs under the canvas or the shelf, so both are
        // destroyed, and the step below frees them before the next case.
        engine.Destroy(bin);
        engine.Destroy(shelf);
        Step();
    }
}

TEST_F(DragTest, TargetCountsFollowFlagsReparentingAndDestruction) {
    GameObject* root = CanvasObject();
    const int before = root->RaycastTargetsInTree();
    EXPECT_EQ(before, 2);  // the piece and the trash
    // These two have no graphic, so they add nothing to the counts themselves and only pass on
    // what is below them.
    GameObject* a = engine.CreateObject("a", root);
    GameObject* b = engine.CreateObject("b", root);
    QuadGraphic* q1 = AddQuad("q1", {0, 0}, {10, 10}, a);
    // Hangs under q1 and therefore moves and dies with it: each move of q1 below shifts two
    // targets.
    AddQuad("q2", {0, 0}, {10, 10}, &q1->gameObject());
    EXPECT_EQ(a->RaycastTargetsInTree(), 2);
    EXPECT_EQ(root->RaycastTargetsInTree(), before + 2);
    q1->raycastTarget = false;
    q1->raycastTarget = false;  // a repeated write counts once
    // Switching q1 off leaves its child counted, since a flag speaks for its own graphic and not
    // for the subtree.
    EXPECT_EQ(a->RaycastTargetsInTree(), 1);
    q1->raycastTarget = true;
    q1->gameObject().SetParent(b, true);
    EXPECT_EQ(a->RaycastTargetsInTree(), 0);
    EXPECT_EQ(b->RaycastTargetsInTree(), 2);
    // Moving within the same root takes 2 from one branch and adds 2 to the other, so the total
    // must not change.
    EXPECT_EQ(root->RaycastTargetsInTree(), before + 2);
    // As a root of its own, b takes its two targets out of the canvas count, which falls from 4 to
    // 2.
    b->SetParent(nullptr);
    EXPECT_EQ(root->RaycastTargetsInTree(), before);
    // Now one level deeper than before: the two targets must be added to a and to everything above
    // it.
    b->SetParent(a);
    EXPECT_EQ(root->RaycastTargetsInTree(), before + 2);
    // Destroys both quads, as q2 is a child; the counts must fall by 2, not by 1.
    engine.Destroy(&q1->gameObject());
    Step();
    EXPECT_EQ(a->RaycastTargetsInTree(), 0);
    EXPECT_EQ(root->RaycastTargetsInTree(), before);
}

class TouchDispatchTest : public UiFixture {
protected:
    void SetUp() override {
        Record(&AddQuad("a", {300, 300}, {100, 100})->gameObject(), "a");
        Record(&AddQuad("b", {700, 300}, {100, 100})->gameObject(), "b");
    }
};

TEST_F(TouchDispatchTest, SecondFingerIsAPointerOfItsOwnOnlyWithMultiTouch) {
    // The numbers are ids and not indexes, so they need not start at zero or follow one another.
    input.PushTouch(7, InputAction::Down, {300, 300});
    input.PushTouch(9, InputAction::Down, {700, 300});
    Step();
    // One finger is dealt with completely before the next, in the order they were queued.
    EXPECT_EQ(TakeJournal(), (Journal{"a enter", "a down", "b enter", "b down"}));
    // Lifted in the opposite order, to show that an up is matched to its finger by id.
    input.PushTouch(9, InputAction::Up, {700, 300});
    input.PushTouch(7, InputAction::Up, {300, 300});
    Step();
    // A lifted finger leaves what it touched.
    EXPECT_EQ(TakeJournal(), (Journal{"b up", "b click", "b exit", "a up", "a click", "a exit"}));

    input.multiTouchEnabled = false;
    input.PushTouch(7, InputAction::Down, {300, 300});
    input.PushTouch(9, InputAction::Down, {700, 300});
    Step();
    EXPECT_EQ(input.TouchCount(), 1);
    // The ignored finger is lifted first: its release must send nothing and must not end the press
    // of the other one.
    input.PushTouch(9, InputAction::Up, {700, 300});
    input.PushTouch(7, InputAction::Up, {300, 300});
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"a enter", "a down", "a up", "a click", "a exit"}));
}

}  // namespace
}  // namespace tess::test::events
