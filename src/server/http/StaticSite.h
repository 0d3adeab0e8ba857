#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <boost/beast/core/file.hpp>

namespace tess::server {

// The web game's files under one folder. A request path is split into names; "..", a backslash or an
// unreadable name refuses it outright instead of being resolved, and what the names lead to (symlinks
// followed) must still lie inside the folder. The folder is resolved again for every request, so a
// deployment can swap a symlinked release folder under a running server.
//
// Caching goes by name: a file whose name carries a content hash (a segment of 8 or more hex digits,
// "tessaroo.3fa2c1d0.wasm") never changes under that name and is kept a year; anything else (index.html,
// sw.js, the manifest) is revalidated at every use, so a new build is never mixed with an old one.
// Compression: a pre-compressed sibling (FILE.br, FILE.gz, checked like the file itself) is sent instead
// when the client takes it, brotli first; without one, the big files (wasm, data, js) are gzipped here
// once and kept in memory while the file stays the same.
class StaticSite {
public:
    enum class Outcome { Found, NotFound, TooLarge };
    struct Lookup {
        Outcome outcome = Outcome::NotFound;
        boost::beast::file file;  // open for reading when found (and not compressed here)
        std::shared_ptr<const std::string> compressed;  // the body, when gzipped here
        std::uint64_t size = 0;                         // of what is sent
        std::string_view contentType;                   // of the file itself
        std::string_view contentEncoding;               // "br", "gzip" or none
        std::string_view cacheControl;
        bool variesByEncoding = false;  // another Accept-Encoding could get another body
    };

    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t{64} << 20;
    // What the gzipped copies may take in memory together; past it the oldest go.
    static constexpr std::uint64_t kMaxCompressedBytes = std::uint64_t{256} << 20;
    static constexpr std::string_view kImmutable = "public, max-age=31536000, immutable";
    static constexpr std::string_view kRevalidate = "no-cache";

    explicit StaticSite(std::filesystem::path root, std::uint64_t maxFileBytes = kMaxFileBytes);
    StaticSite(const StaticSite&) = delete;
    StaticSite& operator=(const StaticSite&) = delete;

    // `path` is the decoded request path ("/" and folders serve their index.html); `acceptEncoding` the
    // request's Accept-Encoding header.
    Lookup Open(std::string_view path, std::string_view acceptEncoding = {}) const;

    // A name with a segment (between '.', '-' or '_') of 8 or more hex digits.
    static bool HashedName(std::string_view name);
    // Whether an Accept-Encoding header takes this coding (a q of 0 refuses it; "*" takes the rest).
    static bool Accepts(std::string_view acceptEncoding, std::string_view coding);

private:
    struct Compressed {
        std::int64_t size = 0;
        std::int64_t modified = 0;  // nanoseconds
        std::uint64_t used = 0;     // when it was last sent, in lookups
        std::shared_ptr<const std::string> body;
    };
    std::shared_ptr<const std::string> Gzipped(const std::filesystem::path& real, boost::beast::file& file,
                                               std::int64_t size, std::int64_t modified) const;

    std::filesystem::path root_;
    std::uint64_t maxFileBytes_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, Compressed> compressed_;
    mutable std::uint64_t compressedBytes_ = 0;
    mutable std::uint64_t lookups_ = 0;
};

}  // namespace tess::server
