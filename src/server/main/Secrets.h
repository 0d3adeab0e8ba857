#pragma once

#include <optional>
#include <string>

namespace tess::server {

// Secrets come from a file (first line) or an environment variable, never from the command line (which
// every user of the machine can read) and are never printed.
class Secrets {
public:
    // The file's first line when a file is named, else the variable's value; null when neither gives one.
    // `error` says why a named file could not be read.
    static std::optional<std::string> Read(const std::string& file, const char* variable, std::string& error);
};

}  // namespace tess::server
