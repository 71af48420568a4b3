#pragma once
// The camera's own storage: local-storage settings with their schedule
// (LocalStorConfig), the memory card as the camera reports it (TfCardConfig)
// and the card state read from it (TFStatus).
//
// Plain values filled once by the mapping; safe to read from any thread.
#include <string_view>

#include "camera/policy.h"
#include "camera/record_base.h"

namespace norvale::camera {

enum class TFStatus { NoCard, Normal, Error, Deleting, Formatting, NotSupportFileSystem };

// The case whose raw text ("1" to "6") equals `raw` exactly; none otherwise.
std::optional<TFStatus> tfStatusFromRaw(std::string_view raw);
std::string_view rawValue(TFStatus status);

struct LocalStorConfig : ResultModel {
  std::optional<bool> enable;
  Text storageType;
  Text writeMode;  // "1": overwrite when the card is full
  Text triggerMode;
  Text nasPath;
  Text playUrlRoot;  // base address of the card's recordings
  std::optional<std::vector<Policy>> policies;
  Text quality;
  Text remoteTFUrl;  // the same through the remote path

  static constexpr auto fields() {
    using L = LocalStorConfig;
    return std::make_tuple(field("enable", &L::enable), field("storageType", &L::storageType),
                           field("writeMode", &L::writeMode), field("triggerMode", &L::triggerMode),
                           field("nasPath", &L::nasPath), field("playUrlRoot", &L::playUrlRoot),
                           field("policies", &L::policies), field("quality", &L::quality),
                           field("remoteTFUrl", &L::remoteTFUrl));
  }

  // Localised action on a full card for a write-mode text (the argument, not
  // the record's field): "set_tfcard_full_action_cover" for exactly "1",
  // "set_tfcard_full_action_stop" for anything else or none.
  static std::string cardWriteMode(const std::optional<std::string>& writeMode);
};

struct TfCardConfig : ResultModel {
  Text status;  // raw TFStatus text
  Text label;
  Text serialNo;
  Text manufacturerId;
  Text manufactureDate;
  Text oemId;
  Text hwReversion;
  Text fwReversion;
  Text capacityBytes;
  Text freespaceBytes;

  static constexpr auto fields() {
    using T = TfCardConfig;
    return std::make_tuple(field("status", &T::status), field("label", &T::label),
                           field("serialNo", &T::serialNo), field("manufacturerId", &T::manufacturerId),
                           field("manufactureDate", &T::manufactureDate), field("oemId", &T::oemId),
                           field("hwReversion", &T::hwReversion), field("fwReversion", &T::fwReversion),
                           field("capacityBytes", &T::capacityBytes),
                           field("freespaceBytes", &T::freespaceBytes));
  }

  // The card state; NoCard when the status is absent or not one of "1".."6".
  TFStatus tfCardStatus() const;
};

}  // namespace norvale::camera
