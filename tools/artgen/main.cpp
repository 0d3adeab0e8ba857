// Writes the game's procedurally drawn art as PNG files:
//   tess_artgen --streaming DIR   the sibling-game promotions (pimlo_1..3.png, quorvel_1..3.png)
//   tess_artgen --sheet FILE      a contact sheet of every image and a strip of them in use
//   tess_artgen --dump DIR        every image as <Name>.png at its own size
//   tess_artgen --preview FILE    only the sheet's strip of art in use, at full size
//   tess_artgen --app-icons DIR   the web page's home-screen icons (icon-192.png, icon-512.png)
#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>

#include "ContactSheet.h"
#include "PngFile.h"
#include "SheetCanvas.h"
#include "art/ArtLibrary.h"

namespace {

using tess::ArtId;
using tess::ArtLibrary;
using tess::artgen::Image;
using tess::artgen::PngFile;

Image ToImage(ArtId id) {
    const auto tex = ArtLibrary::Get(id);
    return {tex->Width(), tex->Height(), tex->Pixels()};
}

bool WriteStreaming(const std::filesystem::path& dir) {
    struct Entry {
        ArtId id;
        const char* file;
    };
    const Entry entries[] = {
        {ArtId::PromoPimlo1, "pimlo_1.png"},     {ArtId::PromoPimlo2, "pimlo_2.png"},
        {ArtId::PromoPimlo3, "pimlo_3.png"},     {ArtId::PromoQuorvel1, "quorvel_1.png"},
        {ArtId::PromoQuorvel2, "quorvel_2.png"}, {ArtId::PromoQuorvel3, "quorvel_3.png"}};
    bool ok = true;
    for (const Entry& e : entries) ok = PngFile::Save(dir / e.file, ToImage(e.id)) && ok;
    return ok;
}

bool WriteAll(const std::filesystem::path& dir) {
    bool ok = true;
    for (int i = 0; i < tess::kArtCount; ++i) {
        const ArtId id = ArtId(i);
        ok = PngFile::Save(dir / (std::string(ArtLibrary::Name(id)) + ".png"), ToImage(id)) && ok;
    }
    return ok;
}

// A home-screen icon: the game's background gradient over the whole square and the logo inside the
// middle four fifths, the part a launcher's round or squircle mask always keeps.
Image AppIcon(int size) {
    tess::artgen::SheetCanvas canvas(size, size, tess::Rgba::Hex(0x141a33));
    const auto gradient = ArtLibrary::Get(ArtId::BackgroundGradient);
    canvas.Draw(*gradient, {0, 0, float(size), float(size)});
    const auto logo = ArtLibrary::Get(ArtId::LogoTessaroo);
    const float box = float(size) * 0.8f;
    const float scale = std::min(box / float(logo->Width()), box / float(logo->Height()));
    const float w = float(logo->Width()) * scale, h = float(logo->Height()) * scale;
    canvas.Draw(*logo, {(float(size) - w) * 0.5f, (float(size) - h) * 0.5f, w, h});
    return canvas.ToImage();
}

bool WriteAppIcons(const std::filesystem::path& dir) {
    bool ok = true;
    for (int size : {192, 512})
        ok = PngFile::Save(dir / ("icon-" + std::to_string(size) + ".png"), AppIcon(size)) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Draws Tessaroo's generated art into PNG files"};
    std::string streaming, sheet, dump, preview, appIcons;
    app.add_option("--streaming", streaming, "folder for the promotion images of the streamed assets");
    app.add_option("--sheet", sheet, "PNG file for a contact sheet of every image");
    app.add_option("--dump", dump, "folder for every image as its own PNG");
    app.add_option("--preview", preview, "PNG file for the sheet's strip of art in use");
    app.add_option("--app-icons", appIcons, "folder for the web page's home-screen icons");
    CLI11_PARSE(app, argc, argv);
    if (streaming.empty() && sheet.empty() && dump.empty() && preview.empty() && appIcons.empty()) {
        std::cerr << app.help();
        return 2;
    }
    bool ok = true;
    if (!streaming.empty()) ok = WriteStreaming(streaming) && ok;
    if (!dump.empty()) ok = WriteAll(dump) && ok;
    if (!appIcons.empty()) ok = WriteAppIcons(appIcons) && ok;
    if (!sheet.empty()) ok = PngFile::Save(sheet, tess::artgen::ContactSheet::Build()) && ok;
    if (!preview.empty()) ok = PngFile::Save(preview, tess::artgen::ContactSheet::BuildPreview()) && ok;
    return ok ? 0 : 1;
}
