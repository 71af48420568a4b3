// deps: norvale::ui norvale::app_shell norvale_test_support
// Four OpenGL video views in one window, each fed 1080p pictures at 25 fps
// from a thread of its own (as four players' render threads do), drawn on a
// virtual X server with Mesa's software renderer. Figure: the main thread's
// CPU time per picture drawn ("main_ms_per_picture"), reported against the
// 40 ms frame interval, measured beside it as the reference; the goal is a
// ratio under 0.05. Of that, "paint_ms_per_picture" is the views' own work
// (upload and draw); the rest is Qt composing the window and, on the
// virtual display, handing its pixels to the X server. "drawn_fps_per_view"
// says whether the views kept up.
#include <QApplication>
#include <QGridLayout>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/shell/application_setup.h"
#include "support/ratio_main.h"
#include "support/virtual_display.h"
#include "ui/video/video_gl_view.h"

namespace {

using norvale::ui::VideoGLView;

// The view as the players use it, with the main thread's CPU time spent in
// its paint counted.
class TimedView final : public VideoGLView {
 public:
  using VideoGLView::VideoGLView;
  double paintSeconds() const { return paint_seconds_; }

 protected:
  void paintGL() override;

 private:
  double paint_seconds_ = 0;
};
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr auto kInterval = std::chrono::milliseconds(40);

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void TimedView::paintGL() {
  const double start = threadCpuSeconds();
  VideoGLView::paintGL();
  paint_seconds_ += threadCpuSeconds() - start;
}

norvale::media::ByteBuffer picture(std::uint8_t luma) {
  auto bytes = std::vector<std::uint8_t>(norvale::ui::pictureBytes(kWidth, kHeight), 128);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      bytes[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint8_t>(luma + x / 8 + y / 8);
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

void BM_Reference_FrameInterval(benchmark::State& state) {
  for (auto _ : state) {
    std::this_thread::sleep_for(kInterval);
    state.SetIterationTime(std::chrono::duration<double>(kInterval).count());
  }
}

void BM_FourViews1080p25(benchmark::State& state) {
  QWidget window;
  auto* grid = new QGridLayout(&window);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(2);
  std::vector<TimedView*> views;
  for (int i = 0; i < 4; ++i) {
    views.push_back(new TimedView(&window));
    grid->addWidget(views.back(), i / 2, i % 2);
  }
  window.resize(960, 540);
  window.show();
  const std::vector<norvale::media::ByteBuffer> pictures = {picture(16), picture(96)};

  const double seconds = 4;
  for (auto _ : state) {
    std::atomic<bool> running{true};
    std::vector<std::thread> players;
    for (TimedView* view : views)
      players.emplace_back([&running, &pictures, sink = view->sink()] {
        auto due = std::chrono::steady_clock::now();
        for (std::size_t n = 0; running; ++n) {
          sink->present(pictures[n % pictures.size()], kWidth, kHeight);
          due += kInterval;
          std::this_thread::sleep_until(due);
        }
      });
    std::uint64_t uploads = 0;
    double painting = 0;
    for (TimedView* view : views) {
      uploads -= view->uploadCount();
      painting -= view->paintSeconds();
    }
    const double cpu = threadCpuSeconds();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double spent = threadCpuSeconds() - cpu;
    running = false;
    for (std::thread& t : players) t.join();
    for (TimedView* view : views) {
      uploads += view->uploadCount();
      painting += view->paintSeconds();
    }
    if (uploads == 0) {
      state.SkipWithError("no picture was drawn");
      break;
    }
    state.SetIterationTime(spent / static_cast<double>(uploads));
    state.counters["main_ms_per_picture"] = 1000 * spent / static_cast<double>(uploads);
    state.counters["paint_ms_per_picture"] = 1000 * painting / static_cast<double>(uploads);
    state.counters["drawn_fps_per_view"] =
        static_cast<double>(uploads) / seconds / static_cast<double>(views.size());
  }
}

BENCHMARK(BM_Reference_FrameInterval)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourViews1080p25)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  norvale::test::VirtualDisplay display;
  if (!display.StartForOpenGL()) return 1;
  int qt_argc = 1;
  QApplication application(qt_argc, argv);
  norvale::app::setUpApplication(application);
  return norvale::bench::RunWithRatios(argc, argv, {{"BM_FourViews1080p25", "BM_Reference_FrameInterval"}});
}
