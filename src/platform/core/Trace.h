#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tess {

// Game events as JSON lines, each stamped with its frame ("--trace FILE"). Nothing in it reads a clock,
// so the same seed, rules and input give the same file byte for byte.
class Trace {
public:
    static bool Open(const std::filesystem::path& file);
    // False when the file lost some of what was written to it (a full disk, a reader that went away).
    static bool Close();
    // Keeps lines in memory as well (tests, the control protocol).
    static void Capture(bool enabled);
    static bool Enabled();
    static void Emit(const std::string& type, nlohmann::json fields = nlohmann::json::object());
    static const std::vector<std::string>& Captured();
    static void ResetProcessState();
};

}  // namespace tess
