#include "server/http/StaticSite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
        if (name.empty() || name == ".") continue;
        if (name == ".." || name.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) {
            return std::nullopt;
        }
        relative /= name;
    }
    return relative;
}

bool Inside(const fs::path& file, const fs::path& root) {
    return std::mismatch(root.begin(), root.end(), file.begin(), file.end()).first == root.end();
}

// The real path of `candidate` (symlinks resolved) when it exists and lies inside `root`.
std::optional<fs::path> Resolve(const fs::path& candidate, const fs::path& root) {
    std::error_code ec;
    fs::path real = fs::canonical(candidate, ec);
    if (ec || !Inside(real, root)) return std::nullopt;
    return real;
}

}  // namespace

StaticSite::StaticSite(fs::path root, std::uint64_t maxFileBytes)
    : root_(std::move(root)), maxFileBytes_(maxFileBytes) {}

StaticSite::Lookup StaticSite::Open(std::string_view path) const {
    Lookup lookup;
    std::optional<fs::path> relative = RelativePath(path);
    if (!relative) return lookup;
    std::error_code ec;
    fs::path root = fs::canonical(root_, ec);
    if (ec) return lookup;
    std::optional<fs::path> real = Resolve(root / *relative, root);
    if (!real) return lookup;
    if (fs::is_directory(*real, ec)) {
        real = Resolve(*real / "index.html", root);
        if (!real) return lookup;
    }
    // O_NOFOLLOW: the resolved name must not have become a symlink since it was checked; O_NONBLOCK: a
    // FIFO must not hang the thread in open() (it is refused below as not a regular file).
    int fd = ::open(real->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return lookup;
    boost::beast::file file;
    file.native_handle(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return lookup;
    if (static_cast<std::uint64_t>(info.st_size) > maxFileBytes_) {
        lookup.outcome = Outcome::TooLarge;
        return lookup;
    }
    boost::beast::error_code sizeError;
    lookup.file = std::move(file);
    lookup.size = lookup.file.size(sizeError);
    if (sizeError) {
        lookup.file = boost::beast::file();
        return lookup;
    }
    lookup.contentType = ContentTypeFor(*real);
    lookup.outcome = Outcome::Found;
    return lookup;
}

}  // namespace tess::server
