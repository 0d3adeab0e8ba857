#pragma once

#include <limits>
#include <span>
#include <vector>

#include "platform/core/Vec2.h"
#include "platform/core/Vec3.h"

namespace tess {

class Engine;
class Text;
class Behaviour;
class ScoreLabel;
class MultiplierLabel;

// Where floating labels may stand: clear of the top bar's text (below `ceiling`, in reference pixels) and
// clear of each other. Boxes are the labels' ink in reference pixels.
class LabelSpace {
public:
    static constexpr float NoCeiling = std::numeric_limits<float>::infinity();
    static constexpr float Gap = 12;          // between two labels' boxes
    static constexpr float FadeBand = 80;     // a label fades out over this distance below the ceiling
    static constexpr float ScreenMargin = 16;  // from the screen's sides

    struct Box {
        Vec2 centre;
        Vec2 half;
        float Top() const { return centre.y + half.y; }
        bool Overlaps(const Box& o, float gap = Gap) const;
    };

    // Takes the room of the lists below now (a scene that shows labels calls it when it is built), so
    // that no label made in a frame grows them.
    static void Prepare();
    // Every floating label enrols when it is made, so the labels that ask about each other every frame
    // look through the few of them instead of walking the whole scene.
    static void Enrol(ScoreLabel* label);
    static void Enrol(MultiplierLabel* label);
    // The enrolled labels of `engine` that are shown now, in the order they were made.
    static void ScoreLabels(const Engine& engine, std::vector<ScoreLabel*>& out);
    static void MultiplierLabels(const Engine& engine, std::vector<MultiplierLabel*>& out);
    // The first of those score labels not placed yet that stands within `within` world units of `at`.
    static ScoreLabel* UnplacedScoreLabelNear(const Engine& engine, Vec3 at, float within);

    // The label's box at its current position and the given scale (its text's ink, centred on the label).
    static Box BoxOf(const Behaviour& label, Text* text, float scale);
    // Boxes of every other floating label alive now.
    // Valid until the next call (one list, reused).
    static std::span<const Box> Others(const Engine& engine, const Behaviour* self);
    // The first spot of `candidates` whose box is under the ceiling, on screen and clear of `others`;
    // if none is, the candidate that overlaps least (the first when nothing is clear at all).
    static Vec2 FirstClear(std::span<const Vec2> candidates, Vec2 half, std::span<const Box> others, float ceiling);
    // The label's own spot near `wanted`: there, or stepped down (then up) by its height until clear.
    static Vec2 NearestClear(Vec2 wanted, Vec2 half, std::span<const Box> others, float ceiling);
    // 1 well below the ceiling, 0 once the box's top reaches it.
    static float Clearance(const Box& box, float ceiling);
    // A moving label passes behind readable ones: true when one of `path` (where it is now and where it
    // is about to be) covers another label that reads.
    static bool InTheWay(const Engine& engine, const Behaviour* self, std::span<const Box> path);
    // A moving label's ink alpha for this frame: down towards Dimmed while it is in the way (by at most
    // MaxAlphaStep a frame), back up to 1 once it is past.
    static float Dim(float inkAlpha, bool inTheWay);
    // How strongly a label reads now: its ink's alpha times its display alpha.
    static float Opacity(const Text* text);

    static constexpr float Readable = 0.3f;  // from here on a label reads over what it covers
    static constexpr float Dimmed = 0.15f;
    static constexpr float MaxAlphaStep = 0.85f;  // under Readable within the frame it is seen in the way
    static constexpr float RecoverStep = 0.15f;
    static constexpr float MovingMargin = 10;  // the others move a few pixels a frame too
};

}  // namespace tess
