// Submitted logs as the server takes them: base64, then gzip expanded up to a limit. Whatever comes,
// an expansion stops at the limit, and what the server compresses expands back to itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "server/tournament/Crypto.h"
#include "server/tournament/LogCodec.h"

namespace {

using namespace tess::server;

constexpr size_t kLimit = 1 << 20;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void Expand(std::string_view gz) {
    std::string out;
    const auto outcome = LogCodec::Expand(gz, kLimit, out);
    if (outcome == LogCodec::Outcome::Ok) Check(out.size() <= kLimit);
    if (outcome == LogCodec::Outcome::TooLarge) Check(out.empty());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Crypto::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    Expand(in);
    if (const auto decoded = Crypto::FromBase64(in)) Expand(*decoded);
    if (size <= kLimit) {
        std::string back;
        Check(LogCodec::Expand(LogCodec::Compress(in), kLimit, back) == LogCodec::Outcome::Ok);
        Check(back == in);
    }
    return 0;
}
