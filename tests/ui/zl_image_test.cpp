/*
 * Tests the ZLImage helpers through their outputs: saving to files and JPEG compression, cover
 * crops and stretches, side-by-side joining, vertical mirroring, conversion round trips, rendering
 * widgets into images and the placeholder. Test images come from stripes and solid, and uniform
 * checks every pixel against one colour within a tolerance. Results are therefore judged by their
 * colours, except where bytes are compared directly.
 */
#include "ui/zl_image.h"

#include <QBuffer>
#include <QPainter>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "pixels.h"
#include "support/temp_dir.h"

namespace norvale::ui {
namespace {

using test::near;

// An image in vertical stripes (or horizontal ones) of the given colours,
// `widths` points each.
QImage stripes(std::vector<std::pair<int, QColor>> parts, bool vertical, int across) {
  // The stripes run along one axis, so their widths add up to that side and across gives the
  // other; e.g. {50, 100, 50} vertical with across 100 makes a 200 x 100 image.
  int total = 0;
  for (const auto& [width, colour] : parts) total += width;
  QImage image(vertical ? total : across, vertical ? across : total, QImage::Format_ARGB32);
  QPainter painter(&image);
  int at = 0;
  for (const auto& [width, colour] : parts) {
    painter.fillRect(vertical ? QRect(at, 0, width, across) : QRect(0, at, across, width), colour);
    at += width;
  }
  return image;
}

QImage solid(QSize size, QColor colour) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

// Whether every pixel of `image` is within `tolerance` of `colour`.
bool uniform(const QImage& image, QColor colour, int tolerance = 3) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (!near(image.pixelColor(x, y), colour, tolerance)) return false;
  // An empty image has no pixels that could fail the loop, so it is rejected here instead of
  // counting as uniform.
  return !image.isNull();
}

TEST(ZLImage, SaveWritesJpegOnlyForTheExactJpgExtension) {
  test::TempDir dir;
  const QImage picture = solid(QSize(32, 24), QColor(200, 100, 50));
  struct Case {
    const char* file;
    bool jpeg;
  };
  // Only the lowercase .jpg name expects JPEG; .jpeg, .JPG and .png all expect PNG. The nested
  // path also checks that saving creates missing folders.
  for (const Case& c : {Case{"a.jpg", true}, Case{"b.jpeg", false}, Case{"c.JPG", false},
                        Case{"d.png", false}, Case{"new/folder/e.jpg", true}}) {
    SCOPED_TRACE(c.file);
    const QString path = QString::fromStdString((dir.path() / c.file).string());
    ASSERT_TRUE(ZLImage::saveImage(picture, path));
    const std::string bytes = test::fileText(path.toStdString());
    ASSERT_GT(bytes.size(), 8u);
    // JPEG output is checked by its first two bytes and by byte equality with
    // compressedImageDataWithImg at 0.85; PNG output is checked by the signature letters at offset
    // 1.
    if (c.jpeg) {
      EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
      EXPECT_EQ(QByteArray::fromStdString(bytes), *ZLImage::compressedImageDataWithImg(picture, 0.85))
          << "quality 0.85";
    } else {
      EXPECT_EQ(bytes.substr(1, 3), "PNG");
    }
    const QImage back = QImage::fromData(QByteArray::fromStdString(bytes));
    // JPEG is lossy, so decoded colours may be off by up to a tolerance of 4; PNG must decode
    // exactly.
    EXPECT_TRUE(uniform(back, QColor(200, 100, 50), c.jpeg ? 4 : 0)) << test::hex(back.pixelColor(5, 5));
  }
  // A null image must make saving fail and leave no file behind.
  EXPECT_FALSE(ZLImage::saveImage(QImage(), QString::fromStdString((dir.path() / "none.png").string())));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.png"));
}

TEST(ZLImage, CompressionUsesTheAimedFactorOnce) {
  const QImage picture = stripes({{20, Qt::red}, {20, Qt::blue}, {24, Qt::white}}, true, 48);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(picture.save(&buffer, "PNG"));
  // 3 KB aimed at: the factor 3000 / size, whatever size comes out.
  const double factor = 3000.0 / static_cast<double>(png.size());
  const auto aimed = ZLImage::compressImgData(png, 3);
  ASSERT_TRUE(aimed.has_value());
  // Equality with the factor-based call shows that the computed factor is applied once to the
  // decoded picture; inequality with 0.2 shows that the factor really changes the output.
  EXPECT_EQ(*aimed, *ZLImage::compressedImageDataWithImg(picture, factor));
  EXPECT_NE(*aimed, *ZLImage::compressedImageDataWithImg(picture, 0.2));

  // Missing data, undecodable bytes and a null image all give no value, not empty data.
  EXPECT_FALSE(ZLImage::compressImgData(std::nullopt, 50).has_value());
  EXPECT_FALSE(ZLImage::compressImgData(QByteArray("not an image"), 50).has_value());
  EXPECT_FALSE(ZLImage::compressedImageDataWithImg(QImage(), 0.5).has_value());
}

TEST(ZLImage, CoverCropTakesTheCentreOfTheImage) {
  struct Case {
    const char* name;
    QImage image;
    QSizeF target;
    std::function<void(const QImage&)> check;
  };
  // Stripes of 50, 100 and 50 along the long side put green exactly in the middle square, so a
  // centred 100 x 100 crop must be all green; the square case needs no crop and is only scaled,
  // keeping red left and blue right.
  const QImage wide = stripes({{50, Qt::red}, {100, Qt::green}, {50, Qt::blue}}, true, 100);
  const QImage tall = stripes({{50, Qt::red}, {100, Qt::green}, {50, Qt::blue}}, false, 100);
  const QImage square = stripes({{50, Qt::red}, {50, Qt::blue}}, true, 100);
  const std::vector<Case> cases = {
      {"200 x 100 to 100 x 100 takes (50, 0, 100, 100)",
       wide,
       {100, 100},
       [](const QImage& out) { EXPECT_TRUE(uniform(out, Qt::green)); }},
      {"100 x 200 to 100 x 100 takes (0, 50, 100, 100)",
       tall,
       {100, 100},
       [](const QImage& out) { EXPECT_TRUE(uniform(out, Qt::green)); }},
      {"100 x 100 to 50 x 50 takes it whole",
       square,
       {50, 50},
       [](const QImage& out) {
         EXPECT_TRUE(near(out.pixelColor(5, 25), Qt::red, 3));
         EXPECT_TRUE(near(out.pixelColor(45, 25), Qt::blue, 3));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // resizeImage1 is the crop variant, and in every case its output size must equal the target
    // exactly.
    const QImage out = ZLImage::resizeImage1(c.image, c.target);
    EXPECT_EQ(out.size(), c.target.toSize());
    c.check(out);
  }
}

TEST(ZLImage, StretchAndCoverResizes) {
  // A 2 x 1 image stretched to 10 x 40 ignores the aspect ratio: the left column stays red and the
  // right column blue.
  const QImage halves = stripes({{1, Qt::red}, {1, Qt::blue}}, true, 1);
  const QImage stretched = ZLImage::resizeImage(halves, QSizeF(10, 40));
  EXPECT_EQ(stretched.size(), QSize(10, 40));
  EXPECT_TRUE(near(stretched.pixelColor(0, 20), Qt::red, 3));
  EXPECT_TRUE(near(stretched.pixelColor(9, 20), Qt::blue, 3));

  const QImage wide = stripes({{50, Qt::red}, {100, Qt::green}, {50, Qt::blue}}, true, 100);
  // A 200 x 100 image covering 100 x 100 scales by the larger of 100/200 and 100/100, which is 1,
  // then drops 50 from each side, leaving only the green middle.
  const QImage covered = ZLImage::resizeImage2(wide, QSizeF(100, 100));
  EXPECT_EQ(covered.size(), QSize(100, 100));
  EXPECT_TRUE(uniform(covered, Qt::green)) << "scaled by the larger ratio and centred";
  // At the image's own size nothing changes but the pixel format, which comes back premultiplied.
  EXPECT_EQ(ZLImage::resizeImage2(wide, QSizeF(200, 100)),
            wide.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  // Even a null source must yield an image of the target size.
  EXPECT_TRUE(ZLImage::resizeImage1(QImage(), QSizeF(10, 10)).size() == QSize(10, 10));
}

TEST(ZLImage, JoinedImagesSitSideBySideOnTheBottomEdge) {
  // Widths add up (10 + 30 = 40) and the height is the tallest (20); the 5-tall blue image fills
  // rows 15 to 19 from x 10, so (15,14), just above it, must be transparent.
  const QImage joined =
      ZLImage::jointedImageWithImages({solid(QSize(10, 20), Qt::red), solid(QSize(30, 5), Qt::blue)});
  ASSERT_EQ(joined.size(), QSize(40, 20));
  EXPECT_EQ(joined.pixelColor(5, 0), QColor(Qt::red));
  EXPECT_EQ(joined.pixelColor(10, 19), QColor(Qt::blue)) << "second image at x 10 on the bottom";
  EXPECT_EQ(joined.pixelColor(39, 15), QColor(Qt::blue));
  EXPECT_EQ(joined.pixelColor(15, 14).alpha(), 0) << "nothing above the shorter image";
  // An empty list gives a null image.
  EXPECT_TRUE(ZLImage::jointedImageWithImages({}).isNull());
}

TEST(ZLImage, VerticalMirrorUsesTheImagesOwnHeight) {
  for (int height : {3, 128, 200}) {
    SCOPED_TRACE(height);
    // One red row on top, one blue row at the bottom and green between; after mirroring, blue must
    // be at row 0 and red at the last row for every height, including 3 with a single green row.
    const QImage rows = stripes({{1, Qt::red}, {height - 2, Qt::green}, {1, Qt::blue}}, false, 4);
    const QImage mirrored = ZLImage::getCIImageWithNSImage(rows);
    ASSERT_EQ(mirrored.size(), rows.size());
    EXPECT_EQ(mirrored.pixelColor(1, 0), QColor(Qt::blue));
    EXPECT_EQ(mirrored.pixelColor(1, height - 1), QColor(Qt::red));
  }
  EXPECT_TRUE(ZLImage::getCIImageWithNSImage(QImage()).isNull());
  // A null image cannot be converted and gives no value; a non-null image must survive the round
  // trip with exact pixels.
  EXPECT_FALSE(ZLImage::getCGImageRefFromNSImage(QImage()).has_value());
  const QImage round =
      ZLImage::getNSImageWithCGImageRef(*ZLImage::getCGImageRefFromNSImage(solid({3, 2}, Qt::red)));
  EXPECT_TRUE(uniform(round, Qt::red, 0));
}

TEST(ZLImage, ViewsRenderIntoImagesAndStayAsTheyWere) {
  QWidget parent;
  parent.resize(100, 100);
  auto* view = new QWidget(&parent);
  view->setGeometry(30, 40, 20, 10);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, Qt::blue);
  view->setPalette(palette);
  view->setAutoFillBackground(true);
  // The view is hidden before rendering: imageRepresentation must still draw it at its own 20 x 10
  // bounds, not at its place in the parent, and leave it hidden afterwards.
  view->hide();
  const QImage image = imageRepresentation(view);
  EXPECT_EQ(image.size(), QSize(20, 10));
  EXPECT_TRUE(uniform(image.convertToFormat(QImage::Format_ARGB32), Qt::blue, 0));
  EXPECT_TRUE(view->isHidden()) << "left hidden";

  const ZLImage png = ZLImage::imageWithNSView(view);
  EXPECT_EQ(png.size(), QSize(20, 10));
  EXPECT_TRUE(uniform(png.convertToFormat(QImage::Format_ARGB32), Qt::blue, 0)) << "the view's own bounds";
  EXPECT_EQ(ZLImage::imageFromView(view).size(), QSize(20, 10));
}

TEST(ZLImage, PlaceholderIsTheBundlePicture) {
  const QImage placeholder = ZLImage::defaultPlaceHolder();
  EXPECT_EQ(placeholder.size(), QSize(320, 180));
  EXPECT_TRUE(near(placeholder.pixelColor(5, 5), QColor(0xE4, 0xE9, 0xEC), 1));
}

}  // namespace
}  // namespace norvale::ui
