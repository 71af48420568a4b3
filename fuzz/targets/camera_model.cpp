// deps: norvale::camera
// Feeds arbitrary bytes to the camera record: as a settings reply, and as the
// texts the records slice and read (times, versions, plan ends, range lists).
#include "camera/camera_model.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "camera/record_text.h"
#include "foundation/camera_utils.h"

namespace {

using namespace norvale::camera;

// Every device id gets a type from its length, so that all type branches run.
class LengthTypes final : public norvale::DeviceTypeSource {
 public:
  // A raw type from the id's length modulo 10, so ids of lengths 0 to 9 reach every raw value; a
  // 23-character id, for example, gives raw 3.
  std::optional<norvale::DeviceModeType> deviceType(std::string_view deviceId) const override {
    return norvale::deviceModeTypeFromRaw(static_cast<int64_t>(deviceId.size() % 10));
  }
};

// Calls each reader of a parsed record and drops the results; only a crash or a sanitizer report
// counts. Every optional section is checked first, since a parsed reply may lack any of them.
void exercise(const CameraModel& m) {
  (void)m.isCloudEnable();
  (void)m.batteryCapacity();
  (void)m.settingWifiSignalImage();
  (void)m.homeWifiSignalImage();
  (void)m.wifiSignalStrengthString();
  (void)m.settingHeaderNetworkImage();
  (void)m.homeNetworkImage();
  (void)m.playerNetworkImage();
  (void)m.settingHeaderNetworkString();
  if (m.base) (void)m.base->fwHaveNewVersion(), (void)m.base->isCharging();
  if (m.tfcardConfig) (void)m.tfcardConfig->tfCardStatus();
  if (m.localStorConfig) {
    (void)LocalStorConfig::cardWriteMode(m.localStorConfig->writeMode);
    if (m.localStorConfig->policies)
      for (const auto& p : *m.localStorConfig->policies) (void)p.formatStartTime(), (void)p.formatEndTime();
  }
  if (m.cloudStorConfig && m.cloudStorConfig->policies)
    for (const auto& p : *m.cloudStorConfig->policies) (void)p.formatStartTime(), (void)p.formatEndTime();
  // A fixed time rather than the clock, so that an input read against the plans behaves the same
  // on every run.
  const norvale::Date now{1765500000.0};
  if (m.cloudStorPlan) (void)m.cloudStorPlan->serviceIsVaild(now);
  if (m.protectionPlan) (void)m.protectionPlan->serviceIsVaild(now);
  if (m.privateRegionConfig) (void)m.privateRegionConfig->coordinateArea();
  if (m.detectionsConfig && m.detectionsConfig->share) (void)m.detectionsConfig->share->coordinateArea();
  // When the reply has no level, a fixed level text stands in, so the range comment still runs.
  if (m.pirConfig) {
    (void)m.pirConfig->defaultPirConfig();
    (void)m.pirConfig->detectionRangeComment(m.pirConfig->level.value_or("1:3.0,2:5.0"));
    (void)m.pirConfig->levelComment();
    (void)m.pirConfig->lengthComment();
  }
  if (m.floodlightConfig) {
    // Both floodlight windows are read; either may be empty and is then skipped.
    for (const auto& w : {m.floodlightConfig->timePolice1(), m.floodlightConfig->timePolice2()})
      if (w) (void)w->formatStartTime(), (void)w->formatEndTime();
  }
  if (m.hibernateConfig) (void)m.hibernateConfig->isOn();
  (void)norvale::cloud::recordToText(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A function-local static, so the type source is installed once per process, on the first input,
  // before any record is parsed.
  static const bool installed = [] {
    norvale::CameraUtils::setDeviceTypeSource(std::make_shared<LengthTypes>());
    return true;
  }();
  (void)installed;

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // With exceptions off, bad JSON gives a discarded value instead of throwing; only a record that
  // cameraModelFromJson accepts is exercised.
  const Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (auto m = cameraModelFromJson(j)) exercise(*m);

  // The raw bytes, which need not be UTF-8, through the text readings.
  (void)scheduleTimeText(std::string(text), "09:00");
  (void)windowTimeText(text);
  (void)strictDecimal(text);
  // The text is split at its middle: for 9 bytes, a 4-byte half against a 5-byte half, and the
  // slice starts at 4 % 7 = 4 and runs for 9 % 5 = 4.
  const size_t half = size / 2;
  (void)compareVersions(text.substr(0, half), text.substr(half));
  (void)utf16Slice(text, half % 7, size % 5);
  // A default PirConfig whose detectionRange is 0 to 3, taken from the size, so the raw text is
  // read as a level against each range setting.
  PirConfig pir;
  pir.detectionRange = static_cast<int64_t>(size % 4);
  (void)pir.detectionRangeComment(text);
  return 0;
}
