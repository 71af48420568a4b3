#pragma once
// The client's machine id, sent as the "x-agent-token" header and the
// "agentToken" value. Backed by the platform's machine id (read once, cached).
#include <optional>
#include <string>

namespace norvale {

class MacUUID {
 public:
  MacUUID() = delete;
  // The 36-character upper-case UUID; none when the machine has no readable
  // id (callers send the empty text). Any thread; never throws.
  static std::optional<std::string> uuidForDevice();
};

}  // namespace norvale
