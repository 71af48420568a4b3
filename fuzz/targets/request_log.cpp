// deps: norvale::cloud
// Arbitrary bytes as a reply body on the log path every finished exchange
// takes: read as the HTTP client reads a reply, then written as its log entry
// writes it. However deep the reply nests, the entry is written and its reply
// text reads back as JSON.
#include "cloud/request_log.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cloud/result_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace norvale::cloud;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const OrderedJson parameters = {{"data", {{"password", "p"}, {"name", std::string(text.substr(0, 16))}}}};
  const std::string url = "https://sdc.cloud.test/api/v1/x?token=t&q=" + std::string(text.substr(0, 32));
  const BodyJson body = readReplyBody(text, 200);
  if (body.json) {
    const std::string logged = redactedText(*body.json);
    if (Json::parse(logged, nullptr, /*allow_exceptions=*/false).is_discarded()) __builtin_trap();
    (void)successLogMessage("POST", url, parameters, *body.json);
  } else if (body.error) {
    (void)failureLogMessage("POST", url, parameters, body.error->eCode, body.error->eMessage);
  }
  return 0;
}
