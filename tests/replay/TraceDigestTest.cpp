/*
 * Checks TraceDigest's one-call SHA-256 hex against known values, then uses that call as the
 * reference for the incremental AddLine and Update.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "replay/TraceDigest.h"

namespace tess::test {
namespace {

TEST(TraceDigestTest, KnownDigests) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // The size labels a failure; the text itself could be a million characters.
    for (const auto& [input, digest] : cases)
        EXPECT_EQ(TraceDigest::Sha256Hex(input), digest) << input.size();
}

TEST(TraceDigestTest, LinesHashAsTheFileThatHoldsThem) {
    // A trace's digest is that of its file: every line followed by its line end, fed in any pieces.
    TraceDigest lines;
    std::string file;
    for (int i = 0; i < 40; ++i) {
        const std::string line = "{\"frame\":" + std::to_string(i * 37) + ",\"type\":\"score\"}";
        lines.AddLine(line);
        file += line + "\n";
    }
    TraceDigest pieces;
    // Seven-byte pieces cut across line ends and SHA-256's 64-byte blocks, so Update must carry a
    // partial block from call to call. At the end substr shortens the last piece by itself.
    for (size_t at = 0; at < file.size(); at += 7) pieces.Update(std::string_view(file).substr(at, 7));
    const std::string whole = TraceDigest::Sha256Hex(file);
    EXPECT_EQ(lines.Hex(), whole);
    EXPECT_EQ(pieces.Hex(), whole);
}

}  // namespace
}  // namespace tess::test
