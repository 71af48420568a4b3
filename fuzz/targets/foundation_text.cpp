// deps: norvale::foundation
// Arbitrary bytes as server texts: the marker cuts, trimming, number
// readers, percent-coding, date-text readers and the machine-id reader.
// The first byte picks a marker length; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/calender_util.h"
#include "foundation/camera_utils.h"
#include "foundation/date_helpers.h"
#include "foundation/string_helpers.h"
#include "platform/machine_id.h"

using namespace norvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Empty inputs and inputs over 2048 bytes are ignored.
  if (size < 1 || size > 2048) return 0;
  // For the first byte 0x0a and the rest "abcdef", the marker length is 10 % 8 = 2, so the marker
  // is "ab" and the text is "cdef".
  const size_t marker_length = data[0] % 8;
  const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
  // Clamped, so that a rest shorter than the chosen length gives a shorter marker.
  const std::string_view marker = all.substr(0, std::min(marker_length, all.size()));
  const std::string_view text = all.substr(marker.size());

  (void)substring(text, marker, std::string_view(";"));
  // The count comes from the first byte, 0 to 15; the check traps when the cut is more than three
  // times as long as the text.
  if (auto cut = substring(text, marker, static_cast<int64_t>(data[0] % 16));
      cut && cut->size() > text.size() * 3)
    __builtin_trap();
  (void)subStringTo(text, marker);
  (void)subStringFrom(text, marker);
  (void)ignoreCaseEqual(text, marker);
  const std::string trimmed = trimSpaceAndNewline(text);
  // Trimming must be idempotent: trimming an already trimmed text changes nothing.
  if (trimSpaceAndNewline(trimmed) != trimmed) __builtin_trap();
  (void)trimString(text, marker);
  (void)trimAllString(text, marker);
  (void)toBool(text);
  (void)toInt(text);
  (void)toDouble(text);
  (void)toFloat(text);
  const std::string encoded = urlEncoded(text);
  // Encoding then decoding must give the text back; an empty encoding is not checked.
  if (!encoded.empty() && urlDecoded(encoded) != text) __builtin_trap();
  (void)urlDecoded(text);
  (void)CameraUtils::conver(text);
  (void)CameraUtils::getCountryCode(text);
  (void)toDate(text, "yyyy-MM-dd HH:mm:ss");
  (void)milliStampToDate(text, "HH:mm");
  (void)toTimeStamp(text, "yyyy-MM-dd'T'HH:mm:ssZ");
  (void)CalenderUtil::dateDescAll(text, "de");
  (void)CalenderUtil::dateMonAndYear(text, "zh");
  (void)CalenderUtil::getNextDayDateString(text);
  // Any machine id read from the text must be 36 characters long.
  if (auto id = platform::machineIdFromText(text); id && id->size() != 36) __builtin_trap();
  return 0;
}
