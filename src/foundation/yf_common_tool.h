#pragma once
// Helpers of the player code: audio-session hooks (nothing to do on this
// platform), the per-camera folder in Documents, recording file names and two
// user-defaults helpers. Static; any thread; never throw.
//
// Camera ids and file names come from the cloud: one that is not a safe path
// component (separators, leading dot) gets the empty text and nothing is
// created.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/date_helpers.h"
#include "platform/value.h"

namespace norvale {

class YFCommonTool {
 public:
  YFCommonTool() = delete;

  static bool initAudioSessionForRecord() { return true; }
  static bool initAudioSessionForPlayer() { return true; }
  static bool exitAudioSession() { return true; }

  // Documents joined with `name`, created when missing (creation errors are
  // ignored and the path still returned).
  static std::string getCameraFolder(std::string_view name);
  // "<snCode>_<yyyy-MM-dd_HH-mm-ss>.mp4" in local time.
  static std::string GetRecordFileNameWithSnCode(std::string_view snCode, Date now = Date::now());
  // getCameraFolder(snCode) joined with fileName.
  static std::string GetRecordPathWithSNCode(std::string_view snCode, std::string_view fileName);

  // Stores a text (none removes the key) and writes the defaults out at once.
  static void saveNSStringToUserDefaultsWithKey(std::string_view key, std::optional<std::string> value);
  // Whatever is stored under the key, of any kind.
  static std::optional<platform::Value> getNSStringValueWithKey(std::string_view key);
};

}  // namespace norvale
