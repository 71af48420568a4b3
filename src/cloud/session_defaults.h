#pragma once
// The session settings of the shared cloud clients: the pinned trust of the
// configured cloud (its domain and pins from CloudConfig, plus the public
// keys of the certificate files in <resources>/certificates), the strict
// switch "sd_certificate_enabled" from the user defaults (false when absent),
// and, for tests and the demo, NORVALE_CA_FILE (the standard evaluation's
// trust store) and NORVALE_CONNECT_TO (comma-separated curl CONNECT_TO
// entries that keep every connection on loopback).
//
// Threads: any. The settings are read on each call; a client keeps the ones
// it was built with.
#include <optional>

#include "cloud/http_session.h"

namespace norvale::cloud {

HttpSessionConfig defaultSessionConfig();

// Replaces what defaultSessionConfig() returns (tests); none restores it.
void overrideDefaultSessionConfig(std::optional<HttpSessionConfig> config);

}  // namespace norvale::cloud
