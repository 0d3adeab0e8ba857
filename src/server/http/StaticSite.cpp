/*
 * Maps a request path to something to send from the site folder: the file itself, a ready-made
 * compressed sibling, or a gzip body made here. The path is checked name by name, resolved through
 * symlinks, compared with the root, and then opened and checked again on the descriptor. Open()
 * may run on several threads: the state they share is the cache of gzip bodies with its byte total
 * and use counter, which Gzipped() touches only under the mutex. Bodies are handed out as shared
 * pointers, so evicting one does not take it from a request still using it.
 */
#include "server/http/StaticSite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <system_error>

#include "server/http/ContentType.h"

namespace tess::server {

namespace fs = std::filesystem;

namespace {

// The names of a request path, or nullopt when one of them may not be used.
std::optional<fs::path> RelativePath(std::string_view path) {
    if (!path.starts_with('/')) return std::nullopt;
    fs::path relative;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // "//a/./b/" becomes "a/b", and "/" becomes an empty path, which stands for the root
        // itself.
        if (name.empty() || name == ".") continue;
        // The explicit length 2 keeps the NUL in the set; a plain literal would end before it.
        if (name == ".." || name.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) {
            return std::nullopt;
        }
        // No name here holds a "/", so none can be absolute; appending an absolute path would
        // replace what stands before it.
        relative /= name;
    }
    return relative;
}

bool Inside(const fs::path& file, const fs::path& root) {
    // Compares whole components, so "/srv/site2/a" is not inside "/srv/site", as a text prefix
    // test would claim. Both paths must be canonical.
    return std::mismatch(root.begin(), root.end(), file.begin(), file.end()).first == root.end();
}

// The real path of `candidate` (symlinks resolved) when it exists and lies inside `root`.
std::optional<fs::path> Resolve(const fs::path& candidate, const fs::path& root) {
    std::error_code ec;
    fs::path real = fs::canonical(candidate, ec);
    if (ec || !Inside(real, root)) return std::nullopt;
    return real;
}

// Opens a resolved name as a regular file no larger than `maxBytes`.
StaticSite::Outcome OpenRegular(const fs::path& real, std::uint64_t maxBytes, boost::beast::file& out,
                                std::uint64_t& size, std::int64_t& modified) {
    // O_NOFOLLOW: the resolved name must not have become a symlink since it was checked; O_NONBLOCK: a
    // FIFO must not hang the thread in open() (it is refused below as not a regular file).
    int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return StaticSite::Outcome::NotFound;
    boost::beast::file file;
    // From here the file object owns the descriptor, and each early return below closes it.
    file.native_handle(fd);
    struct stat info {};
    // Asks about the open descriptor, not the name, so the answer holds for the very file that
    // will be read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return StaticSite::Outcome::NotFound;
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) return StaticSite::Outcome::TooLarge;
    boost::beast::error_code sizeError;
    size = file.size(sizeError);
    if (sizeError) return StaticSite::Outcome::NotFound;
    // One number in nanoseconds, for the cache to compare: 5 s and 20 ns give 5,000,000,020.
    modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    out = std::move(file);
    return StaticSite::Outcome::Found;
}

// The files worth compressing here when no compressed sibling came with them.
bool CompressibleHere(const fs::path& file) {
    std::string extension = file.extension().string();
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension == ".wasm" || extension == ".data" || extension == ".js";
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool SameNoCase(std::string_view a, std::string_view b) {
    // The size test must come first: this form of std::equal reads as many characters of b as a
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool StaticSite::HashedName(std::string_view name) {
    while (!name.empty()) {
        const size_t end = name.find_first_of(".-_");
        const std::string_view segment = name.substr(0, end);
        // In "app.3f9a1c2b.js" the middle segment has eight hex digits and counts as a hash;
        // "3f9a1c2" with seven does not. Eight plain decimal digits count too.
        if (segment.size() >= 8 &&
            std::ranges::all_of(segment, [](unsigned char c) { return std::isxdigit(c) != 0; }))
            return true;
        // Needed to end the loop: npos + 1 wraps to 0, and removing nothing would test the same
        // segment forever.
        if (end == std::string_view::npos) break;
        name.remove_prefix(end + 1);
    }
    return false;
}

bool StaticSite::Accepts(std::string_view header, std::string_view coding) {
    std::optional<bool> named, star;
    while (!header.empty()) {
        const size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        const size_t semicolon = item.find(';');
        const std::string_view name = Trim(item.substr(0, semicolon));
        bool refused = false;
        if (semicolon != std::string_view::npos) {
            std::string_view params = Trim(item.substr(semicolon + 1));
            if (params.size() >= 2 && (params[0] == 'q' || params[0] == 'Q') &&
                Trim(params.substr(1)).starts_with('=')) {
                // Spaces around "=" are dropped, so "q = 0.0" leaves "0.0". The weight is only a
                // yes or no here: "0.5" holds a 5 and is accepted just like "1".
                const std::string_view q = Trim(Trim(params.substr(1)).substr(1));
                // q=0, q=0.0, q=0.000: refused; anything else takes it.
                refused = !q.empty() && q.find_first_not_of("0.") == std::string_view::npos;
            }
        }
        if (SameNoCase(name, coding))
            named = !refused;
        else if (name == "*")
            star = !refused;
    }
    // An entry for the coding itself beats "*" wherever it stands: "gzip;q=0, *" refuses gzip but
    // takes br. With neither present, as in an empty header, the answer is no.
    return named.value_or(star.value_or(false));
}

StaticSite::StaticSite(fs::path root, std::uint64_t maxFileBytes)
    : root_(std::move(root)), maxFileBytes_(maxFileBytes) {}

StaticSite::Lookup StaticSite::Open(std::string_view path, std::string_view acceptEncoding) const {
    Lookup lookup;
    std::optional<fs::path> relative = RelativePath(path);
    if (!relative) return lookup;
    std::error_code ec;
    // Resolved anew for each request, so that Inside() compares two canonical paths even when the
    // configured root is relative or a symlink.
    fs::path root = fs::canonical(root_, ec);
    if (ec) return lookup;
    std::optional<fs::path> real = Resolve(root / *relative, root);
    if (!real) return lookup;
    // The name the client asked for decides its caching (a symlink without a hash is not immutable).
    std::string name = relative->filename().string();
    if (fs::is_directory(*real, ec)) {
        // Resolved again because index.html may itself be a symlink that leads out of the root.
        real = Resolve(*real / "index.html", root);
        if (!real) return lookup;
        // Otherwise a directory whose name looks like a hash would make its index page immutable.
        name = "index.html";
    }
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    boost::beast::file file;
    lookup.outcome = OpenRegular(*real, maxFileBytes_, file, size, modified);
    if (lookup.outcome != Outcome::Found) return lookup;
    // Taken from the original file, so "app.js.br" still goes out as text/javascript, with the
    // coding named separately.
    lookup.contentType = ContentTypeFor(*real);
    lookup.cacheControl = HashedName(name) ? kImmutable : kRevalidate;

    // A compressed sibling: the same checks as the file (inside the site, regular, not too large).
    bool sibling = false;
    for (const auto& [suffix, coding] :
         std::array<std::pair<std::string_view, std::string_view>, 2>{{{".br", "br"}, {".gz", "gzip"}}}) {
        fs::path candidate = *real;
        // Appends to the last name, giving "app.js.br"; the "/=" operator would look for a file
        // inside "app.js".
        candidate += suffix;
        std::optional<fs::path> compressed = Resolve(candidate, root);
        if (!compressed) continue;
        // Set before the client's preference is looked at: the plain answer must also say that it
        // varies, or a cache could give it to everyone.
        sibling = true;
        // The first match wins, so br goes before gzip when the client takes both, whatever their
        // weights.
        if (!Accepts(acceptEncoding, coding) || !lookup.contentEncoding.empty()) continue;
        boost::beast::file other;
        std::uint64_t otherSize = 0;
        std::int64_t otherModified = 0;
        if (OpenRegular(*compressed, maxFileBytes_, other, otherSize, otherModified) != Outcome::Found)
            continue;
        lookup.file = std::move(other);
        lookup.size = otherSize;
        lookup.contentEncoding = coding;
    }
    // A sibling turns off compression here even if this client cannot use it: with only a ".br"
    // file, a client that takes just gzip gets the plain one.
    const bool here = !sibling && CompressibleHere(*real);
    lookup.variesByEncoding = sibling || here;
    if (!lookup.contentEncoding.empty()) return lookup;
    if (here && Accepts(acceptEncoding, "gzip")) {
        if (auto body = Gzipped(*real, file, static_cast<std::int64_t>(size), modified)) {
            lookup.compressed = std::move(body);
            lookup.size = lookup.compressed->size();
            lookup.contentEncoding = "gzip";
            return lookup;
        }
    }
    lookup.file = std::move(file);
    lookup.size = size;
    return lookup;
}

std::shared_ptr<const std::string> StaticSite::Gzipped(const fs::path& real, boost::beast::file& file,
                                                       std::int64_t size, std::int64_t modified) const {
    const std::string key = real.string();
    {
        std::lock_guard lock(mutex_);
        auto it = compressed_.find(key);
        // Size and modification time must both match, so a changed file misses here and its new
        // body replaces the old entry.
        if (it != compressed_.end() && it->second.size == size && it->second.modified == modified) {
            it->second.used = ++lookups_;
            return it->second.body;
        }
    }
    // Compressed outside the lock: two first requests may both do it, and neither holds up the rest.
    std::string plain(static_cast<size_t>(size), '\0');
    boost::beast::error_code error;
    size_t got = 0;
    while (got < plain.size()) {
        const size_t n = file.read(plain.data() + got, plain.size() - got, error);
        // A read may return less than asked, hence the loop; zero bytes means the file has become
        // shorter than the size measured at opening.
        if (error || n == 0) return nullptr;
        got += n;
    }
    // Open() sends this same handle when no compressed body comes back, so it must stand at the
    // start again.
    file.seek(0, error);
    if (error) return nullptr;
    z_stream z{};
    // Window bits of 15 are zlib's largest window, and the added 16 asks for a gzip wrapper
    // instead of a zlib one.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return nullptr;
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH has room for the
    // whole output; the string is cut to its real length afterwards.
    auto out = std::make_shared<std::string>(deflateBound(&z, static_cast<uLong>(plain.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(plain.data());
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out->data());
    z.avail_out = static_cast<uInt>(out->size());
    const int rc = deflate(&z, Z_FINISH);
    out->resize(z.total_out);
    deflateEnd(&z);
    // Sent plain when it does not get smaller (already compressed data).
    if (rc != Z_STREAM_END || out->size() >= plain.size()) return nullptr;
    std::lock_guard lock(mutex_);
    auto& entry = compressed_[key];
    // A new key has no body yet and takes off nothing. When another thread stored the same file
    // meanwhile, its size comes off first: a total of 100 with an old body of 40 and a new one of
    // 30 goes to 60, then 90.
    compressedBytes_ -= entry.body ? entry.body->size() : 0;
    entry = {size, modified, ++lookups_, out};
    compressedBytes_ += out->size();
    // Drops the least recently used bodies until the total fits. The entry just stored has the
    // highest use number, so the others go first, and it stays even if it exceeds the limit alone.
    while (compressedBytes_ > kMaxCompressedBytes && compressed_.size() > 1) {
        auto oldest =
            std::min_element(compressed_.begin(), compressed_.end(),
                             [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        compressedBytes_ -= oldest->second.body->size();
        compressed_.erase(oldest);
    }
    return out;
}

}  // namespace tess::server
