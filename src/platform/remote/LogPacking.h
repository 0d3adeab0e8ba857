#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tess {

// An input log as a submission carries it: base64 of its gzip form (logs shrink about twelvefold).
class LogPacking {
public:
    static std::string Pack(std::string_view log);
    // The same form without compressing (a gzip stream of stored blocks, as any gzip reader takes it):
    // what the browser page sends, having no zlib. Logs go up twelve times larger.
    static std::string PackStored(std::string_view log);
    // The log again; nothing when the text is not a packed log (for tests and the outbox's own checks).
    static std::optional<std::string> Unpack(std::string_view packed);
};

}  // namespace tess
