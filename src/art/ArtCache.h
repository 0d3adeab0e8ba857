#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tess {

// Generated art kept on disk between runs, so a window's art is read back instead of drawn again (the
// logo alone takes a 4 MB float canvas to draw). Entries live in a folder named after the art code's
// version (a hash of src/art, made by the build), so a changed drawing never reads an old picture.
// Anything unreadable, short, of another size or failing its checksum is a miss: the caller draws the
// art and the entry is written again (to a temporary file renamed into place, so a reader never sees
// half a file). No folder set (tests, headless runs, a page): nothing is read or written.
class ArtCache {
public:
    // The folder that holds the versioned folders (for the game: the user's cache folder); nullopt
    // turns the cache off.
    static void SetFolder(std::optional<std::filesystem::path> folder);
    static std::optional<std::filesystem::path> Folder();
    // Where entries of this build's art go, under `folder`.
    static std::filesystem::path VersionFolder(const std::filesystem::path& folder);

    // The RGBA pixels stored for `name` at exactly this size, or nullopt.
    static std::optional<std::vector<uint8_t>> Read(std::string_view name, int width, int height);
    // Stores them; failures only cost the next run a redraw.
    static void Write(std::string_view name, int width, int height, const std::vector<uint8_t>& rgba);

    // The pixels for `name`: from the cache, or made by `draw` and stored.
    template <class Draw>
    static std::vector<uint8_t> ReadOrDraw(std::string_view name, int width, int height, Draw&& draw) {
        if (auto cached = Read(name, width, height)) return std::move(*cached);
        std::vector<uint8_t> drawn = draw();
        if (drawn.size() == size_t(width) * size_t(height) * 4) Write(name, width, height, drawn);
        return drawn;
    }
};

}  // namespace tess
