// The OpenGL video view read back from its framebuffer: known YUV patches in
// both layouts, the aspect-kept draw, pictures handed over latest-wins,
// rebuilds only on a change of size, refused pictures and a broken shader.
#include "ui/video/video_gl_view.h"

#include <QColor>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../pixels.h"
#include "media/pipeline/frame_records.h"
#include "ui/video/gl_picture_view.h"

namespace norvale::ui {
namespace {

// One 8-bit picture sample: luma in y and the two colour differences in cb and cr, written
// straight into the picture bytes. The constants below keep luma within 16..235 and chroma within
// 16..240.
struct Yuv {
  int y, cb, cr;
};

// BT.601 video range as the standard gives it, apart from the shader's code.
QColor reference(Yuv s) {
  // Stretches video-range luma to full range: y = 16 gives 0 and y = 235 gives 255.
  const double l = 255.0 / 219.0 * (s.y - 16);
  // Centres chroma on 128 and stretches its 224 steps so that 16..240 spans -127.5..127.5; the
  // next line does the same for cr.
  const double u = 255.0 / 224.0 * (s.cb - 128);
  const double v = 255.0 / 224.0 * (s.cr - 128);
  // These are the BT.601 luma weights; kg works out to 0.587.
  const double kr = 0.299, kb = 0.114, kg = 1 - kr - kb;
  // Red and blue each take their colour difference scaled by twice the other two weights. Green is
  // then solved from l = kr*r + kg*g + kb*b. For kWhite, u = v = 0 and l = 255, so r, g and b all
  // come out as 255.
  const double r = l + 2 * (1 - kr) * v;
  const double b = l + 2 * (1 - kb) * u;
  const double g = (l - kr * r - kb * b) / kg;
  // Rounds to the nearest level and clamps to 0..255, so colours that fall outside the gamut
  // saturate rather than wrap when cast to int.
  auto clip = [](double c) { return static_cast<int>(std::lround(std::clamp(c, 0.0, 255.0))); };
  return QColor(clip(r), clip(g), clip(b));
}

// A w x h picture of `columns` x `rows` equal patches, row by row.
media::ByteBuffer patches(int w, int h, int columns, int rows, const std::vector<Yuv>& colours,
                          PictureLayout layout) {
  // pictureBytes decides the buffer's size. The loops below write w*h luma bytes and then the
  // chroma planes straight after them.
  std::vector<std::uint8_t> bytes(pictureBytes(w, h));
  // Chroma is subsampled 2x2 and rounds down, so a 321 x 241 picture gets 160 x 120 chroma
  // samples.
  const int cw = w / 2, ch = h / 2;
  // Maps a pixel to its patch by multiplying before dividing, which keeps the bands equal. With
  // 192 x 128 and 3 x 2 patches, pixel (100, 70) falls in row 70*2/128 = 1 and column 100*3/192 =
  // 1, which is index 4.
  auto at = [&](int x, int y) {
    return colours[static_cast<std::size_t>((y * rows / h) * columns + x * columns / w)];
  };
  // The luma plane has one byte per pixel, row after row.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bytes[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(at(x, y).y);
  // Chroma starts right after the w*h luma bytes in both layouts.
  std::uint8_t* chroma = bytes.data() + w * h;
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      // Each chroma sample takes the colour of the top-left pixel of its 2x2 block. The patch
      // edges used in these tests fall on multiples of 64, so no block straddles two patches.
      const Yuv s = at(2 * x, 2 * y);
      const std::size_t i = static_cast<std::size_t>(y * cw + x);
      // The bi-planar layout interleaves cb and cr in one plane of cw*ch pairs.
      if (layout == PictureLayout::kNV12) {
        chroma[2 * i] = static_cast<std::uint8_t>(s.cb);
        chroma[2 * i + 1] = static_cast<std::uint8_t>(s.cr);
      } else {
        // In the three-plane layout, the cb plane holds cw*ch bytes and the cr plane follows it
        // directly.
        chroma[i] = static_cast<std::uint8_t>(s.cb);
        chroma[static_cast<std::size_t>(cw * ch) + i] = static_cast<std::uint8_t>(s.cr);
      }
    }
  // The bytes are handed over as a shared buffer of const bytes.
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// A single patch that covers the whole picture, in the three-plane layout unless another is given.
media::ByteBuffer flat(int w, int h, Yuv colour, PictureLayout layout = PictureLayout::kI420) {
  return patches(w, h, 1, 1, {colour}, layout);
}

// reference() of kBlack gives (0, 0, 0) and of kWhite gives (255, 255, 255). The other constants
// exercise the chroma terms.
constexpr Yuv kBlack{16, 128, 128};
constexpr Yuv kWhite{235, 128, 128};
constexpr Yuv kRed{81, 90, 240};
constexpr Yuv kGreen{145, 54, 34};
constexpr Yuv kBlue{41, 240, 110};
constexpr Yuv kMuted{126, 160, 100};

// Each test builds its own view through open(), so no drawn state carries over between tests.
class VideoView : public ::testing::Test {
 protected:
  void open(int w, int h, VideoGLView::ShaderSources shaders = VideoGLView::bundleShaders()) {
    // Assigning a new view destroys any previous one, so each pass of the layout loop starts with
    // a fresh view and a fresh GL context.
    view = std::make_unique<VideoGLView>(std::move(shaders));
    view->resize(w, h);
    view->show();
    // Drawing and grabbing need an exposed window with a live context, so the helper waits for
    // exposure before any picture is presented.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  // Renders and reads back the framebuffer. The image is in device pixels, not view points.
  QImage frame() { return view->grabFramebuffer(); }

  std::unique_ptr<VideoGLView> view;
};

TEST_F(VideoView, KnownPatchesReadBackInBothLayouts) {
  // Six colours laid out as 3 x 2 patches of 64 x 64 points on a 192 x 128 picture shown at the
  // same size.
  const std::vector<Yuv> colours = {kBlack, kWhite, kRed, kGreen, kBlue, kMuted};
  for (PictureLayout layout : {PictureLayout::kI420, PictureLayout::kNV12}) {
    SCOPED_TRACE(layout == PictureLayout::kNV12 ? "bi-planar" : "three planes");
    open(192, 128);
    // An empty status text means the shaders built; any text is printed to help diagnose the
    // failure.
    ASSERT_TRUE(view->statusText().isEmpty()) << view->statusText().toStdString();
    ASSERT_TRUE(view->presentYUVData(patches(192, 128, 3, 2, colours, layout), 192, 128, layout));
    const QImage shot = frame();
    // The grab is devicePixelRatio times the view size, so sample points below are scaled by the
    // same factor.
    ASSERT_EQ(shot.size(), QSize(192, 128) * view->devicePixelRatio());
    const double scale = view->devicePixelRatio();
    for (std::size_t i = 0; i < colours.size(); ++i) {
      // The centre of patch i lies at column i % 3 and row i / 3, each 64 points apart, starting
      // 32 points in. For i = 4 that is (96, 96) points before scaling.
      const QPoint centre(static_cast<int>((32 + 64 * static_cast<int>(i % 3)) * scale),
                          static_cast<int>((32 + 64 * static_cast<int>(i / 3)) * scale));
      const QColor seen = shot.pixelColor(centre);
      const QColor want = reference(colours[i]);
      // Each channel may differ by up to 2 from the BT.601 reference, which allows for the
      // shader's rounding.
      EXPECT_TRUE(test::near(seen, want, 2))
          << "patch " << i << ": " << test::hex(seen) << " instead of " << test::hex(want);
    }
  }
}

TEST_F(VideoView, PictureKeepsItsAspectOnBlackBars) {
  struct Case {
    int picture_w, picture_h, view_w, view_h;
    QRect picture;  // where the picture lands, in view points
  };
  // For 1920 x 1080 in 250 x 250, the width limits the scale: the height becomes 140.6, kept as
  // 140, centred at (250 - 140) / 2 = 55. For 640 x 480 in 320 x 120, the height limits it: a
  // quarter scale gives a width of 160 at x = (320 - 160) / 2 = 80.
  for (const Case& c : {Case{1920, 1080, 250, 250, QRect(0, 55, 250, 140)},
                        Case{640, 480, 320, 120, QRect(80, 0, 160, 120)}}) {
    SCOPED_TRACE(testing::Message() << c.picture_w << "x" << c.picture_h << " in " << c.view_w << "x"
                                    << c.view_h);
    open(c.view_w, c.view_h);
    ASSERT_TRUE(view->presentYUVData(flat(c.picture_w, c.picture_h, kWhite), c.picture_w, c.picture_h));
    // Scaling back to view points lets the expected rectangles hold at any devicePixelRatio.
    const QImage shot = frame().scaled(c.view_w, c.view_h);
    // A 2-point inset keeps filtered edge pixels out of the count of white pixels.
    const QRect inner = c.picture.adjusted(2, 2, -2, -2);
    EXPECT_EQ(test::countNear(shot, inner, Qt::white, 4), inner.width() * inner.height());
    int black = 0, outside = 0;
    for (int y = 0; y < c.view_h; ++y)
      for (int x = 0; x < c.view_w; ++x) {
        // A 2-point band around the picture is skipped; every pixel beyond it must be black.
        if (c.picture.adjusted(-2, -2, 2, 2).contains(x, y)) continue;
        ++outside;
        black += test::near(shot.pixelColor(x, y), Qt::black, 4);
      }
    // Both cases have bars, so a zero here would mean the loop checked nothing and black ==
    // outside would pass trivially.
    EXPECT_GT(outside, 0);
    EXPECT_EQ(black, outside);
  }
}

TEST_F(VideoView, ResizeStormRebuildsOnlyOnChangesOfSizeOrLayout) {
  open(160, 120);
  struct Step {
    int w, h;
    PictureLayout layout;
    bool rebuild;
  };
  // A rebuild is expected whenever the width, height or layout differs from the previous step, and
  // none when the same size and layout repeat. 322 x 240 followed by 321 x 241 still counts as a
  // change even though the chroma planes of both are 161 x 120 and 160 x 120.
  const Step storm[] = {
      {320, 240, PictureLayout::kI420, true},  {320, 240, PictureLayout::kI420, false},
      {320, 480, PictureLayout::kI420, true},  // the height alone changes
      {320, 480, PictureLayout::kI420, false}, {320, 480, PictureLayout::kNV12, true},
      {640, 480, PictureLayout::kNV12, true},  {640, 480, PictureLayout::kNV12, false},
      {320, 240, PictureLayout::kI420, true},  {322, 240, PictureLayout::kI420, true},
      {321, 241, PictureLayout::kI420, true},  // odd: chroma planes of 160 x 120
  };
  // The count is taken after open() so that only rebuilds caused by the storm are added up.
  std::uint64_t rebuilds = view->rebuildCount();
  Yuv colour = kRed;
  for (const Step& step : storm) {
    SCOPED_TRACE(testing::Message() << step.w << "x" << step.h);
    // Alternates red and blue so that each step's picture differs from the last. A stale texture
    // would therefore fail the colour check.
    colour = colour.cr == kRed.cr ? kBlue : kRed;
    ASSERT_TRUE(view->presentYUVData(flat(step.w, step.h, colour, step.layout), step.w, step.h, step.layout));
    const QImage shot = frame();
    rebuilds += step.rebuild ? 1 : 0;
    EXPECT_EQ(view->rebuildCount(), rebuilds);
    EXPECT_EQ(view->pictureSize(), QSize(step.w, step.h));
    // The whole picture arrived: its last rows too.
    const QPoint bottom(shot.width() / 2, shot.height() - 3);
    EXPECT_TRUE(test::near(shot.pixelColor(bottom), reference(colour), 2))
        << test::hex(shot.pixelColor(bottom));
  }
}

TEST_F(VideoView, LatestPictureWinsAndEachDrawUploadsOnce) {
  open(64, 64);
  const Yuv colours[] = {kRed, kGreen, kBlue, kMuted, kWhite};
  // Five pictures go through the sink from another thread before any draw happens.
  std::thread producer([&] {
    for (Yuv c : colours) EXPECT_TRUE(view->sink()->present(flat(64, 64, c), 64, 64));
  });
  // Joining first guarantees all five presents finished before the frame is drawn.
  producer.join();
  const std::uint64_t uploads = view->uploadCount();
  const QImage shot = frame();
  // Five presents between two draws still cost exactly one upload, of the newest picture.
  EXPECT_EQ(view->uploadCount(), uploads + 1);
  EXPECT_TRUE(test::near(shot.pixelColor(32, 32), reference(kWhite), 2));
  // Each of the four presents after the first replaced a picture that had not been drawn yet.
  EXPECT_EQ(view->sink()->counters().replaced, 4u);
  // A redraw without a new picture shows the last one without uploading.
  const QImage again = frame();
  EXPECT_EQ(view->uploadCount(), uploads + 1);
  EXPECT_TRUE(test::near(again.pixelColor(32, 32), reference(kWhite), 2));
}

TEST_F(VideoView, MalformedPicturesAreRefusedAndTheLastOneStays) {
  open(64, 64);
  ASSERT_TRUE(view->presentYUVData(flat(64, 64, kGreen), 64, 64));
  // Draws green so there is a shown picture for the refused ones to leave in place.
  frame();
  const media::ByteBuffer good = flat(64, 64, kRed);
  // One byte fewer than a 64 x 64 picture needs.
  const auto short_by_one = std::make_shared<const std::vector<std::uint8_t>>(good->begin(), good->end() - 1);
  struct Case {
    const char* what;
    media::ByteBuffer data;
    int w, h;
  };
  // presentYUVData must return false for each of these sizes, pointers and byte counts.
  const Case cases[] = {{"one byte short", short_by_one, 64, 64},
                        {"taller than its bytes", good, 64, 128},
                        {"width 0", good, 0, 64},
                        {"height 0", good, 64, 0},
                        {"1 x 1", good, 1, 1},
                        {"negative", good, -64, -64},
                        {"no data", nullptr, 64, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(view->presentYUVData(c.data, c.w, c.h));
    const QImage shot = frame();
    // After each refusal the next draw still shows the green picture.
    EXPECT_TRUE(test::near(shot.pixelColor(32, 32), reference(kGreen), 2));
  }
  // Every refused call is counted exactly once in the sink's counters.
  EXPECT_EQ(view->sink()->counters().refused, std::size(cases));
}

TEST_F(VideoView, ABrokenShaderShowsTheStatusTextInsteadOfEndingTheProcess) {
  VideoGLView::ShaderSources broken = VideoGLView::bundleShaders();
  // Renames the output variable so the fragment shader assigns to an undeclared name and no longer
  // compiles.
  broken.fragment.replace("fragColor =", "fragColour =");
  open(320, 120, broken);
  const QImage shot = frame();
  EXPECT_EQ(view->statusText(), QStringLiteral("The video cannot be played"));
  // Pictures are still accepted while the shader is broken; only the drawing falls back to the
  // text.
  EXPECT_TRUE(view->presentYUVData(flat(64, 64, kWhite), 64, 64));
  const QImage after = frame();
  // White text on black, in the middle.
  EXPECT_GT(test::countNear(after, after.rect(), Qt::white, 40), 20);
  // More than half of the first frame must be near black.
  EXPECT_GT(test::countNear(shot, shot.rect(), Qt::black, 4), shot.width() * shot.height() / 2);
}

TEST_F(VideoView, PicturesArrivingAfterTheViewIsGoneAreDropped) {
  open(64, 64);
  // A copy of the shared sink outlives the view, which is how late pictures still reach it.
  const std::shared_ptr<VideoPictureSink> sink = view->sink();
  std::atomic<bool> stop{false};
  std::atomic<int> accepted_after{0};
  std::atomic<bool> gone{false};
  std::thread producer([&] {
    const media::ByteBuffer picture = flat(64, 64, kBlue);
    while (!stop) {
      // Reads gone before presenting, so only presents that begin after the view is destroyed are
      // counted. A present racing with the reset is not counted.
      const bool after = gone;
      if (sink->present(picture, 64, 64) && after) ++accepted_after;
    }
  });
  // A few draws and posted-event passes while the producer keeps presenting.
  for (int i = 0; i < 5; ++i) {
    frame();
    test::processPosted();
  }
  // The view is destroyed before gone is raised, so every present counted as late really followed
  // the destruction.
  view.reset();
  gone = true;
  test::processPosted();
  // Leaves the producer 20 ms of presenting into a sink whose view is gone.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stop = true;
  producer.join();
  EXPECT_EQ(accepted_after, 0);
  // After the producer stops, a direct present is refused as well.
  EXPECT_FALSE(sink->present(flat(64, 64, kBlue), 64, 64));
}

// The player's default picture view: the GL view in its play area, fed the
// pictures the player passes on; after the area is gone they are dropped.
TEST(PlayerPictureViewInTheProduct, DrawsWhatThePlayerPresentsUntilItsAreaGoes) {
  auto area = std::make_unique<QWidget>();
  area->resize(128, 96);
  GLPictureView picture_view(area.get());
  ASSERT_EQ(picture_view.widget()->parentWidget(), area.get());
  picture_view.widget()->resize(128, 96);
  area->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
  picture_view.present({flat(128, 96, kRed), 128, 96});
  const QImage shot = picture_view.view()->grabFramebuffer();
  EXPECT_TRUE(test::near(shot.pixelColor(shot.width() / 2, shot.height() / 2), reference(kRed), 2));
  area.reset();
  EXPECT_EQ(picture_view.widget(), nullptr);
  picture_view.present({flat(128, 96, kBlue), 128, 96});
}

}  // namespace
}  // namespace norvale::ui
