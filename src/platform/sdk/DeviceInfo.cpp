/*
 * Supplies a device identifier, a random version 4 UUID, together with the name of the platform
 * the code was built for. LoadOrCreate reads the identifier from a file in the data folder, and
 * makes and saves a new one if the file is absent or fails IsUuidV4. The device in use sits in the
 * current ServiceContext; the default there has a fresh identifier that is not written to disk.
 */
#include "platform/sdk/DeviceInfo.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/core/ServiceContext.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace fs = std::filesystem;

namespace tess {

namespace {

struct InstalledDevice {
    std::unique_ptr<DeviceInfo> device =
        std::make_unique<DeviceInfo>(DeviceInfo::NewUuidV4(), DeviceInfo::RunningPlatform());
};
std::unique_ptr<DeviceInfo>& Installed() { return ServiceContext::Current().Get<InstalledDevice>().device; }

// Lower case only, matching what NewUuidV4 writes, so a stored identifier with capitals is
// rejected and replaced.
bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Writes beside the target and renames, so a crash never leaves half an identifier behind.
bool WriteAtomically(const fs::path& file, const std::string& text, std::string& why) {
    std::error_code ec;
    // The error is not checked here: if the folder is still absent, opening the temporary file
    // fails and is reported below.
    fs::create_directories(file.parent_path(), ec);
    // The temporary file shares the target's folder, so the rename stays within one file system
    // and can replace the target in one step.
    fs::path temp = file;
    temp += ".tmp";
    {
        // The inner block closes the stream before the rename, since Windows may refuse to rename
        // an open file.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text << '\n';
        // Buffered data may fail only when it is written out, so the flush has to come before the
        // check.
        out.flush();
        if (!out) {
            why = "cannot write " + temp.string();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) {
        why = ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace

DeviceInfo::DeviceInfo(std::string deviceUniqueIdentifier, std::string platform)
    : id_(std::move(deviceUniqueIdentifier)), platform_(std::move(platform)) {}

std::unique_ptr<DeviceInfo> DeviceInfo::LoadOrCreate(const fs::path& dataFolder) {
    const fs::path file = dataFolder / FileName;
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        std::getline(in, line);
        // Only the first line counts, and a carriage return left by a Windows line ending is
        // dropped so the length check can pass.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (IsUuidV4(line)) return std::make_unique<DeviceInfo>(line, RunningPlatform());
        Log::Error("Device identifier file " + file.string() + " is not valid; making a new identifier");
    }
    std::string id = NewUuidV4();
    std::string why;
    // A failed save is logged but not fatal; the caller still gets a device with a usable
    // identifier.
    if (!WriteAtomically(file, id, why))
        Log::Error("Cannot save the device identifier to " + file.string() + " (" + why +
                   "); it lasts for this run only");
    return std::make_unique<DeviceInfo>(std::move(id), RunningPlatform());
}

std::string DeviceInfo::NewUuidV4() {
    std::random_device device;
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const uint32_t word = device();
        for (size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
    }
    // The masks keep the low bits random and fix the high ones: 0xA7 in byte 6 becomes 0x47, and
    // 0xFF in byte 8 becomes 0xBF.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::string text;
    text.reserve(36);
    static constexpr char Digits[] = "0123456789abcdef";
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 land at characters 8, 13, 18 and 23, the places
        // IsUuidV4 checks; 32 digits and 4 dashes make 36.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += Digits[bytes[i] >> 4];
        text += Digits[bytes[i] & 0x0F];
    }
    return text;
}

bool DeviceInfo::IsUuidV4(std::string_view text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !IsHex(text[i])) return false;
    }
    // Character 19 is the high digit of byte 8, whose top two bits are 10, which leaves only 8, 9,
    // a or b.
    const char variant = text[19];
    return text[14] == '4' && (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

std::string DeviceInfo::RunningPlatform() {
#if defined(__ANDROID__)
    return "Android";
#elif defined(__APPLE__)
#if TARGET_OS_IPHONE
    return "iOS";
#else
    return "macOS";
#endif
#elif defined(_WIN32)
    return "Windows";
#elif defined(__linux__)
    return "Linux";
#else
    return "Unknown";
#endif
}

DeviceInfo& DeviceInfo::Current() {
    return *Installed();
}

void DeviceInfo::Install(std::unique_ptr<DeviceInfo> device) {
    // The earlier device is destroyed here, so references from Current() end with it.
    Installed() = device ? std::move(device) : std::make_unique<DeviceInfo>(NewUuidV4(), RunningPlatform());
}

}  // namespace tess
