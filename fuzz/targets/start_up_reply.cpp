// deps: norvale::cloud
// Feeds arbitrary bytes to the start-up reply: the envelope and record
// mapping, every derived question, the update policy, the base-URL update and
// the keyed archive of the record.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cloud/access_node_model.h"
#include "cloud/cloud_environment.h"
#include "cloud/net_api.h"
#include "cloud/start_up_model.h"
#include "cloud/startup_manager.h"
#include "platform/notification_center.h"

namespace {

using namespace norvale::cloud;

// Each derived answer of the record is asked for and thrown away; only a fault or a trap counts.
void exercise(const StartUpModel& m, std::string_view text) {
  (void)m.curMultiSdc();
  (void)m.supportOnvif(std::nullopt);
  (void)m.supportOnvif(std::string(text.substr(0, 8)));
  (void)m.isChina();
  (void)m.navTitle();
  (void)m.clickedUrl();
  (void)m.startTimeStamp();
  (void)m.endTimeStamp();
  (void)m.duration();
  (void)m.imageUrl();
  (void)m.dataCentreUrl(std::string(text.substr(0, 4)));
  // The region texts include "null" and the empty text, next to two ordinary codes.
  for (const char* region : {"US", "O1", "null", ""}) (void)m.getMallUrl(std::string(region));
  // The upgrade rule is asked against a fixed version text and a fresh in-memory environment.
  if (m.appVersion) (void)m.appVersion->upgradeRule("1.2.24011501", MemoryCloudEnvironment());
  // The record is archived and read back; the result is not compared with the original.
  auto back = norvale::platform::unarchiveObjectWithData<StartUpModel>(
      norvale::platform::archivedDataWithRootObject(m));
  (void)back;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // These objects are static, so what setNetInfo, setModel and setAccessNode leave behind carries
  // over from one input to the next.
  static norvale::platform::NotificationCenter center;
  static auto environment = std::make_shared<MemoryCloudEnvironment>();
  static NetAPI api(environment, CloudConfig::builtIn(), center, "/nonexistent");
  static StartupManager manager("1.2.240301", center);

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Json body = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  // Since exceptions are off, malformed JSON gives a discarded value and ends the run.
  if (body.is_discarded()) return 0;
  const auto reply = parse<StartUpModel>(body);
  if (reply.record) {
    exercise(*reply.record, text);
    // Each accepted record goes to both the API and the start-up manager, after its own answers
    // have been exercised.
    api.setNetInfo(reply.record->appConfig.get());
    manager.setModel(reply.record);
  }
  // The same body is also read, on its own, as an access node record.
  if (auto node = recordFromJson<AccessNodeModel>(body)) (void)api.setAccessNode(*node);
  return 0;
}
