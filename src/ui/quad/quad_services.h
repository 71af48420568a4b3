#pragma once
// What the quad-screen views reach below them; an empty member takes the
// process's own (the shared managers, the standard store and centre).
#include <QImage>
#include <QSize>
#include <functional>
#include <optional>
#include <string>

#include "ui/player/video_player_vc.h"
#include "ui/quad/quad_group_store.h"

namespace norvale::devices {
class DevicesManager;
}

namespace norvale::ui {

struct QuadServices {
  PlayerServices player;  // handed to every tile's live player as well
  devices::DevicesManager* devices = nullptr;
  QuadGroupStore* store = nullptr;
  // The signed-in user's cover folder (UserProfileManager's cameraPreviewPath).
  std::function<std::optional<std::string>()> coverFolder;
};

QuadServices resolvedQuadServices(QuadServices services);

// The camera's cover picture ("<id>.jpg" in the cover folder; the
// placeholder picture when there is no such file) cut to `size` at its
// centre; read anew at every call. A file that is no picture gives an empty
// image.
QImage coverThumbnail(const QuadServices& services, const std::string& cameraID, QSize size);

}  // namespace norvale::ui
