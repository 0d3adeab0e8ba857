/*
 * Turns a relative asset path into a sprite in stages, each of which can end the load with a
 * logged error and the failure callback. The path's text is checked first, then the local file or
 * web address it leads to, then the shared cache is consulted, and only on a miss are bytes read
 * or downloaded and made into a sprite. The cache is one process-wide map of weak references keyed
 * by the unresolved full path, so "a.png" and "./a.png" are separate entries. The batch load runs
 * the single load once per path and collects what succeeds.
 */
#include "streaming/StreamSpriteLoader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string_view>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/io/AssetPaths.h"
#include "platform/io/ImageDecoder.h"
#include "platform/io/WebRequest.h"
#include "streaming/ImageHeader.h"
#include "platform/core/ServiceContext.h"

namespace tess {

namespace fs = std::filesystem;

namespace {

// Full path -> sprite. Weak: the cache shares sprites but never keeps one alive by itself.
std::unordered_map<std::string, std::weak_ptr<Sprite>>& CommonAssets() {
    static std::unordered_map<std::string, std::weak_ptr<Sprite>> assets;
    return assets;
}

// Why a relative path may not be used, or null. Checked on the text, before anything is touched.
const char* RefusalOf(const std::string& path) {
    // The depth counts how many folders below the root the path stands, and it may never drop
    // below zero on the way. "a/../b.png" goes 1, 0, 1 and passes; "a/../../b.png" goes 1, 0, -1
    // and is refused, even if later parts would lead back in.
    const fs::path p(path);
    if (p.has_root_path()) return "absolute path";
    int depth = 0;
    for (const fs::path& part : p) {
        if (part == "..") {
            if (--depth < 0) return "leaves the streamed-assets folder";
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
    }
    return nullptr;
}

// Compares whole path components, not characters, so "/data/ab/x" is not taken to lie within
// "/data/a". The root itself does not count as within. Both paths must already be canonical, or a
// link or ".." could make the answer wrong.
bool IsWithin(const fs::path& root, const fs::path& file) {
    auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return r == root.end() && f != file.end();
}

enum class LocalLookup { Found, Missing, Outside };

// Resolves symbolic links so a link inside the folder cannot hand out a file from elsewhere.
LocalLookup FindLocal(const std::string& folder, const std::string& full, fs::path& resolved) {
    // canonical() fails for a path that does not exist, and a folder is not a regular file, so
    // both come back as Missing. The root is resolved too, because the streamed-assets folder may
    // itself be reached through a link. The output path is set only on Found.
    std::error_code ec;
    const fs::path file = fs::canonical(full, ec);
    if (ec || !fs::is_regular_file(file, ec)) return LocalLookup::Missing;
    const fs::path root = fs::canonical(folder, ec);
    if (ec) return LocalLookup::Missing;
    if (!IsWithin(root, file)) return LocalLookup::Outside;
    resolved = file;
    return LocalLookup::Found;
}

std::optional<std::vector<uint8_t>> ReadAll(const fs::path& file, std::string& why) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    if (ec) {
        why = ec.message();
        return std::nullopt;
    }
    // Checked before the buffer is allocated; a file of exactly MaxFileBytes still passes.
    if (size > StreamSpriteLoader::MaxFileBytes) {
        why = "larger than " + std::to_string(StreamSpriteLoader::MaxFileBytes) + " bytes";
        return std::nullopt;
    }
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            why = std::strerror(errno);
            return std::nullopt;
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The size was taken before the file was opened, so a file that shrank in between comes up
        // short here instead of yielding a tail of zero bytes.
        if (static_cast<uintmax_t>(in.gcount()) != size) {
            why = "could not read the whole file";
            return std::nullopt;
        }
        return bytes;
    } catch (const std::exception& e) {
        // A failed allocation also ends as an ordinary load failure instead of an exception
        // leaving the routine.
        why = e.what();
        return std::nullopt;
    }
}

// A sprite over the whole decoded image: pivot at the centre, 100 pixels per unit.
std::shared_ptr<Sprite> MakeSprite(std::span<const uint8_t> bytes, std::string& why) {
    constexpr int Max = StreamSpriteLoader::MaxImageSide;
    const auto header = ImageHeader::Read(bytes);
    if (!header) {
        why = "not a PNG or JPEG image";
        return nullptr;
    }
    auto tooLarge = [&](int w, int h) {
        why = std::to_string(w) + " x " + std::to_string(h) + " is larger than " + std::to_string(Max) +
              " x " + std::to_string(Max);
    };
    // The announced size is tested before any decoding, so a small file claiming huge dimensions
    // costs no pixel memory. A side of exactly 4096 is accepted.
    if (header->width > Max || header->height > Max) {
        tooLarge(header->width, header->height);
        return nullptr;
    }
    // On this path the pixels are not decoded here, so damage behind a readable header does not
    // fail the load.
    if (ImageDecoder::DeferDecoding())
        return Sprite::Create(ImageDecoder::DeferredTexture({bytes.begin(), bytes.end()}, header->width,
                                                            header->height));
    auto image = ImageDecoder::DecodeMemory(bytes);
    if (!image || image->width <= 0 || image->height <= 0) {
        why = "cannot be decoded";
        return nullptr;
    }
    // The decoder's own result is checked again, since the first test relied only on what the
    // header announced.
    if (image->width > Max || image->height > Max) {
        tooLarge(image->width, image->height);
        return nullptr;
    }
    // The file's bytes stay as the pixels' source, so a GPU renderer can keep the only copy of the
    // pixels once it holds them (six pictures cycle on Home); they are decoded again if read later.
    const int width = image->width, height = image->height;
    auto texture = ImageDecoder::DeferredTexture({bytes.begin(), bytes.end()}, width, height, std::move(image->rgba));
    if (!ImageDecoder::KeepCheckedPixels()) texture->ReleasePixels();
    return Sprite::Create(std::move(texture));
}

}  // namespace

// Load builds the same string for its cache key; the two must stay identical, or Cached would miss
// sprites that Load stored.
std::string StreamSpriteLoader::FullPath(const std::string& path) {
    return AssetPaths::StreamingDir().string() + "/" + path;
}

// An entry whose sprite has died gives null from lock(), the same as no entry. It is left in the
// map until the next Load of that path erases it.
std::shared_ptr<Sprite> StreamSpriteLoader::Cached(const std::string& path) {
    auto& assets = CommonAssets();
    auto it = assets.find(FullPath(path));
    return it == assets.end() ? nullptr : it->second.lock();
}

// Sprites still held elsewhere stay valid, but a later Load of their path makes a new one.
void StreamSpriteLoader::ResetProcessState() {
    CommonAssets().clear();
}

// The path and callbacks are taken by value so that they live in the coroutine's frame across the
// wait for a download. The lambdas below capture that frame by reference, which holds because they
// are called only from within this routine.
Routine StreamSpriteLoader::Load(std::string path, LoadedCallback onLoaded, FailedCallback onFailed) {
    const std::string folder = AssetPaths::StreamingDir().string();
    const std::string full = folder + "/" + path;
    // The folder itself may be an address (TESS_ASSETS_DIR=https://...).
    const bool address = full.find("://") != std::string::npos;

    auto missing = [&](const char* refusal) {
        if (refusal) Log::Warning("Streamed asset refused (" + std::string(refusal) + "): " + path);
        Log::Error("No file found " + full);
        if (onFailed) onFailed();
    };
    auto failed = [&](std::string_view what, const std::string& why) {
        Log::Error(std::string(what) + full + ": " + why);
        if (onFailed) onFailed();
    };

    // Applies to web addresses as well, before any file lookup or request is made.
    if (const char* refusal = RefusalOf(path)) {
        missing(refusal);
        co_return;
    }
    fs::path local;
    if (address) {
        if (!WebRequest::IsFetchable(full)) {
            missing("only https addresses are fetched");
            co_return;
        }
    } else {
        switch (FindLocal(folder, full, local)) {
            case LocalLookup::Found:
                break;
            case LocalLookup::Missing:
                missing(nullptr);
                co_return;
            case LocalLookup::Outside:
                missing("a link out of the streamed-assets folder");
                co_return;
        }
    }

    // The lookup comes after the file check, so a local file that has been deleted is reported
    // missing even while its sprite is alive.
    auto& assets = CommonAssets();
    if (auto it = assets.find(full); it != assets.end()) {
        if (auto sprite = it->second.lock()) {
            if (onLoaded) onLoaded(std::move(sprite));
            co_return;
        }
        // Dropped now so that no dead entry remains if the load below fails.
        assets.erase(it);
    }

    std::vector<uint8_t> bytes;
    if (address) {
        WebRequest::Options options;
        options.timeoutSeconds = DownloadTimeoutSeconds;
        options.maxBytes = MaxFileBytes;
        std::shared_ptr<WebRequest> request = WebRequest::Get(full, options);
        // Picked up on the main thread, at the earliest in the next frame. If this routine is stopped
        // meanwhile, dropping the request cancels it and nothing runs or is cached.
        const int64_t startFrame = Engine::Current().FrameCount();
        // The frame test comes first, so the request is not polled in the frame that started it,
        // even if the answer is already there.
        WaitUntil arrived([request, startFrame] {  // named: see the co_await note in the header
            return Engine::Current().FrameCount() > startFrame && request->Poll();
        });
        co_await arrived;
        if (!request->response().ok) {
            failed("Download failed ", request->response().error);
            co_return;
        }
        bytes = request->response().body;
    } else {
        std::string why;
        auto read = ReadAll(local, why);
        if (!read) {
            failed("Cannot read ", why);
            co_return;
        }
        bytes = std::move(*read);
    }

    std::string why;
    std::shared_ptr<Sprite> sprite = MakeSprite(bytes, why);
    if (!sprite) {
        failed("Not a usable image ", why);
        co_return;
    }
    // Stored before the sprite is moved into the callback; afterwards the pointer would be empty.
    // The entry is weak, so if the callback keeps no reference the sprite dies and the next load
    // starts over. Two downloads of one path that overlap each make a sprite, and the later one
    // replaces the entry.
    assets[full] = sprite;
    if (onLoaded) onLoaded(std::move(sprite));
}

Routine StreamSpriteLoader::Load(std::vector<std::string> paths, BatchCallback onLoaded) {
    // Holds strong references until the end, so a path listed twice finds its first sprite still
    // in the cache. A failed path leaves no gap: three paths with the second missing give two
    // sprites, so positions need not match the input. An empty list still calls onLoaded, with no
    // sprites.
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (std::string& path : paths) {
        Routine load =
            Load(std::move(path), [&sprites](std::shared_ptr<Sprite> s) { sprites.push_back(std::move(s)); });
        co_await load;
    }
    if (onLoaded) onLoaded(std::move(sprites));
}

namespace {
// Put back with every other process-wide state (ServiceContext::ResetStatics).
[[maybe_unused]] const bool resets = ServiceContext::OnReset(&StreamSpriteLoader::ResetProcessState);
}  // namespace

}  // namespace tess
