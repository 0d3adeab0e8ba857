#pragma once

#include <filesystem>
#include <string_view>

namespace tess::server {

// The Content-Type of a site file, by its extension (any case); application/octet-stream for others.
std::string_view ContentTypeFor(const std::filesystem::path& file);

}  // namespace tess::server
