#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tess::server {

// Input logs travel and are stored gzip-compressed (they shrink about twelvefold). Expanding stops at a
// limit, so a small upload cannot become a huge log.
class LogCodec {
public:
    enum class Outcome { Ok, NotGzip, TooLarge };
    static Outcome Expand(std::string_view gz, size_t limit, std::string& out);
    static std::string Compress(std::string_view text);
};

}  // namespace tess::server
