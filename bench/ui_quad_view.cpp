// deps: norvale::ui norvale::app_shell norvale::simcamera norvale_test_support
// The four-tile view playing four simulated 1080p25 cameras through the
// product's whole path (connection manager, player bridge, each tile's
// pipeline, the OpenGL views on a virtual X server with Mesa's software
// renderer), until every camera has sent a fixed number of pictures.
// Figures, as ratios:
//  - "drawn_per_sent_min": pictures drawn by the slowest tile over the
//    pictures its camera sent meanwhile (goal: 1, every tile at the
//    camera's rate); "handed_per_sent_min" the same for the pictures the
//    pipelines handed to their views;
//  - the process's CPU time over the wall time of the same run, printed as
//    the ratio against "BM_Reference_WallTime" (goal: under 1, one core for
//    everything; the simulated cameras only send ready-made frames, so
//    nearly all of it is the client's).
#include <QApplication>
#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include <benchmark/benchmark.h>

#include "../tests/session/connection/connection_fakes.h"
#include "../tests/ui/counted_gl_view.h"
#include "../tests/ui/player_world.h"
#include "app/shell/application_setup.h"
#include "media/pipeline/av_head.h"
#include "platform/user_defaults.h"
#include "session/connection/yf_management.h"
#include "simcamera/in_memory_link.h"
#include "simcamera/sim_camera.h"
#include "support/ratio_main.h"
#include "support/temp_dir.h"
#include "support/virtual_display.h"
#include "ui/quad/multi_screen_vc.h"
#include "ui/video/gl_picture_view.h"
#include "ui/video/video_gl_view.h"

namespace {

using namespace norvale;
using namespace std::chrono_literals;

constexpr int kPictures = 100;  // per camera, measured
constexpr int kFps = 25;

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

using test::CountedGLView;

int videoFramesSent(simcamera::SimCamera& camera) {
  int video = 0;
  for (const auto& frame : camera.sentFrames())
    if (const auto head = media::readAVHead(frame); head && head->codec == media::kAVCodecH264) ++video;
  return video;
}

void pump(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    platform::MainQueue::shared().runUntilIdle();
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

double g_wall_seconds = 0;

void BM_FourTiles1080p25(benchmark::State& state) {
  simcamera::MediaOptions options;
  options.sizes = {{1920, 1080}};
  options.fps = kFps;
  options.frames = kFps;
  options.gop = kFps;
  std::string error;
  const auto media = simcamera::CameraMedia::make(options, &error);
  if (!media) {
    state.SkipWithError(error.c_str());
    return;
  }
  test::PlayerWorld world;
  auto link = std::make_shared<simcamera::InMemoryLink>();
  session::setSessionTransport(link);
  auto facts = std::make_shared<session::test::FakeFacts>();
  std::array<std::unique_ptr<simcamera::SimCamera>, 4> cameras;
  std::vector<ui::singleCameraModel> group;
  for (int i = 0; i < 4; ++i) {
    const std::string id = "BENCH-00000" + std::to_string(i + 1) + "-QUADS";
    world.addCamera(id, 1, R"({"qualities": "0:FHD"})");
    simcamera::SimCameraConfig config;
    config.deviceId = id;
    config.accessKey = "key";
    config.frameInterval_ms = 1000 / kFps;
    cameras[static_cast<std::size_t>(i)] =
        std::make_unique<simcamera::SimCamera>(link->device(), config, media);
    cameras[static_cast<std::size_t>(i)]->start();
    facts->cameras[id].key = "key";
    facts->list.push_back(id);
    group.push_back({id, i + 1});
  }
  platform::NotificationCenter center;
  session::KRConnectionManager manager(facts, std::make_shared<session::YFManagement>(facts),
                                       platform::MainQueue::shared(), center,
                                       [](std::function<void()> t) { t(); });
  test::TempDir folder;
  platform::UserDefaults defaults(folder.path() / "defaults.json");
  ui::QuadGroupStore::Services stored;
  stored.defaults = &defaults;
  stored.userName = [] { return std::optional<std::string>("bench"); };
  stored.center = &center;
  ui::QuadGroupStore store(stored);

  std::vector<CountedGLView*> views;
  ui::QuadServices services;
  services.player.connections = &manager;
  services.player.facts = facts;
  services.player.queries = &world.queries;
  services.player.resolutions = &world.status;
  services.player.center = &center;
  services.player.pictureView = [&views](QWidget* area) {
    auto view = std::make_unique<CountedGLView>(area);
    views.push_back(view.get());
    return view;
  };
  services.devices = &world.devices;
  services.store = &store;

  for (auto _ : state) {
    ui::MultiScreenVC view(services);
    view.resize(1280, 752);
    view.show();
    for (int i = 0; i < 4; ++i) manager.connectWithCameraID(facts->list[static_cast<std::size_t>(i)]);
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    auto all = [&](auto&& test) {
      for (int i = 0; i < 4; ++i)
        if (!test(i)) return false;
      return true;
    };
    while (!all([&](int i) {
      return manager.statusForCamera(facts->list[static_cast<std::size_t>(i)]) == 2;
    }) && std::chrono::steady_clock::now() < give_up)
      pump(20ms);
    const std::string id = store.saveGroup("", "Bench", group);
    view.playWithCameraList(group, id);
    // Warm-up: every tile has drawn its first picture.
    while (!all([&](int i) { return views[static_cast<std::size_t>(i)]->drawn() > 0; }) &&
           std::chrono::steady_clock::now() < give_up)
      pump(20ms);
    if (!all([&](int i) { return views[static_cast<std::size_t>(i)]->drawn() > 0; })) {
      state.SkipWithError("a tile drew no picture");
      break;
    }
    std::array<int, 4> sent{};
    std::array<std::uint64_t, 4> handed{}, drawn{};
    for (int i = 0; i < 4; ++i) {
      const auto at = static_cast<std::size_t>(i);
      sent[at] = -videoFramesSent(*cameras[at]);
      handed[at] = views[at]->handed();
      drawn[at] = views[at]->drawn();
    }
    const double cpu = processCpuSeconds();
    const auto wall = std::chrono::steady_clock::now();
    while (!all([&](int i) {
      return videoFramesSent(*cameras[static_cast<std::size_t>(i)]) + sent[static_cast<std::size_t>(i)] >=
             kPictures;
    }))
      pump(20ms);
    // The last pictures sent need their way through the pipelines.
    pump(200ms);
    const double cpu_spent = processCpuSeconds() - cpu;
    g_wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    double drawn_min = 1e9, handed_min = 1e9;
    for (int i = 0; i < 4; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const double camera_sent = videoFramesSent(*cameras[at]) + sent[at];
      drawn_min = std::min(drawn_min, static_cast<double>(views[at]->drawn() - drawn[at]) / camera_sent);
      handed_min = std::min(handed_min, static_cast<double>(views[at]->handed() - handed[at]) / camera_sent);
    }
    state.SetIterationTime(cpu_spent);
    state.counters["drawn_per_sent_min"] = drawn_min;
    state.counters["handed_per_sent_min"] = handed_min;
    state.counters["cpu_per_wall"] = cpu_spent / g_wall_seconds;
    view.stopAll();
    pump(100ms);
  }
  manager.Clean();
  for (auto& camera : cameras) camera->stop();
  session::setSessionTransport(nullptr);
}

// The wall time of the run above: CPU time over it is the share of one core.
void BM_Reference_WallTime(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(g_wall_seconds);
}

BENCHMARK(BM_FourTiles1080p25)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_WallTime)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  norvale::test::VirtualDisplay display;
  if (!display.StartForOpenGL()) return 1;
  int qt_argc = 1;
  QApplication application(qt_argc, argv);
  norvale::app::setUpApplication(application);
  return norvale::bench::RunWithRatios(argc, argv, {{"BM_FourTiles1080p25", "BM_Reference_WallTime"}});
}
