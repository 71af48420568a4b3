#pragma once
// Simulated cameras (two stream sizes, 320x240 and 160x120, a frame every
// 20 ms) on the in-memory link, dialled by the real player bridge and
// connection manager; what the live player and the main screen meet in
// their end-to-end tests. Gone, it drops the connections, stops the cameras
// and takes the link away.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../session/connection/connection_fakes.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "session/connection/kr_connection_manager.h"
#include "session/connection/yf_management.h"
#include "simcamera/in_memory_link.h"
#include "simcamera/sim_camera.h"

namespace norvale::test {

struct SimCameraRig {
  // A camera that listens on the link, and what the device layer says of it.
  struct Listening {
    std::string id;
    session::test::FakeCamera facts;
  };

  SimCameraRig(const std::string& id, const std::string& key, std::vector<std::string> listed)
      : SimCameraRig({{id, {.key = key}}}, std::move(listed)) {}
  // `extra` ids (a gateway's sub-devices) are known to the device layer and
  // listen nowhere of their own.
  SimCameraRig(std::vector<Listening> listening, std::vector<std::string> listed,
               std::map<std::string, session::test::FakeCamera> extra = {}) {
    simcamera::MediaOptions options;
    options.sizes = {{320, 240}, {160, 120}};
    std::string error;
    media = simcamera::CameraMedia::make(options, &error);
    EXPECT_TRUE(media) << error;
    session::setSessionTransport(link);
    config.frameInterval_ms = 20;
    for (std::size_t i = 0; i < listening.size(); ++i) {
      facts->cameras[listening[i].id] = listening[i].facts;
      config.deviceId = listening[i].id;
      config.accessKey = listening[i].facts.key;
      if (!media) continue;
      if (i == 0) {
        restartCamera();
      } else {
        others.push_back(std::make_unique<simcamera::SimCamera>(link->device(), config, media));
        others.back()->start();
      }
    }
    if (!listening.empty()) {
      config.deviceId = listening[0].id;
      config.accessKey = listening[0].facts.key;
    }
    for (auto& [id, fake] : extra) facts->cameras[id] = fake;
    facts->list = std::move(listed);
    // The bridge takes the transport installed when it is made.
    bridge = std::make_shared<session::YFManagement>(facts);
    manager = std::make_unique<session::KRConnectionManager>(
        facts, bridge, platform::MainQueue::shared(), center, [](std::function<void()> task) { task(); });
  }
  ~SimCameraRig() {
    manager->Clean();
    if (camera) camera->stop();
    for (auto& other : others) other->stop();
    session::setSessionTransport(nullptr);
  }
  // A camera of the first one's id and stream in place of the one running.
  void restartCamera() {
    if (camera) camera->stop();
    camera = std::make_unique<simcamera::SimCamera>(link->device(), config, media);
    camera->start();
  }

  std::shared_ptr<const simcamera::CameraMedia> media;
  std::shared_ptr<simcamera::InMemoryLink> link = std::make_shared<simcamera::InMemoryLink>();
  simcamera::SimCameraConfig config;
  std::unique_ptr<simcamera::SimCamera> camera;  // the first
  std::vector<std::unique_ptr<simcamera::SimCamera>> others;
  platform::NotificationCenter center;
  std::shared_ptr<session::test::FakeFacts> facts = std::make_shared<session::test::FakeFacts>();
  std::shared_ptr<session::YFManagement> bridge;
  std::unique_ptr<session::KRConnectionManager> manager;
};

}  // namespace norvale::test
