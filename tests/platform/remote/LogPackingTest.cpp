// A log packed without compressing (the browser page's way) unpacks as any gzip does, at every length
// around a stored block's limit and each base64 padding.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/remote/LogPacking.h"

namespace tess::test {
namespace {

TEST(LogPackingTest, AStoredPackUnpacksToTheSameLogAtEveryBlockAndPaddingEdge) {
    std::mt19937 random(11);
    for (size_t length : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(100), size_t(65534),
                          size_t(65535), size_t(65536), size_t(65537), size_t(131070), size_t(200001)}) {
        std::string log(length, '\0');
        for (char& c : log) c = static_cast<char>(random());
        const std::string packed = LogPacking::PackStored(log);
        EXPECT_EQ(packed.size() % 4, 0u) << length;
        const auto back = LogPacking::Unpack(packed);
        ASSERT_TRUE(back) << "length " << length;
        EXPECT_TRUE(*back == log) << "length " << length;
    }
}

TEST(LogPackingTest, AStoredPackWithOneWrongByteIsRefused) {
    std::string log = "{\"kind\":\"header\"}\n{\"kind\":\"frame\",\"n\":1}\n";
    std::string packed = LogPacking::PackStored(log);
    ASSERT_TRUE(LogPacking::Unpack(packed));
    // A byte of the log itself: the stored checksum no longer matches.
    packed[20] = packed[20] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(LogPacking::Unpack(packed));
}

}  // namespace
}  // namespace tess::test
