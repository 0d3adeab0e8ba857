#include "platform/sdk/OwnerLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

namespace tess {

namespace {
std::string Prefix(const std::filesystem::path& database) {
    return database.filename().string() + ".owner-";
}
}  // namespace

OwnerLock::OwnerLock(std::filesystem::path path, std::string name, int fd)
    : path_(std::move(path)), name_(std::move(name)), fd_(fd) {}

std::unique_ptr<OwnerLock> OwnerLock::Take(const std::filesystem::path& database) {
    // The process id names the copy for a reader; the random part keeps a later process that is given
    // the same id from passing for it.
    std::random_device device;
    char nonce[17];
    std::snprintf(nonce, sizeof nonce, "%08x%08x", device(), device());
    std::string name = Prefix(database) + std::to_string(::getpid()) + "-" + nonce;
    std::filesystem::path path = database.parent_path() / name;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        std::error_code ec;
        std::filesystem::remove(path, ec);
        return nullptr;
    }
    return std::unique_ptr<OwnerLock>(new OwnerLock(std::move(path), std::move(name), fd));
}

OwnerLock::~OwnerLock() {
    // Removed while still held, so no other copy ever finds it unheld and half gone.
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    ::close(fd_);
}

bool OwnerLock::IsOwnName(const std::filesystem::path& database, const std::string& name) {
    const std::string prefix = Prefix(database);
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-')) return false;
    }
    return true;
}

bool OwnerLock::Held(const std::filesystem::path& database, const std::string& name) {
    if (!IsOwnName(database, name)) return false;
    const std::filesystem::path path = database.parent_path() / name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;  // no file: its copy ended and took it away, or never made one
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

void OwnerLock::RemoveStale(const std::filesystem::path& database, const std::string& name) {
    if (!IsOwnName(database, name) || Held(database, name)) return;
    std::error_code ec;
    std::filesystem::remove(database.parent_path() / name, ec);
}

}  // namespace tess
