#pragma once
// Replaces a file's contents all at once: writes a temporary file beside it,
// syncs it, renames it over the target and syncs the folder. Readers see the
// old or the new contents, never a mix. Creates the folder when missing.
// Returns false (and leaves the old file) on any failure.
#include <filesystem>
#include <string_view>

namespace norvale::platform {

bool writeFileAtomically(const std::filesystem::path& file, std::string_view contents);

}  // namespace norvale::platform
