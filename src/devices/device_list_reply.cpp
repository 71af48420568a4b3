/*
 * Round-trips the account record through JSON so the device layer's own field mapping fills its
 * typed records.
 */
#include "devices/device_list_reply.h"

namespace norvale::devices {

std::shared_ptr<DevicesModel> devicesModelFrom(const account::DevicesModel& reply) {
  auto model = std::make_shared<DevicesModel>();
  cloud::fill(*model, cloud::recordToJson(reply));
  return model;
}

}  // namespace norvale::devices
