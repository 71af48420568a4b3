/*
 * Checks the resources the windows load by name. Every listed image must resolve through both
 * bundleImage and bundlePicture, while unknown or empty names give null results. The count of
 * bundled image names must equal the list, and three animation names must load. The country list
 * must parse into well-formed entries with unique regions, and a name that climbs out of the
 * resource folder must find nothing.
 */
#include "ui/bundle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include "ui/lottie_animation_view.h"

namespace norvale::ui {
namespace {

// The images and animations the windows draw by name.
TEST(Bundle, HoldsEveryNamedImageAndAnimation) {
  // Names are the exact lookup keys, trailing underscores and spaces included; icon_play_dark and
  // icon_play_dark_, for example, are separate entries that are each counted.
  const char* const images[] = {"default_image_",
                                "device_empty_",
                                "icon_add",
                                "icon_refresh_",
                                "icon_selected",
                                "icon_unselected",
                                "icon_device_mid_",
                                "icon_device_color_",
                                "icon_quad-screen_mid_",
                                "icon_quad-screen_color_",
                                "icon_nine-screen_mid_",
                                "icon_nine-screen_color_",
                                "icon_file_mid_",
                                "icon_me_mid_",
                                "icon_sign-out_",
                                "icon_direction_up_light_",
                                "icon_direction_up_color_",
                                "icon_direction_down_light_",
                                "icon_direction_down_color_",
                                "icon_direction_left_light_",
                                "icon_direction_left_color_",
                                "icon_direction_right_light_",
                                "icon_direction_right_color_",
                                "icon_speaker-on_dark_",
                                "icon_speaker-off_dark_",
                                "icon_screenshots_dark_",
                                "icon_stop_dark_",
                                "icon_play_dark_",
                                "icon_record_dark_",
                                "icon_record_color_",
                                "icon_full-screen_white_",
                                "icon_small-screen_white_",
                                "icon_edit_white_",
                                "icon_tip_mid-white",
                                "icon_play_dark",
                                "icon_stop_dark",
                                "icon_delete_mid",
                                "icon_delete_mid_small",
                                "camera_detail",
                                "close window_",
                                "meunItemIcon",
                                "AppIcon",
                                "search",
                                "icon_camera-signal_0_",
                                "icon_camera-signal_1_",
                                "icon_camera-signal_2_",
                                "icon_camera-signal_3_",
                                "icon_camera-signal_offline_",
                                "icon_camera-signal_cable_1_",
                                "icon_wifi-signal_1_",
                                "icon_wifi-signal_2_",
                                "icon_wifi-signal_3_",
                                "icon_wifi-signal_offline_",
                                "icon_cable-signal_1_"};
  for (const char* name : images) {
    EXPECT_FALSE(bundleImage(name).isNull()) << name;
    EXPECT_FALSE(bundlePicture(name).isNull()) << name;
  }
  EXPECT_TRUE(bundleImage("no_such_image").isNull());
  EXPECT_TRUE(bundlePicture("").isNull());
  // Comparing counts makes the list exhaustive: a bundled image that is not listed here makes the
  // sizes differ.
  EXPECT_EQ(bundleImageNames().size(), static_cast<qsizetype>(std::size(images)));

  // Two names carry the .json extension and one does not, so both spellings must load.
  for (const char* name : {"ZQCPlaying.json", "ZQCtess_loading.json", "ZQCTess_loading_w"}) {
    LottieAnimationView view(name);
    EXPECT_TRUE(view.isLoaded()) << name;
  }
}

// Each entry needs an English name, a positive code and a two-letter region that no other entry
// uses.
TEST(Bundle, CountryListHasACodeNameAndUniqueRegionPerEntry) {
  const auto data = bundleResource("countrycode", "json");
  ASSERT_TRUE(data.has_value());
  // Malformed JSON or a missing key yields an empty array, which the size floor below then
  // rejects.
  const QJsonArray list = QJsonDocument::fromJson(*data).object().value("countrycodes").toArray();
  EXPECT_GE(list.size(), 230);
  QSet<QString> regions;
  // Anchored at both ends, so GB passes but gb or GBR fail.
  const QRegularExpression region("^[A-Z]{2}$");
  for (const QJsonValue& value : list) {
    const QJsonObject entry = value.toObject();
    const QString name = entry.value("en").toString();
    EXPECT_FALSE(name.isEmpty());
    // toInt gives 0 for a missing or non-numeric code, so the positive check also catches absent
    // codes.
    EXPECT_GT(entry.value("code").toInt(), 0) << name.toStdString();
    const QString locale = entry.value("locale").toString();
    EXPECT_TRUE(region.match(locale).hasMatch()) << name.toStdString();
    // Checked before the insert, so the second entry with a region is the one reported.
    EXPECT_FALSE(regions.contains(locale)) << locale.toStdString();
    regions.insert(locale);
  }
  for (const char* expected : {"CN", "US", "GB", "DE", "FR", "JP"}) EXPECT_TRUE(regions.contains(expected));
  // A relative path leading outside the resource folder must not resolve.
  EXPECT_FALSE(bundleResource("../countrycode", "json").has_value());
}

}  // namespace
}  // namespace norvale::ui
