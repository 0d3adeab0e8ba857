// The on-disk art cache: what is read back is what was drawn, and anything wrong with an entry (cut
// short, bit flips, another size, not a file at all, a folder that cannot be written) means the art is
// drawn again, never shown wrong and never a crash.
#include "art/ArtCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "art/ArtAtlas.h"
#include "art/ArtLibrary.h"
#include "support/TempFolder.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

class ArtCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ArtCache::SetFolder(folder.Path());
        ArtLibrary::Clear();
        ArtAtlas::Clear();
    }
    void TearDown() override {
        ArtCache::SetFolder(std::nullopt);
        ArtLibrary::Clear();
        ArtAtlas::Clear();
    }
    // The pixels the library hands out now, made afresh (the library forgets its textures first).
    static std::vector<uint8_t> Shown(ArtId id) {
        ArtLibrary::Clear();
        return ArtLibrary::Get(id)->Pixels();
    }
    fs::path Entry(const std::string& name) const {
        return ArtCache::VersionFolder(folder.Path()) / (name + ".rgba");
    }
    static std::vector<char> Bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Put(const fs::path& p, const std::vector<char>& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    test::TempFolder folder;
};

TEST_F(ArtCacheTest, ArtDrawnOnceIsStoredAndWhatIsStoredIsWhatShows) {
    const ArtId id = ArtId::Dot;
    const ArtInfo& info = ArtLibrary::Info(id);
    const std::vector<uint8_t> drawn = ArtLibrary::Generate(id)->Pixels();
    EXPECT_EQ(Shown(id), drawn);
    ASSERT_TRUE(fs::is_regular_file(Entry(info.name)));
    EXPECT_EQ(ArtCache::Read(info.name, info.width, info.height), drawn);
    // A sound entry is read, not drawn again: one written with other pixels is what the art shows.
    std::vector<uint8_t> other = drawn;
    for (size_t i = 0; i < other.size(); i += 4) other[i] = uint8_t(255 - other[i]);
    ArtCache::Write(info.name, info.width, info.height, other);
    EXPECT_EQ(Shown(id), other);
    // Asked at another size, the entry is no answer.
    EXPECT_FALSE(ArtCache::Read(info.name, info.width + 1, info.height).has_value());
}

TEST_F(ArtCacheTest, ABrokenEntryIsDrawnAgainAndMendedNeverShownOrFatal) {
    const ArtId id = ArtId::LogoTessaroo;
    const ArtInfo& info = ArtLibrary::Info(id);
    const std::vector<uint8_t> drawn = ArtLibrary::Generate(id)->Pixels();
    struct Damage {
        const char* what;
        std::function<void(const fs::path&)> apply;
    };
    const Damage damages[] = {
        {"empty", [](const fs::path& p) { Put(p, {}); }},
        {"cut in the header",
         [](const fs::path& p) {
             auto b = Bytes(p);
             b.resize(10);
             Put(p, b);
         }},
        {"cut in the pixels",
         [](const fs::path& p) {
             auto b = Bytes(p);
             b.resize(b.size() / 2);
             Put(p, b);
         }},
        {"one pixel byte flipped",
         [](const fs::path& p) {
             auto b = Bytes(p);
             b[b.size() / 2] = char(b[b.size() / 2] ^ 0x40);
             Put(p, b);
         }},
        {"a byte too many",
         [](const fs::path& p) {
             auto b = Bytes(p);
             b.push_back(0);
             Put(p, b);
         }},
        {"another magic",
         [](const fs::path& p) {
             auto b = Bytes(p);
             b[0] = 'X';
             Put(p, b);
         }},
        {"the header's size changed",
         [](const fs::path& p) {
             auto b = Bytes(p);
             b[8] = char(b[8] + 1);
             Put(p, b);
         }},
        {"garbage", [](const fs::path& p) { Put(p, std::vector<char>(300, '\x7f')); }},
        {"a folder in its place",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_directories(p / "inside");
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        const fs::path entry = Entry(info.name);
        if (fs::is_directory(entry)) fs::remove_all(entry);
        ASSERT_EQ(Shown(id), drawn);  // drawn, stored
        ASSERT_TRUE(fs::is_regular_file(entry));
        d.apply(entry);
        EXPECT_FALSE(ArtCache::Read(info.name, info.width, info.height).has_value());
        EXPECT_EQ(Shown(id), drawn);
        if (!fs::is_directory(entry)) {
            EXPECT_EQ(ArtCache::Read(info.name, info.width, info.height), drawn) << "mended";
        }
    }
}

TEST_F(ArtCacheTest, TheBoardAtlasIsCachedTooAndAFolderThatCannotBeWrittenOnlyCostsARedraw) {
    const std::vector<uint8_t> board = ArtAtlas::BoardTexture()->Pixels();
    ASSERT_TRUE(fs::is_regular_file(Entry("BoardAtlas")));
    ArtAtlas::Clear();
    EXPECT_EQ(ArtAtlas::BoardTexture()->Pixels(), board);

    // The cache folder is a file: nothing can be stored, the art is still right.
    const fs::path blocked = folder / "blocked";
    Put(blocked, {'x'});
    ArtCache::SetFolder(blocked);
    ArtAtlas::Clear();
    EXPECT_EQ(ArtAtlas::BoardTexture()->Pixels(), board);
    EXPECT_EQ(Shown(ArtId::Dot), ArtLibrary::Generate(ArtId::Dot)->Pixels());
    // No folder at all: neither read nor written.
    ArtCache::SetFolder(std::nullopt);
    EXPECT_FALSE(ArtCache::Read("BoardAtlas", ArtAtlas::BoardWidth(), ArtAtlas::BoardHeight()).has_value());
}

}  // namespace
}  // namespace tess
