/*
 * Ties a temporary folder's life to an object: the constructor makes it or throws, WriteNew adds
 * files, and the destructor deletes the whole tree.
 */
#include "replay/PrivateFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace tess {

PrivateFolder::PrivateFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a private temporary folder: " + std::string(std::strerror(errno)));
    path_ = pattern;
}

PrivateFolder::~PrivateFolder() {
    // Taking the error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);  // removes links, never what they point at
}

bool PrivateFolder::WriteNew(const std::string& name, const std::string& text) const {
    const std::string file = (path_ / name).string();
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        // A write may take only part of the text, so each pass goes on from done.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    // close can report a late write error, so it counts too; a partial file stays until the folder
    // goes.
    return ::close(fd) == 0 && done == text.size();
}

}  // namespace tess
