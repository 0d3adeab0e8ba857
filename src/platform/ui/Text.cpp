#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace tess {

namespace {

bool SameRect(const tess::Rect& a, const tess::Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

int StyleFlags(FontStyle s) {
    switch (s) {
        case FontStyle::Bold:
            return FontStyleBold;
        case FontStyle::Italic:
            return FontStyleItalic;
        case FontStyle::BoldAndItalic:
            return FontStyleBold | FontStyleItalic;
        default:
            return FontStyleNormal;
    }
}

int VerticalBand(TextAnchor a) {
    return int(a) / 3;
}  // 0 upper, 1 middle, 2 lower

// Characters that take no room and draw nothing (besides the line break, handled apart).
bool IsInvisibleControl(char32_t c) {
    return c < 0x20 && c != U'\t';
}

}  // namespace

const std::shared_ptr<Texture>& Text::MainTexture() const {
    if (!faces_.empty() && faces_[0]->Valid()) return faces_[0]->Atlas().texture();
    return Texture::White();
}

bool Text::LayoutInputsChanged() const {
    const Inputs& b = built_;
    RectTransform* rt = Rect();
    const tess::Rect r = rt ? rt->GetRect() : tess::Rect{};
    return !layoutValid_ || b.fontSize != fontSize || b.fontStyle != fontStyle || b.alignment != alignment ||
           b.horizontal != horizontalOverflow || b.vertical != verticalOverflow ||
           b.lineSpacing != lineSpacing || b.richText != richText || !SameRect(b.rect, r) || b.text != text ||
           b.font != font;
}

float Text::QuantisedScale(float screenScale) {
    // Quantised so a window being resized makes a handful of glyph sizes, not one per pixel.
    float s = std::round(std::clamp(screenScale, 1.0f / 16, 8.0f) * 16.0f) / 16.0f;
    return std::abs(s - 1.0f) < 1e-3f ? 1.0f : s;
}

float Text::RasterScale() const {
    return QuantisedScale(ScreenScale());
}

// The faces FaceFor and PopulateMesh take for a text without size or style markup.
void Text::LoadFaces(std::string_view font, int fontSize, FontStyle style, float screenScale,
                     std::vector<std::shared_ptr<Font>>& keep) {
    std::shared_ptr<Font> face = Font::Get(font, fontSize, StyleFlags(style));
    const float scale = QuantisedScale(screenScale);
    if (scale != 1.0f)
        keep.push_back(
            Font::Get(face->Path(), std::max(1, int(std::lround(face->PixelSize() * scale))), face->Style()));
    keep.push_back(std::move(face));
}

void Text::PrepareGlyphs(float screenScale, std::vector<std::shared_ptr<Font>>& keep,
                         const char* more) const {
    std::shared_ptr<Font> face = Font::Get(font, fontSize, StyleFlags(fontStyle));
    const float scale = QuantisedScale(screenScale);
    const std::string chars = more ? text + more : std::string();
    auto prepare = [&](Font& f, bool glyphs) {
        if (more)
            f.Prepare(chars, glyphs);
        else
            f.PreparePrintable(glyphs);
    };
    prepare(*face, scale == 1.0f);
    if (scale != 1.0f) {
        auto drawn =
            Font::Get(face->Path(), std::max(1, int(std::lround(face->PixelSize() * scale))), face->Style());
        prepare(*drawn, true);
        keep.push_back(std::move(drawn));
    }
    keep.push_back(std::move(face));
}

bool Text::MeshInputsChanged() {
    if (LayoutInputsChanged() || RasterScale() != rasterScale_) return true;
    return !faces_.empty() && faces_[0]->Atlas().Generation() != atlasGeneration_;
}

const TextLayout& Text::Layout() {
    if (LayoutInputsChanged()) Relayout();
    return layout_;
}

int Text::FaceFor(const TextStyle& style) {
    const int size = style.size > 0 ? style.size : fontSize;
    const int flags =
        StyleFlags(fontStyle) | (style.bold ? FontStyleBold : 0) | (style.italic ? FontStyleItalic : 0);
    for (size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i]->PixelSize() == size && faces_[i]->Style() == flags) return int(i);
    faces_.push_back(Font::Get(font, size, flags));
    return int(faces_.size() - 1);
}

void Text::Relayout() {
    RectTransform* rt = Rect();
    const tess::Rect r = rt ? rt->GetRect() : tess::Rect{};
    // Field by field: the kept strings reuse their room when the text changes.
    built_.text = text;
    built_.font = font;
    built_.fontSize = fontSize;
    built_.fontStyle = fontStyle;
    built_.alignment = alignment;
    built_.horizontal = horizontalOverflow;
    built_.vertical = verticalOverflow;
    built_.lineSpacing = lineSpacing;
    built_.richText = richText;
    built_.rect = r;
    layoutValid_ = true;
    rasterScale_ = 0;  // glyphs are fetched again for the new layout

    // Room for a few more characters than the first text needs: a counter that gains a digit
    // relays out without growing its lists.
    constexpr size_t Room = 32;
    if (chars_.capacity() == 0) {
        chars_.reserve(Room);
        placed_.reserve(Room);
    }
    RichText::Parse(text, richText, chars_);
    const int n = int(chars_.size());
    placed_.assign(size_t(n), Placed{});
    faces_.clear();
    const int baseFace = FaceFor(TextStyle{});
    layout_.lines.clear();
    layout_.characterCount = n;

    // Pass 1: break into lines; x is the pen position within the line. The per-line lists are kept
    // between layouts (a text that changes every frame, a score counting up, lays out with no heap call).
    struct LineSpan {
        int start;
        float inkWidth;
    };
    struct Scratch {
        std::vector<LineSpan> spans;
        std::vector<float> ascent, skip, lineX, baseline;
    };
    thread_local Scratch scratch;
    std::vector<LineSpan>& spans = scratch.spans;
    spans.clear();
    const bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap && r.width > 0;
    int lineStart = 0, lastSpace = -1;
    float pen = 0, inkRight = 0;
    float inkBeforeSpace = 0;  // the line's ink up to its last space: its width when it breaks there
    bool lineHasInk = false;
    char32_t prev = 0;
    int prevFace = -1;
    auto newLine = [&](int nextStart) {
        spans.push_back({lineStart, inkRight});
        lineStart = nextStart;
        pen = inkRight = 0;
        lastSpace = -1;
        lineHasInk = false;
        prev = 0;
        prevFace = -1;
    };
    for (int i = 0; i < n;) {
        const RichChar& c = chars_[size_t(i)];
        Placed& p = placed_[size_t(i)];
        p.line = int(spans.size());
        p.x = pen;
        p.face = -1;
        if (c.markup || IsInvisibleControl(c.code)) {
            if (!c.markup && c.code == U'\n') newLine(i + 1);
            ++i;
            continue;
        }
        const int face = FaceFor(c.style);
        Font& f = *faces_[size_t(face)];
        const char32_t code = c.code == U'\t' ? U' ' : c.code;
        float advance = float(f.Metrics(code).advance) * (c.code == U'\t' ? 4.0f : 1.0f);
        // Kerning moves this character against the previous one (not the one after it).
        if (face == prevFace) {
            pen += float(f.Kerning(prev, code));
            p.x = pen;
        }
        const bool space = code == U' ';
        if (wrap && !space && lineHasInk && pen + advance > r.width + 0.01f) {
            // Break after the last space that follows some ink, else before this character.
            const int next = lastSpace >= lineStart ? lastSpace + 1 : i;
            // The word carried over no longer counts towards this line's width.
            if (next != i) inkRight = inkBeforeSpace;
            newLine(next);
            i = next;
            continue;
        }
        p.face = face;
        pen += advance;
        if (space) {
            if (lineHasInk) {
                lastSpace = i;
                inkBeforeSpace = inkRight;
            }
        } else {
            lineHasInk = true;
            inkRight = pen;
        }
        prev = code;
        prevFace = face;
        ++i;
    }
    spans.push_back({lineStart, inkRight});

    // Pass 2: line heights from the faces on each line; which lines fit.
    const size_t lineCount = spans.size();
    std::vector<float>& ascent = scratch.ascent;
    std::vector<float>& skip = scratch.skip;
    ascent.assign(lineCount, 0);
    skip.assign(lineCount, 0);
    for (int i = 0; i < n; ++i) {
        const Placed& p = placed_[size_t(i)];
        if (p.face < 0) continue;
        const Font& f = *faces_[size_t(p.face)];
        ascent[size_t(p.line)] = std::max(ascent[size_t(p.line)], float(f.Ascent()));
        skip[size_t(p.line)] = std::max(skip[size_t(p.line)], float(f.LineSkip()));
    }
    const Font& base = *faces_[size_t(baseFace)];
    float total = 0, shown = 0;
    int visible = 0;
    for (size_t l = 0; l < lineCount; ++l) {
        if (skip[l] == 0) {
            skip[l] = float(base.LineSkip());
            ascent[l] = float(base.Ascent());
        }
        const float h = skip[l] * lineSpacing;
        total += h;
        if (verticalOverflow == VerticalWrapMode::Overflow || total <= r.height + 0.5f) {
            shown = total;
            visible = int(l) + 1;
        }
    }
    layout_.visibleLineCount = visible;
    if (visible == 0 && n > 0 && !warnedTooLow_) {
        warnedTooLow_ = true;  // once per text: it may be resized every frame
        Log::Warning("Text " + gameObject().name + ": rectangle " + std::to_string(int(r.height)) +
                     " high is too low for a line of " + std::to_string(int(skip[0] * lineSpacing)) +
                     ", nothing is shown");
    }
    layout_.preferredHeight = total;
    layout_.preferredWidth = 0;

    // Pass 3: place the lines in the rectangle by the alignment.
    const int band = VerticalBand(alignment);
    float top = band == 0 ? r.y + r.height : band == 1 ? r.y + r.height * 0.5f + shown * 0.5f : r.y + shown;
    top = std::round(top);
    const float hFactor = HorizontalFactor(alignment);
    std::vector<float>& lineX = scratch.lineX;
    std::vector<float>& baseline = scratch.baseline;
    lineX.assign(lineCount, 0);
    baseline.assign(lineCount, 0);
    for (size_t l = 0; l < lineCount; ++l) {
        const float h = skip[l] * lineSpacing;
        layout_.lines.push_back({spans[l].start, h, top});
        layout_.preferredWidth = std::max(layout_.preferredWidth, spans[l].inkWidth);
        lineX[l] = std::round(r.x + (r.width - spans[l].inkWidth) * hFactor);
        baseline[l] = top - ascent[l];
        top -= h;
    }
    for (int i = 0; i < n; ++i) {
        Placed& p = placed_[size_t(i)];
        p.x += lineX[size_t(p.line)];
        p.baseline = baseline[size_t(p.line)];
        if (p.line >= visible) p.face = -1;
    }
}

void Text::PopulateMesh(std::vector<UIVertex>& quads) {
    Layout();
    const float scale = RasterScale();
    if (scale != rasterScale_) {
        rasterScale_ = scale;
        rasterFaces_.clear();
        for (const auto& f : faces_)
            rasterFaces_.push_back(
                scale == 1.0f ? f
                              : Font::Get(f->Path(), std::max(1, int(std::lround(f->PixelSize() * scale))),
                                          f->Style()));
    }
    const size_t n = chars_.size();
    GlyphAtlas* atlas = faces_.empty() || !faces_[0]->Valid() ? nullptr : &faces_[0]->Atlas();
    // Render (or look up) every glyph first: an atlas that grows or restarts meanwhile changes the
    // coordinates of glyphs fetched before, so they are read only once all are in.
    glyphs_.assign(n, AtlasGlyph{});
    for (int attempt = 0; atlas && attempt < 3; ++attempt) {
        const uint64_t resets = atlas->ResetCount();
        for (size_t i = 0; i < n; ++i)
            if (placed_[i].face >= 0 && chars_[i].code > U' ')
                glyphs_[i] = rasterFaces_[size_t(placed_[i].face)]->Glyph(chars_[i].code);
        if (atlas->ResetCount() == resets) break;
    }
    atlasGeneration_ = atlas ? atlas->Generation() : 0;
    const float aw = atlas ? float(atlas->texture()->Width()) : 1.0f;
    const float ah = atlas ? float(atlas->texture()->Height()) : 1.0f;
    const float inv = 1.0f / scale;
    // Room for a few characters more than now: a score or a clock that gains a digit in play keeps
    // its list. Effects (a shadow, an outline) make their copies in the same room.
    quads.reserve(quads.size() + std::max<size_t>(n, MinReservedChars) * 4);
    for (size_t i = 0; i < n; ++i) {
        const Placed& p = placed_[i];
        const TextStyle& st = chars_[i].style;
        const Color c = st.hasColor ? st.color.WithAlpha(st.color.a * color.a) : color;
        const AtlasGlyph& g = glyphs_[i];
        if (p.face < 0 || g.width == 0) {
            for (int k = 0; k < 4; ++k) quads.push_back({{p.x, p.baseline, 0}, c, {0, 0}});
            continue;
        }
        const float left = p.x + float(g.left) * inv, topY = p.baseline + float(g.top) * inv;
        const float right = left + float(g.width) * inv, bottom = topY - float(g.height) * inv;
        const float u0 = float(g.x) / aw, v0 = float(g.y) / ah;
        const float u1 = float(g.x + g.width) / aw, v1 = float(g.y + g.height) / ah;
        quads.push_back({{left, topY, 0}, c, {u0, v0}});
        quads.push_back({{right, topY, 0}, c, {u1, v0}});
        quads.push_back({{right, bottom, 0}, c, {u1, v1}});
        quads.push_back({{left, bottom, 0}, c, {u0, v1}});
    }
}

float Text::HorizontalFactor(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperCenter:
        case TextAnchor::MiddleCenter:
        case TextAnchor::LowerCenter:
            return 0.5f;
        case TextAnchor::UpperRight:
        case TextAnchor::MiddleRight:
        case TextAnchor::LowerRight:
            return 1.0f;
        default:
            return 0.0f;
    }
}

}  // namespace tess
