/*
 * Paints the icon set in white from signed distances, which are negative inside a shape. Icon
 * makes a blank raster and passes it to one painter function per id. Painters join parts with
 * Union, fatten and round polygons by subtracting a few pixels from their distance, and cut
 * details out with Erase. Fills and erasures act in call order, so a cut must follow the fill it
 * goes through. Coordinates are raster pixels with y pointing down.
 */
#include "art/IconArt.h"

#include <numbers>
#include <vector>

#include "art/Sdf.h"

namespace tess {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Passed as a distance to either side of the line, so a stroke is 2 × 8 = 16 px thick. Finer
// details pass smaller values of their own.
constexpr float W = IconArt::kStroke;
const Rgba kWhite = Rgba::Grey(1);

template <class Shape>
void Draw(Raster& r, const Shape& shape) {
    r.Fill(shape, kWhite);
}

// Boxes take a centre and half extents: the bars span x 33 to 57 and 71 to 95, mirrored about 64
// with a 14 px gap.
void Pause(Raster& r) {
    Draw(r, [](Vec2 p) {
        return Sdf::Union(Sdf::RoundedBox(p, {45, 64}, {12, 38}, 6),
                          Sdf::RoundedBox(p, {83, 64}, {12, 38}, 6));
    });
}

void Play(Raster& r) {
    const std::vector<Vec2> tri = {{42, 32}, {42, 96}, {98, 64}};
    // Subtracting 7 pushes the outline out by 7 px and rounds the corners: the left edge moves
    // from 42 to 35 and the tip from 98 to 105.
    Draw(r, [&](Vec2 p) { return Sdf::Polygon(p, tri) - 7; });
}

void Close(Raster& r) {
    Draw(r, [](Vec2 p) {
        return Sdf::Union(Sdf::Capsule(p, {36, 36}, {92, 92}, W), Sdf::Capsule(p, {92, 36}, {36, 92}, W));
    });
}

void Chevron(Raster& r, bool right) {
    // The two directions are mirror images about x = 64: 128 − 84 = 44 and 128 − 50 = 78. Change
    // both values of a pair together.
    const float tip = right ? 84.0f : 44.0f, back = right ? 50.0f : 78.0f;
    const std::vector<Vec2> line = {{back, 28}, {tip, 64}, {back, 100}};
    Draw(r, [&](Vec2 p) { return Sdf::Polyline(p, line, W); });
}

void Check(Raster& r) {
    const std::vector<Vec2> line = {{28, 66}, {52, 90}, {100, 40}};
    Draw(r, [&](Vec2 p) { return Sdf::Polyline(p, line, W); });
}

void Star(Raster& r) {
    // Starting at −pi/2 points the first tip up, as y runs down. The tip rises 54 px but the lower
    // points drop only about 44, so the centre sits at 68 to balance the star on the grid.
    const std::vector<Vec2> star = Sdf::Star({64, 68}, 5, 54, 23, -kPi / 2);
    Draw(r, [&](Vec2 p) { return Sdf::Polygon(p, star) - 4; });
}

void Clock(Raster& r) {
    const Vec2 c(64, 64);
    Draw(r, [&](Vec2 p) {
        // The ring covers radii 38 to 54. The longer hand ends 28 + 7 = 35 px from the centre,
        // which leaves 3 px clear of the ring.
        const float ring = Sdf::Outline(Sdf::Circle(p, c, 46), W);
        const float hands = Sdf::Union(Sdf::Capsule(p, c, {64, 36}, 7), Sdf::Capsule(p, c, {84, 64}, 7));
        return Sdf::Union(ring, hands);
    });
}

void Home(Raster& r) {
    const std::vector<Vec2> roof = {{16, 62}, {64, 20}, {112, 62}};
    Draw(r, [&](Vec2 p) {
        const float body = Sdf::RoundedBox(p, {64, 84}, {28, 26}, 6);
        return Sdf::Union(Sdf::Polyline(p, roof, W), body);
    });
    // The door runs down to y = 116, past the body's bottom at 110, so it is open below and its
    // rounded lower corners fall outside the house.
    r.Erase([](Vec2 p) { return Sdf::RoundedBox(p, {64, 100}, {9, 16}, 5); });
}

void Trophy(Raster& r) {
    Draw(r, [](Vec2 p) {
        // The box's half width equals the circle's radius, 29, so the straight sides run smoothly
        // into the round bowl. The handles are centred at x 35 and 93, exactly on those sides.
        const float cup = Sdf::Union(Sdf::RoundedBox(p, {64, 34}, {29, 13}, 3), Sdf::Circle(p, {64, 46}, 29));
        const float handles =
            Sdf::Union(Sdf::Arc(p, {35, 44}, 14, kPi, 1.45f, 6), Sdf::Arc(p, {93, 44}, 14, 0, 1.45f, 6));
        const float stem = Sdf::RoundedBox(p, {64, 84}, {7, 12}, 2);
        // Starts at y = 93 while the stem ends at 96; the overlap joins them without a seam.
        const float base = Sdf::RoundedBox(p, {64, 101}, {25, 8}, 4);
        return Sdf::Union(Sdf::Union(cup, handles), Sdf::Union(stem, base));
    });
    const std::vector<Vec2> star = Sdf::Star({64, 47}, 5, 15, 6.5f, -kPi / 2);
    r.Erase([&](Vec2 p) { return Sdf::Polygon(p, star) - 1; });
}

void Trash(Raster& r) {
    const std::vector<Vec2> handle = {{50, 28}, {50, 18}, {78, 18}, {78, 28}};
    const std::vector<Vec2> body = {{34, 46}, {94, 46}, {88, 108}, {40, 108}};
    Draw(r, [&](Vec2 p) {
        // The lid ends at y = 40 and the body, grown by 4, begins at 42, leaving a 2 px slit. The
        // handle's ends at y = 28 lie inside the lid, so they merge with it.
        const float lid = Sdf::RoundedBox(p, {64, 33}, {42, 7}, 4);
        return Sdf::Union(Sdf::Union(lid, Sdf::Polyline(p, handle, 5)), Sdf::Polygon(p, body) - 4);
    });
    r.Erase([](Vec2 p) {
        float d = Sdf::Capsule(p, {64, 60}, {64, 94}, 4);
        // The outer grooves lean inwards towards the bottom, with the body's tapering sides.
        d = Sdf::Union(d, Sdf::Capsule(p, {51, 60}, {52.5f, 94}, 4));
        return Sdf::Union(d, Sdf::Capsule(p, {77, 60}, {75.5f, 94}, 4));
    });
}

void Shuffle(Raster& r) {
    const std::vector<Vec2> rising = Sdf::Bezier({16, 88}, {54, 88}, {58, 40}, {92, 40}, 32);
    const std::vector<Vec2> falling = Sdf::Bezier({16, 40}, {54, 40}, {58, 88}, {92, 88}, 32);
    // The head's base is at x = 88 and the curves end at 92, so shaft and head overlap and fuse.
    auto head = [](float y) { return std::vector<Vec2>{{88, y - 17}, {114, y}, {88, y + 17}}; };
    const std::vector<Vec2> headUp = head(40), headDown = head(88);
    Draw(r, [&](Vec2 p) { return Sdf::Union(Sdf::Polyline(p, falling, 7), Sdf::Polygon(p, headDown) - 2); });
    // The rising arrow passes over the falling one with a small gap, so the crossing reads.
    r.Erase([&](Vec2 p) { return Sdf::Polyline(p, rising, 7 + 5); }, Area{30, 30, 90, 98});
    Draw(r, [&](Vec2 p) { return Sdf::Union(Sdf::Polyline(p, rising, 7), Sdf::Polygon(p, headUp) - 2); });
}

void Bomb(Raster& r) {
    const Vec2 c(56, 74);
    const std::vector<Vec2> fuse = Sdf::Bezier({88, 42}, {96, 34}, {96, 22}, {106, 18}, 16);
    const std::vector<Vec2> spark = Sdf::Star({110, 16}, 4, 15, 4.5f, 0);
    const Vec2 capTurn = Sdf::Turn(kPi / 4);
    Draw(r, [&](Vec2 p) {
        // Moves the point into the cap's own turned frame, where a plain upright box can be
        // measured. The cap's centre is (27, −27) from the body's, about 38 px away, so it
        // straddles the rim of the 38 px ball.
        const Vec2 q = Sdf::Rotate(p - Vec2(83, 47), capTurn);
        const float cap = Sdf::RoundedBox(q, {0, 0}, {13, 10}, 3);
        const float body = Sdf::Union(Sdf::Circle(p, c, 38), cap);
        return Sdf::Union(Sdf::Union(body, Sdf::Polyline(p, fuse, 4)), Sdf::Polygon(p, spark) - 1);
    });
    // A shine cut into the body so it reads as a ball.
    r.Erase([&](Vec2 p) { return Sdf::Arc(p, c, 25, -kPi * 0.75f, 0.42f, 4.5f); });
}

// Shared by both sound icons, which add their own marks to its right. Grown by 5, the cone ends at
// x = 67.
void Speaker(Raster& r) {
    const std::vector<Vec2> cone = {{22, 52}, {40, 52}, {62, 31}, {62, 97}, {40, 76}, {22, 76}};
    Draw(r, [&](Vec2 p) { return Sdf::Polygon(p, cone) - 5; });
}

void SoundOn(Raster& r) {
    Speaker(r);
    Draw(r, [](Vec2 p) {
        // Arcs of radius 22 and 42, each 6.5 px to either side, cover 15.5 to 28.5 and 35.5 to
        // 48.5, so 7 px separate the waves.
        return Sdf::Union(Sdf::Arc(p, {62, 64}, 22, 0, 0.85f, 6.5f),
                          Sdf::Arc(p, {62, 64}, 42, 0, 0.85f, 6.5f));
    });
}

void SoundOff(Raster& r) {
    Speaker(r);
    Draw(r, [](Vec2 p) {
        // The cross begins at 82 − 8 = 74, 7 px clear of the cone.
        return Sdf::Union(Sdf::Capsule(p, {82, 48}, {112, 80}, W), Sdf::Capsule(p, {112, 48}, {82, 80}, W));
    });
}

}  // namespace

Raster IconArt::Icon(ArtId id) {
    Raster r(kSize, kSize);
    switch (id) {
        case ArtId::IconPause:
            Pause(r);
            break;
        case ArtId::IconPlay:
            Play(r);
            break;
        case ArtId::IconTrash:
            Trash(r);
            break;
        case ArtId::IconShuffle:
            Shuffle(r);
            break;
        case ArtId::IconBomb:
            Bomb(r);
            break;
        case ArtId::IconSoundOn:
            SoundOn(r);
            break;
        case ArtId::IconSoundOff:
            SoundOff(r);
            break;
        case ArtId::IconStar:
            Star(r);
            break;
        case ArtId::IconClose:
            Close(r);
            break;
        case ArtId::IconNext:
            Chevron(r, true);
            break;
        case ArtId::IconPrev:
            Chevron(r, false);
            break;
        case ArtId::IconClock:
            Clock(r);
            break;
        case ArtId::IconHome:
            Home(r);
            break;
        case ArtId::IconTrophy:
            Trophy(r);
            break;
        case ArtId::IconCheck:
            Check(r);
            break;
        default:
            // Leaves the raster blank, so an id without a painter yields an empty image and no
            // error.
            break;
    }
    return r;
}

}  // namespace tess
