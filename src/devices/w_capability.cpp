/*
 * Derives views of a camera's capability record: the parsed quality list and two substring flags.
 * It also builds that record from a camera's raw capability object.
 */
#include "devices/w_capability.h"

#include <string_view>

#include "foundation/string_helpers.h"

namespace norvale::devices {
std::vector<camera::QualityModel> WCapability::qualitiesArr() const {
  std::vector<camera::QualityModel> out;
  if (!qualities) return out;
  for (auto item : splitAll(*qualities, ',')) {
    const auto parts = splitAll(item, ':');
    // For "2:SD" the label "SD" is passed first and the number "2" second; "3" and "a:b:c" are
    // skipped.
    if (parts.size() != 2) continue;
    out.emplace_back(trimWhiteSpace(parts[1]), trimWhiteSpace(parts[0]));
  }
  return out;
}

bool WCapability::isEthernetCamera() const {
  return networkConfig && networkConfig->find("eth") != std::string::npos;
}

bool WCapability::supportTf() const {
  return localStorageTypes && localStorageTypes->find("tf") != std::string::npos;
}

std::shared_ptr<const WCapability> capabilityOf(const camera::CameraModel* camera) {
  if (!camera || !camera->capability) return nullptr;
  auto record = cloud::recordFromJson<WCapability>(*camera->capability);
  // A capability object that fails mapping gives none, as an absent one does.
  if (!record) return nullptr;
  return std::make_shared<const WCapability>(std::move(*record));
}

}  // namespace norvale::devices
