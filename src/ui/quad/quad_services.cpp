/*
 * Fills in the quad views' dependencies and loads the cameras' cover thumbnails.
 * resolvedQuadServices replaces each empty member with the shared instance, the player's own
 * services included. coverThumbnail reads a camera's "<id>.jpg" from the cover folder and falls
 * back to the placeholder picture.
 */
#include "ui/quad/quad_services.h"

#include <filesystem>

#include "account/user_profile_manager.h"
#include "devices/devices_manager.h"
#include "foundation/path_component.h"
#include "ui/zl_image.h"

namespace norvale::ui {

QuadServices resolvedQuadServices(QuadServices services) {
  services.player = resolvedPlayerServices(std::move(services.player));
  if (!services.devices) services.devices = &devices::DevicesManager::sharedInstance();
  if (!services.store) services.store = &QuadGroupStore::shared();
  if (!services.coverFolder)
    services.coverFolder = [] { return account::UserProfileManager::shareInstance()->cameraPreviewPath(); };
  return services;
}

QImage coverThumbnail(const QuadServices& services, const std::string& cameraID, QSize size) {
  QImage picture;
  bool found = false;
  const std::optional<std::string> folder = services.coverFolder ? services.coverFolder() : std::nullopt;
  // A camera id is cloud text: it names a file only when it is a plain name.
  if (folder && isSafePathComponent(cameraID)) {
    const std::filesystem::path file = std::filesystem::path(*folder) / (cameraID + ".jpg");
    std::error_code error;
    // The error_code overload reports a failing check as false instead of throwing.
    if (std::filesystem::is_regular_file(file, error)) {
      found = true;
      // A file that exists but fails to load stays an empty image; the placeholder is used only
      // when there is no file.
      picture.load(QString::fromStdString(file.string()));
    }
  }
  if (!found) picture = ZLImage::defaultPlaceHolder();
  return ZLImage::resizeImage1(picture, QSizeF(size));
}

}  // namespace norvale::ui
