#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tess {

// SHA-256 (FIPS 180-4), for the fingerprint of a trace. Feed bytes with Update, then read Hex once.
class Sha256 {
public:
    Sha256();
    void Update(std::string_view bytes);
    // The digest as 64 lower-case hex digits; ends the hash.
    std::string Hex();

    static std::string Of(std::string_view bytes);

private:
    void Block(const uint8_t* block);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> buffer_{};
    size_t buffered_ = 0;
    uint64_t length_ = 0;  // bytes
};

}  // namespace tess
