/*
 * Reads one secret, letting a named file win over the environment variable: once a file is named,
 * the variable is not consulted, even if opening the file fails.
 */
#include "server/main/Secrets.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace tess::server {

std::optional<std::string> Secrets::Read(const std::string& file, const char* variable, std::string& error) {
    if (!file.empty()) {
        std::ifstream in(file);
        if (!in) {
            error = "cannot read " + file;
            return std::nullopt;
        }
        // A loose mode only warns: error is set but the value is still returned, so callers must
        // test the result, not error.
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
            error = "warning: " + file + " can be read by other users (chmod 600 it)";
        std::string line;
        std::getline(in, line);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        return line;
    }
    if (const char* v = std::getenv(variable); v && *v) return std::string(v);
    return std::nullopt;
}

}  // namespace tess::server
