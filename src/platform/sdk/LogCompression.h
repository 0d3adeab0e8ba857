#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tess {

// Input logs as the match records keep them: gzip (a long match's log shrinks about twelvefold), so
// that the file grows little per match and a submission holds little more than the log itself.
class LogCompression {
public:
    // Whether this build compresses (the browser build stores logs as they are).
    static bool Available();
    // gzip of `text`; nothing when this build cannot compress or zlib fails.
    static std::optional<std::string> Compress(std::string_view text);
    // The text back; nothing when `gzip` is not a whole, intact gzip stream.
    static std::optional<std::string> Decompress(std::string_view gzip);
};

}  // namespace tess
