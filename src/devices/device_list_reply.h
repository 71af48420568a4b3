#pragma once
// The account client's device-list record (whose device entries it keeps as
// raw JSON) read into the device layer's typed records, by the same field
// mapping: the account layer sits below the device layer and cannot name
// ConDeviceModel or DevGeneralModel itself.
#include <memory>

#include "account/device_list_models.h"
#include "devices/device_records.h"

namespace norvale::devices {

// Never null; an entry that is not an object does not fill its list.
std::shared_ptr<DevicesModel> devicesModelFrom(const account::DevicesModel& reply);

}  // namespace norvale::devices
