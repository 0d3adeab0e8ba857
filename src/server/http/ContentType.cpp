/*
 * Picks a file's MIME type by lowercasing its extension and scanning a small constant table, with
 * a generic binary type when nothing matches.
 */
#include "server/http/ContentType.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace tess::server {

std::string_view ContentTypeFor(const std::filesystem::path& file) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".css", "text/css"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
        {".jpg", "image/jpeg"},
        {".woff2", "font/woff2"},
    }};
    // Only the part from the last dot counts: "app.min.JS" gives ".JS" and then ".js". A name
    // without a dot gives "" and ends at the default.
    std::string extension = file.extension().string();
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [suffix, type] : kTypes) {
        // The view points at a string literal, so it stays valid after the call.
        if (suffix == extension) return type;
    }
    return "application/octet-stream";
}

}  // namespace tess::server
