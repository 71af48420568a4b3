// deps: norvale::messages
// Arbitrary bytes as a push notification's payload and as an event message
// body: reading never throws or faults, the action is always one of the
// table's, and a payload written back reads back to the same text.
#include "messages/push_payload.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cloud/json_mapping.h"

namespace {

using namespace norvale;

template <class R>
void roundTrip(const R& record) {
  const std::string text = cloud::recordToText(record);
  auto again = cloud::recordFromText<R>(text);
  if (!again || cloud::recordToText(*again) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto payload = cloud::recordFromText<messages::ApnsModel>(text)) {
    const messages::EMCAction action = payload->alertType();
    if (messages::emcActionFromRaw(messages::rawValue(action)) != action) std::abort();
    if (payload->type && messages::emcActionFromRaw(*payload->type) &&
        action == messages::EMCAction::EMC_NONE && *payload->type != "404")
      std::abort();
    roundTrip(*payload);
  }
  if (auto body = cloud::recordFromText<messages::MessageBody>(text)) roundTrip(*body);
  return 0;
}
