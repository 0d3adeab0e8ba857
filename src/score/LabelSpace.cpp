/*
 * Keeps lists of the enrolled floating labels and answers their questions about where to stand and
 * when to fade. Enrolment stores weak handles, and each query filters them down to labels that are
 * alive, active and belong to the asking engine. For placement, a label passes the boxes from
 * Others to FirstClear or NearestClear, which pick a spot. For movement, it passes its coming
 * boxes to InTheWay and feeds the answer to Dim. The queries share one set of scratch lists, so a
 * returned span lasts only until that list is refilled.
 */
#include "score/LabelSpace.h"

#include <array>
#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/ServiceContext.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "score/MultiplierLabel.h"
#include "score/ScoreLabel.h"

namespace tess {

namespace {

// Room for more labels than a match shows at once, taken before play: a label made or looked up in a
// frame then needs no heap call (a crowd beyond it still works, the lists just grow).
constexpr size_t Room = 64;

template <class T>
std::vector<T> Reserved() {
    std::vector<T> list;
    list.reserve(Room);
    return list;
}

// Weak handles: a label freed with its scene (or its test's engine) drops out by itself.
template <class T>
std::vector<Handle<T>>& Enrolled() {
    // Built on the first call with its room already reserved, which is why Prepare only has to
    // call this and drop the result.
    static std::vector<Handle<T>> labels = Reserved<Handle<T>>();
    return labels;
}

// The lists the per-frame questions fill, one set (everything runs on the main thread, and no
// question asks another while it fills them).
struct Scratch {
    std::vector<ScoreLabel*> scores = Reserved<ScoreLabel*>();
    std::vector<MultiplierLabel*> multipliers = Reserved<MultiplierLabel*>();
    std::vector<LabelSpace::Box> boxes = Reserved<LabelSpace::Box>();
};

// The raw pointers left here from an earlier question may be stale, so each question refills a
// list before reading it.
Scratch& Lists() {
    static Scratch scratch;
    return scratch;
}

// Dead handles are dropped before the new one goes in, so the list doesn't grow with every label
// ever made. The survivors keep their order.
template <class T>
void EnrolIn(T* label) {
    auto& labels = Enrolled<T>();
    std::erase_if(labels, [](const Handle<T>& h) { return !h.IsAlive(); });
    labels.emplace_back(label);
}

// The lists are shared by all engines, so a label of another engine has to be filtered out here.
// The null test comes first because a dead handle may reach this.
template <class T>
bool IsShown(const T* l, const Engine& engine) {
    return l && &l->engine() == &engine && l->gameObject().ActiveInHierarchy();
}

template <class T>
void Shown(const Engine& engine, std::vector<T*>& out) {
    out.clear();
    for (const Handle<T>& h : Enrolled<T>())
        if (T* l = h.Get(); IsShown(l, engine)) out.push_back(l);
}

// A new run starts with no labels enrolled (the lists keep their room).
[[maybe_unused]] const bool resets = ServiceContext::OnReset([] {
    Enrolled<ScoreLabel>().clear();
    Enrolled<MultiplierLabel>().clear();
});

}  // namespace

void LabelSpace::Prepare() {
    Enrolled<ScoreLabel>();
    Enrolled<MultiplierLabel>();
    Lists();
}

void LabelSpace::Enrol(ScoreLabel* label) { EnrolIn(label); }
void LabelSpace::Enrol(MultiplierLabel* label) { EnrolIn(label); }
void LabelSpace::ScoreLabels(const Engine& engine, std::vector<ScoreLabel*>& out) { Shown(engine, out); }
void LabelSpace::MultiplierLabels(const Engine& engine, std::vector<MultiplierLabel*>& out) { Shown(engine, out); }

ScoreLabel* LabelSpace::UnplacedScoreLabelNear(const Engine& engine, Vec3 at, float within) {
    for (const Handle<ScoreLabel>& h : Enrolled<ScoreLabel>())
        if (ScoreLabel* l = h.Get(); IsShown(l, engine) && !l->Placed() &&
                                     Vec3::Distance(l->transform().Position(), at) < within)
            return l;
    return nullptr;
}

// The comparison is strict: with half widths 50 and 40 and a gap of 12, centres 102 apart are
// clear and anything nearer overlaps, provided the heights overlap too.
bool LabelSpace::Box::Overlaps(const Box& o, float gap) const {
    return std::abs(centre.x - o.centre.x) < half.x + o.half.x + gap &&
           std::abs(centre.y - o.centre.y) < half.y + o.half.y + gap;
}

// Without a text the box has no size but still sits at the label's position. A text 200 wide and
// 50 high at scale 0.6 gives half sizes of 60 and 12.
LabelSpace::Box LabelSpace::BoxOf(const Behaviour& label, Text* text, float scale) {
    const Transform& t = label.transform();
    const Vec2 centre = Canvas::WorldToReference(t.Position().XY());
    Vec2 size{0, 0};
    if (text) size = {text->PreferredWidth(), text->PreferredHeight() * 0.8f};  // the line's ink, not its leading
    return {centre, {size.x * 0.5f * scale, size.y * 0.5f * scale}};
}

bool LabelSpace::InTheWay(const Engine& engine, const Behaviour* self, std::span<const Box> path) {
    auto covers = [&](const Box& other) {
        for (const Box& b : path)
            if (b.Overlaps(other, MovingMargin)) return true;
        return false;
    };
    std::vector<ScoreLabel*>& scores = Lists().scores;
    std::vector<MultiplierLabel*>& multipliers = Lists().multipliers;
    ScoreLabels(engine, scores);
    MultiplierLabels(engine, multipliers);
    // A popping label counts whatever its opacity and is measured at full size, since its scale
    // and alpha start at 0 and would otherwise hide the space it is about to fill.
    for (ScoreLabel* l : scores)
        if (l != self && (Opacity(l->text) >= Readable || l->Popping()) &&
            covers(BoxOf(*l, l->text, l->Popping() ? 1.0f : std::abs(l->transform().localScale.x))))
            return true;
    for (MultiplierLabel* l : multipliers)
        if (l != self && (Opacity(l->text) >= Readable || l->Popping()) &&
            covers(BoxOf(*l, l->text, l->Popping() ? 1.0f : std::abs(l->transform().localScale.x))))
            return true;
    return false;
}

// From full ink one step down gives 0.15, already the floor. Recovery is slower: from there it
// takes six frames to reach 1.
float LabelSpace::Dim(float inkAlpha, bool inTheWay) {
    return inTheWay ? std::max(Dimmed, inkAlpha - MaxAlphaStep) : std::min(1.0f, inkAlpha + RecoverStep);
}

float LabelSpace::Opacity(const Text* text) { return text ? text->color.a * text->DisplayAlpha() : 0.0f; }

// Labels not placed yet are left out, so those that settle first hold their spot and later ones
// work around them.
std::span<const LabelSpace::Box> LabelSpace::Others(const Engine& engine, const Behaviour* self) {
    std::vector<Box>& boxes = Lists().boxes;
    boxes.clear();
    std::vector<ScoreLabel*>& scores = Lists().scores;
    std::vector<MultiplierLabel*>& multipliers = Lists().multipliers;
    ScoreLabels(engine, scores);
    MultiplierLabels(engine, multipliers);
    for (ScoreLabel* l : scores)
        if (l != self && l->Placed()) boxes.push_back(l->Box());
    for (MultiplierLabel* l : multipliers)
        if (l != self && l->Placed()) boxes.push_back(l->Box());
    return boxes;
}

Vec2 LabelSpace::FirstClear(std::span<const Vec2> candidates, Vec2 half, std::span<const Box> others, float ceiling) {
    Vec2 best = candidates.empty() ? Vec2{} : candidates.front();
    float bestOverlap = std::numeric_limits<float>::infinity();
    for (Vec2 c : candidates) {
        const Box box{c, half};
        // A spot rejected for the ceiling or the sides never competes on overlap. If all are
        // rejected, the first candidate is returned as it is.
        if (box.Top() > ceiling) continue;
        if (c.x - half.x < ScreenMargin || c.x + half.x > Canvas::ReferenceWidth - ScreenMargin) continue;
        float overlap = 0;
        for (const Box& o : others) {
            if (!box.Overlaps(o)) continue;
            // The overlap area includes the gap, so it is above zero for boxes that merely stand
            // too close, and a sum of 0 means the spot is clear.
            const float w = half.x + o.half.x + Gap - std::abs(c.x - o.centre.x);
            const float h = half.y + o.half.y + Gap - std::abs(c.y - o.centre.y);
            overlap += w * h;
        }
        if (overlap == 0) return c;
        if (overlap < bestOverlap) {
            bestOverlap = overlap;
            best = c;
        }
    }
    return best;
}

Vec2 LabelSpace::NearestClear(Vec2 wanted, Vec2 half, std::span<const Box> others, float ceiling) {
    // Keep it on screen across, and under the ceiling.
    wanted.x = std::clamp(wanted.x, ScreenMargin + half.x, Canvas::ReferenceWidth - ScreenMargin - half.x);
    if (wanted.y + half.y > ceiling) wanted.y = ceiling - half.y;
    // One step is a full label height plus the gap, enough to clear a label of the same height.
    // With half.y 20 it is 52, so the spots tried lie 52 to 208 below, then 52 and 104 above.
    const float step = 2 * half.y + Gap;
    std::array<Vec2, 7> candidates;
    size_t n = 0;
    candidates[n++] = wanted;
    for (int k = 1; k <= 4; ++k) candidates[n++] = wanted - Vec2{0, step * float(k)};
    for (int k = 1; k <= 2; ++k) candidates[n++] = wanted + Vec2{0, step * float(k)};
    return FirstClear(candidates, half, others, ceiling);
}

// A box top 40 below the ceiling gives 0.5, and one above it gives 0. With no ceiling the label
// never fades.
float LabelSpace::Clearance(const Box& box, float ceiling) {
    if (!std::isfinite(ceiling)) return 1;
    return std::clamp((ceiling - box.Top()) / FadeBand, 0.0f, 1.0f);
}

}  // namespace tess
