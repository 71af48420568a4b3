#pragma once
// The machine id the client identifies this computer by: /etc/machine-id (32
// hexadecimal digits) written as an upper-case 8-4-4-4-12 UUID. Read once and
// cached for the process. Safe from any thread.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace norvale::platform {

// The cached id; none when the file is missing or does not hold an id.
std::optional<std::string> machineId();

// The id in the text of a machine-id file: exactly 32 hexadecimal digits,
// optionally followed by white space; none for anything else.
std::optional<std::string> machineIdFromText(std::string_view text);

// Reads and parses one file (no caching).
std::optional<std::string> readMachineId(const std::filesystem::path& path);

// Points machineId() at another file and forgets the cached value (tests).
void setMachineIdPathForTesting(std::filesystem::path path);

}  // namespace norvale::platform
