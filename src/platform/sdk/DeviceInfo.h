#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tess {

// What the game knows about the device: a stable identifier (a random UUID v4 made on first start and
// kept in the data folder) and the name of the running platform.
class DeviceInfo {
public:
    static constexpr const char* FileName = "device-id";

    DeviceInfo(std::string deviceUniqueIdentifier, std::string platform);

    // Reads <dataFolder>/device-id, or makes a new identifier and writes it there. A missing or invalid
    // file gets a new identifier; one that cannot be written is reported and the identifier lasts for
    // this run only.
    static std::unique_ptr<DeviceInfo> LoadOrCreate(const std::filesystem::path& dataFolder);

    const std::string& DeviceUniqueIdentifier() const { return id_; }
    const std::string& Platform() const { return platform_; }

    static std::string NewUuidV4();
    // Lower-case canonical form, version 4, RFC 4122 variant.
    static bool IsUuidV4(std::string_view text);
    // "Linux", "Windows", "macOS", "Android", "iOS".
    static std::string RunningPlatform();

    // Until one is installed, a device with a fresh identifier for this process only.
    static DeviceInfo& Current();
    // nullptr installs such a fresh one.
    static void Install(std::unique_ptr<DeviceInfo> device);

private:
    std::string id_;
    std::string platform_;
};

}  // namespace tess
