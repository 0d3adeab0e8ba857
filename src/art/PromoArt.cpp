#include "art/PromoArt.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "art/HexArt.h"
#include "art/MarkArt.h"
#include "art/Sdf.h"

namespace tess {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kS = float(PromoArt::kSize);
const Vec2 kMid(kS * 0.5f, kS * 0.5f);

float Frame(Vec2 p) {
    return Sdf::RoundedBox(p, kMid, {kS * 0.5f - 1, kS * 0.5f - 1}, PromoArt::kCornerRadius);
}

// Approximate distance to an axis-aligned ellipse; exact enough for antialiasing soft shapes.
float Ellipse(Vec2 p, Vec2 c, Vec2 radii) {
    const Vec2 q((p.x - c.x) / radii.x, (p.y - c.y) / radii.y);
    return (q.Length() - 1.0f) * std::min(radii.x, radii.y);
}

// Clips to the rounded square and lays a faint light line along its edge, like a glazed app icon.
void Finish(Raster& r) {
    r.Fill([](Vec2 p) { return Sdf::Outline(Frame(p) + 3.0f, 2.0f); }, Rgba::Grey(1, 0.22f));
    r.Clip(Frame);
}

struct Ball {
    float x, radius, height, phase;
    Rgba colour;
};

void PaintBall(Raster& r, Vec2 c, Vec2 radii, Rgba colour) {
    const float rr = std::max(radii.x, radii.y);
    auto paint = [=](Vec2 p) {
        const Vec2 q((p.x - c.x) / radii.x, (p.y - c.y) / radii.y);
        // Lit from the upper left: lighter there, deeper towards the lower right.
        const float light = std::clamp(0.5f - 0.5f * (q.x * 0.45f + q.y * 0.9f), 0.0f, 1.0f);
        // Shade towards a deep violet rather than black so the colours stay vivid in the shadows.
        const Rgba dark = Rgba::Mix(colour, Rgba::Hex(0x4a1a6a), 0.38f);
        Rgba base = Rgba::Mix(dark, Rgba::Mix(colour, Rgba::Grey(1), 0.28f), light);
        // A darker band just inside the silhouette gives the ball a crisp edge.
        const float edge = Sdf::Smoothstep(0.82f, 1.0f, q.Length());
        return Rgba::Mix(base, Rgba::Mix(colour, Rgba::Hex(0x4a1a6a), 0.5f), edge * 0.6f);
    };
    const Area area = Area::Around(c, rr + 2);
    r.Fill([&](Vec2 p) { return Ellipse(p, c, radii); }, paint, area);
    // Specular highlight.
    const Vec2 spot = c + Vec2(-radii.x * 0.36f, -radii.y * 0.42f);
    r.Shadow([&](Vec2 p) { return Ellipse(p, spot, radii * 0.22f); }, Rgba::Grey(1, 0.85f), rr * 0.08f, area);
}

// Three interlocking rounded-square rings, drawn in the group's own rotated frame.
struct Ring {
    Vec2 centre;   // in the group frame
    Vec2 inverse;  // undoes the ring's own turn
    Rgba colour;
};

}  // namespace

Raster PromoArt::Pimlo(int frame) {
    Raster r(kSize, kSize);
    const Rgba top = Rgba::Hex(0xff5c8d), bottom = Rgba::Hex(0xffb552);
    r.Cover([](Vec2) { return 1.0f; },
            [&](Vec2 p) {
                const float t = p.y / kS;
                // A warm glow in the upper left.
                const float glow = 1.0f - std::clamp((p - Vec2(120, 80)).Length() / 360.0f, 0.0f, 1.0f);
                return Rgba::Mix(Rgba::Mix(top, bottom, t), Rgba::Hex(0xffe0ea), 0.35f * glow * glow);
            });
    // Soft bubbles in the background.
    const std::array<std::array<float, 3>, 5> bubbles = {
        {{70, 120, 70}, {430, 90, 46}, {470, 300, 90}, {40, 330, 36}, {300, 40, 28}}};
    for (const auto& b : bubbles) {
        r.Fill(
            [&](Vec2 p) {
                return Sdf::Circle(p, {b[0], b[1]}, b[2]);
            },
            Rgba::Grey(1, 0.12f), Area::Around({b[0], b[1]}, b[2]));
    }
    // Floor.
    const float floorY = 432.0f;
    const Area floorArea{0, int(floorY), kSize, kSize};
    r.Fill([&](Vec2 p) { return floorY + 10.0f - p.y; }, Rgba::Hex(0xe0663f, 0.35f), floorArea);
    r.Fill([&](Vec2 p) { return std::abs(p.y - (floorY + 10.0f)) - 2.0f; }, Rgba::Grey(1, 0.35f), floorArea);

    // Spaced so that even squashed on the floor they never touch.
    const std::array<Ball, 4> balls = {{
        {92, 46, 200, 0.0f, Rgba::Hex(0x6a4cff)},
        {212, 56, 160, 1.0f / 3, Rgba::Hex(0x18c9b5)},
        {332, 40, 230, 2.0f / 3, Rgba::Hex(0xffe14d)},
        {432, 34, 180, 0.5f, Rgba::Hex(0x2f7dff)},
    }};
    const float step = float(frame % kFrames) / float(kFrames);
    struct Placed {
        Vec2 centre, radii;
        Rgba colour;
    };
    std::vector<Placed> placed;
    for (const Ball& b : balls) {
        const float phase = std::fmod(b.phase + step, 1.0f);
        const float lift = b.height * std::sin(kPi * phase);
        // Squashed on contact with the floor, round in the air.
        const float contact = std::clamp(1.0f - lift / 30.0f, 0.0f, 1.0f);
        const Vec2 radii(b.radius * (1.0f + 0.12f * contact), b.radius * (1.0f - 0.14f * contact));
        const Vec2 centre(b.x, floorY - radii.y - lift);
        // Shadow on the floor: smaller and lighter the higher the ball.
        const float h = std::clamp(lift / 240.0f, 0.0f, 1.0f);
        const Vec2 shadowR(b.radius * (1.05f - 0.45f * h), b.radius * 0.2f * (1.0f - 0.3f * h));
        r.Shadow(
            [&](Vec2 p) {
                return Ellipse(p, {b.x, floorY + 4}, shadowR);
            },
            Rgba::Hex(0x9c2850, 0.5f * (1.0f - 0.6f * h)), 7.0f,
            Area::Around({b.x, floorY + 4}, b.radius * 1.2f + 8));
        // Motion streaks behind a ball that is on its way.
        if (lift > 40.0f) {
            const float dir = phase < 0.5f ? 1.0f : -1.0f;  // rising: streaks below; falling: above
            for (int i = 1; i <= 3; ++i) {
                const Vec2 dot = centre + Vec2(0, dir * (radii.y + 14.0f * float(i)));
                r.Fill([&](Vec2 p) { return Sdf::Circle(p, dot, 5.0f - float(i)); }, Rgba::Grey(1, 0.7f),
                       Area::Around(dot, 6));
            }
        }
        placed.push_back({centre, radii, b.colour});
    }
    for (const Placed& b : placed) PaintBall(r, b.centre, b.radii, b.colour);
    Finish(r);
    return r;
}

Raster PromoArt::Quorvel(int frame) {
    Raster r(kSize, kSize);
    const Rgba from = Rgba::Hex(0x24306e), to = Rgba::Hex(0x12a39a);
    r.Cover([](Vec2) { return 1.0f; },
            [&](Vec2 p) { return Rgba::Mix(from, to, std::clamp((p.x + p.y) / (2 * kS), 0.0f, 1.0f)); });
    // A faint grid of quads.
    r.Fill(
        [](Vec2 p) {
            const float gx = std::abs(std::fmod(p.x, 64.0f) - 32.0f),
                        gy = std::abs(std::fmod(p.y, 64.0f) - 32.0f);
            return 31.0f - std::max(gx, gy);
        },
        Rgba::Grey(1, 0.06f));

    const int f = frame % kFrames;
    const float groupTurn = -0.32f;
    const float turn = float(f) * (kPi / 2) / float(kFrames);
    const std::array<Ring, 3> rings = {{
        {{-112, 0}, Sdf::Turn(-turn), Rgba::Hex(0xffc93c)},
        {{0, 0}, Sdf::Turn(turn), Rgba::Hex(0xff6b7a)},
        {{112, 0}, Sdf::Turn(-turn), Rgba::Hex(0x6ee7b7)},
    }};
    const float half = 70.0f, rounding = 24.0f, stroke = 15.0f;
    const Vec2 groupInverse = Sdf::Turn(-groupTurn);
    auto local = [&](Vec2 p) { return Sdf::Rotate(p - kMid, groupInverse); };
    auto ringDistance = [&](const Ring& ring, Vec2 p) {
        const Vec2 q = Sdf::Rotate(local(p) - ring.centre, ring.inverse);
        return Sdf::Outline(Sdf::RoundedBox(q, {0, 0}, {half, half}, rounding), stroke);
    };
    auto paintRing = [&](const Ring& ring, auto mask) {
        // The ring lies within this square whatever its turn.
        const Vec2 centre = kMid + Sdf::Rotate(ring.centre, groupTurn);
        const Area ringArea = Area::Around(centre, half * 1.42f + stroke + 8);
        auto masked = [&](Vec2 p, float grow) {
            const float m = mask(p);
            return m > 0 ? m * Raster::Coverage(ringDistance(ring, p) - grow) : 0.0f;
        };
        // A dark gap round the band separates it from the band it passes over.
        r.Cover([&](Vec2 p) { return masked(p, 5.0f); }, Rgba::Hex(0x101a40, 0.55f), ringArea);
        r.Cover([&](Vec2 p) { return masked(p, 0.0f); },
                [&](Vec2 p) {
                    // Lighter on the band's upper side.
                    const float t = std::clamp((local(p).y - ring.centre.y + half) / (2 * half), 0.0f, 1.0f);
                    return Rgba::Mix(Rgba::Mix(ring.colour, Rgba::Grey(1), 0.25f), ring.colour.Scaled(0.85f),
                                     t);
                },
                ringArea);
    };
    auto everywhere = [](Vec2) { return 1.0f; };
    for (const Ring& ring : rings) paintRing(ring, everywhere);
    // Each ring passes back over its right-hand neighbour at their upper crossing, so the chain
    // weaves over and under.
    for (int i = 0; i < 2; ++i) {
        const float lo = rings[i].centre.x, hi = rings[i + 1].centre.x;
        paintRing(rings[i], [&](Vec2 p) {
            const Vec2 q = local(p);
            return (q.y < 0 && q.x > lo && q.x < hi) ? 1.0f : 0.0f;
        });
    }
    // Small floating quads drifting up with the frames.
    const std::array<std::array<float, 4>, 6> quads = {{{70, 90, 16, 0.3f},
                                                        {440, 70, 12, 0.9f},
                                                        {460, 430, 20, 0.2f},
                                                        {60, 440, 13, 1.2f},
                                                        {256, 70, 9, 0.6f},
                                                        {250, 460, 11, 0.1f}}};
    for (const auto& q : quads) {
        const Vec2 c(q[0], q[1] - 8.0f * float(f));
        const Vec2 inverse = Sdf::Turn(-(q[3] + 0.25f * float(f)));
        r.Fill(
            [&](Vec2 p) {
                return Sdf::RoundedBox(Sdf::Rotate(p - c, inverse), {0, 0}, {q[2], q[2]}, q[2] * 0.3f);
            },
            Rgba::Grey(1, 0.28f), Area::Around(c, q[2] * 1.5f));
    }
    Finish(r);
    return r;
}

Raster PromoArt::Logo() {
    Raster r(kSize, kSize);
    const Rgba top = Rgba::Hex(0x2e3a72), bottom = Rgba::Hex(0x141a33);
    r.Cover([](Vec2) { return 1.0f; }, [&](Vec2 p) { return Rgba::Mix(top, bottom, p.y / kS); });
    r.Cover(
        [](Vec2 p) {
            const float t = std::clamp((p - kMid).Length() / 250.0f, 0.0f, 1.0f);
            return 0.35f * (1.0f - t) * (1.0f - t);
        },
        Rgba::Hex(0x56b4e9));

    const std::array<Rgba, 7> palette = {Rgba::Hex(0xe69f00), Rgba::Hex(0x56b4e9), Rgba::Hex(0x009e73),
                                         Rgba::Hex(0xf0e442), Rgba::Hex(0x0072b2), Rgba::Hex(0xd55e00),
                                         Rgba::Hex(0xcc79a7)};
    const float radius = 74.0f, spacing = radius * 1.80f;
    // Centre tile, then its six neighbours (flat-topped hexagons touch across their edges, at 30 + 60k
    // degrees).
    std::vector<Vec2> centres = {kMid + Vec2(0, 6)};
    for (int k = 0; k < 6; ++k) {
        const float a = kPi / 6 + float(k) * kPi / 3;
        centres.push_back(centres[0] + Vec2(std::cos(a), std::sin(a)) * spacing);
    }
    for (const Vec2& c : centres) {
        r.Shadow([&](Vec2 p) { return Sdf::RoundedHexagon(p, c + Vec2(0, 9), radius - 4, 10); },
                 Rgba::Hex(0x05081a, 0.45f), 9.0f, Area::Around(c, radius + 24));
    }
    for (size_t i = 0; i < centres.size(); ++i) {
        const int colour = int((i + 6) % 7);
        HexArt::PaintTile(r, centres[i], radius, palette[size_t(colour)]);
        MarkArt::PaintMark(r, colour, centres[i], radius / 180.0f, palette[size_t(colour)].Scaled(0.62f));
    }
    Finish(r);
    return r;
}

}  // namespace tess
