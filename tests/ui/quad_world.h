#pragma once
// The quad-screen views on the device layer of a scripted cloud and a
// connection manager over a recording bridge (no camera behind it): cameras
// A to D online and named, E offline, H hibernating, N listed without its
// settings record, S a revoked share, V a valid share; a quad-group store
// of "ann" in a temporary defaults file; pictures counted, not drawn.
#include <memory>
#include <string>

#include "../session/connection/connection_fakes.h"
#include "picture_log.h"
#include "pixels.h"
#include "platform/notification_center.h"
#include "platform/user_defaults.h"
#include "player_world.h"
#include "support/temp_dir.h"
#include "ui/quad/quad_services.h"

namespace norvale::test {

struct QuadWorld {
  static constexpr const char* kCapability = R"({"ptz": "1", "qualities": "1:SD,2:HD"})";

  QuadWorld() {
    using cloud::Json;
    for (const char* id : {"A", "B", "C", "D"})
      world.addCamera(id, 1, kCapability, 2, Json{{"aliasName", std::string("Camera ") + id}});
    world.addCamera("E", 1, kCapability, 1, Json{{"aliasName", "Cellar"}});
    world.addCamera("H", 1, kCapability, 8, Json{{"aliasName", "Sleepy"}});
    world.addCamera("N", 1, kCapability, 2, Json{{"aliasName", "New"}}, false);
    world.addCamera("S", 1, kCapability, 2,
                    Json{{"aliasName", "Taken"}, {"conType", "1"}, {"conStatus", "0"}});
    world.addCamera("V", 1, kCapability, 2,
                    Json{{"aliasName", "Lent"}, {"conType", "1"}, {"conStatus", "1"}});
    facts->list = {"A", "B", "C", "D", "E", "H", "N", "S", "V"};
    manager = std::make_unique<session::KRConnectionManager>(
        facts, bridge, platform::MainQueue::shared(), center, [](std::function<void()> task) { task(); });
    ui::QuadGroupStore::Services stored;
    stored.defaults = &defaults;
    stored.userName = [] { return std::optional<std::string>("ann"); };
    stored.center = &center;
    stored.now_s = [] { return 1'700'000'000.0; };
    store = std::make_unique<ui::QuadGroupStore>(stored);
  }
  ~QuadWorld() { manager->Clean(); }

  ui::QuadServices services() {
    ui::QuadServices s;
    s.player.connections = manager.get();
    s.player.facts = facts;
    s.player.queries = &world.queries;
    s.player.resolutions = &world.status;
    s.player.center = &center;
    s.player.pictureView = [](QWidget*) { return std::make_unique<PictureLog>(); };
    s.devices = &world.devices;
    s.store = store.get();
    s.coverFolder = [this] { return std::optional<std::string>(covers.path().string()); };
    return s;
  }
  // The camera's connection is up (as the manager marks it on state 10).
  void connect(const std::string& id) { manager->modelFoeCameraID(id)->setStatus(2); }

  ManualMainQueue queue;
  PlayerWorld world;
  platform::NotificationCenter center;
  std::shared_ptr<session::test::FakeFacts> facts = std::make_shared<session::test::FakeFacts>();
  std::shared_ptr<session::test::FakeBridge> bridge = std::make_shared<session::test::FakeBridge>();
  std::unique_ptr<session::KRConnectionManager> manager;
  TempDir folder;
  TempDir covers;
  platform::UserDefaults defaults{folder.path() / "defaults.json"};
  std::unique_ptr<ui::QuadGroupStore> store;
};

}  // namespace norvale::test
