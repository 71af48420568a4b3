/*
 * Checks SWSTAnswerButton's looks and state handling by drawing it on a red page: the title's font
 * and spacing, the background of each state, the pointer sequences that change state and fire
 * actionTriggered, the rounded border, per-state images and the faded disabled title. Each test
 * builds a Page, whose optional setup runs before the button is parented and placed, then reads
 * the button's styledTitle and buttonState or samples pixels from shots of the button or the whole
 * page. States are compared as plain numbers; the case names pair 0 with normal, 1 with hover, 2
 * with pressed and 3 with selected. The colour helpers the tests compare against are checked
 * first.
 */
#include "ui/swst_answer_button.h"

#include <QPainter>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pixels.h"
#include "ui/bundle.h"
#include "ui/color.h"

namespace norvale::ui {
namespace {

using test::darkest;
using test::hex;
using test::near;
using test::shot;

// A red page with one button on it, so that what the button leaves
// undrawn shows red.
struct Page {
  // Filled red, so any part of the button that stays undrawn shows red in a shot of the page.
  QWidget page;
  // Created with new and then parented to `page`, which deletes it with itself.
  SWSTAnswerButton* button;
  // Incremented once for each actionTriggered the button emits.
  int actions = 0;

  explicit Page(const std::function<void(SWSTAnswerButton&)>& setup = {}) {
    page.resize(200, 80);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Qt::red);
    page.setPalette(palette);
    page.setAutoFillBackground(true);
    button = new SWSTAnswerButton();
    // Setup runs before setParent and setGeometry, so the button's first look is built from the
    // configured values.
    if (setup) setup(*button);
    button->setParent(&page);
    button->setGeometry(20, 20, 120, 40);
    // The slot captures `this`, which stays valid because a Page holds a QWidget and so can be
    // neither copied nor moved; it also checks that the signal names this page's button.
    QObject::connect(button, &SWSTAnswerButton::actionTriggered, [this](SWSTAnswerButton* sender) {
      EXPECT_EQ(sender, button);
      ++actions;
    });
  }
  QImage image() { return shot(*button); }
  // Sampled at the left edge, halfway down the 40-point height, where only background is expected.
  QColor background() { return image().pixelColor(3, 20); }
  // By default both press and release land at (60, 20), the centre of the 120x40 button.
  void click(QPoint down = {60, 20}, QPoint up = {60, 20}) {
    test::press(*button, down);
    test::release(*button, up);
  }
};

TEST(ColourHelpers, ChannelsComeFromTheBytesOfTheValue) {
  // The channels are the value's bytes: 0x68 is 104, 0xBF is 191 and 0x39 is 57, each divided by
  // 255.
  const QColor theme = colorWithRGB(0x68BF39);
  EXPECT_FLOAT_EQ(theme.redF(), 104.0f / 255);
  EXPECT_FLOAT_EQ(theme.greenF(), 191.0f / 255);
  EXPECT_FLOAT_EQ(theme.blueF(), 57.0f / 255);
  EXPECT_EQ(theme.alphaF(), 1.0f);
  EXPECT_EQ(mainColor(), theme);
  EXPECT_EQ(colorWithRGB(0xAB68BF39), theme) << "the top byte is ignored";
  // Here the top byte is alpha: 0x80 is 128, so alpha is 128/255, and 0xFF0000 gives full red with
  // no green.
  const QColor half = colorWithRGBA(0x80FF0000);
  EXPECT_EQ(half.redF(), 1.0f);
  EXPECT_EQ(half.greenF(), 0.0f);
  EXPECT_FLOAT_EQ(half.alphaF(), 128.0f / 255);
  // Alpha is compared within 1e-4 because QColor stores it in integer steps, not as the exact 0.3
  // given.
  EXPECT_NEAR(mainColorWithAlpha(0.3).alphaF(), 0.3, 1e-4);
  EXPECT_EQ(mainColorWithAlpha(0.3).rgb(), theme.rgb());
}

TEST(SWSTAnswerButton, NewButtonDrawsBoldSeparatedTitleOnItsNormalBackground) {
  Page page([](SWSTAnswerButton& b) { b.setTitle("MENU"); });
  const QImage image = page.image();
  // A tolerance of 0 means exactly the normal background, so the corner is neither rounded nor
  // bordered.
  EXPECT_TRUE(near(image.pixelColor(0, 0), colorWithRGB(0xF2F3FA), 0))
      << "no rounding, no border: " << hex(image.pixelColor(0, 0));
  // The darkest pixel is the title's ink; a tolerance of 3 allows for antialiasing.
  EXPECT_TRUE(near(darkest(image, image.rect()), colorWithRGB(0x616266), 3))
      << hex(darkest(image, image.rect()));
  const StyledTitle& title = page.button->styledTitle();
  EXPECT_EQ(title.color, colorWithRGB(0x616266));
  EXPECT_TRUE(title.font.bold());
  EXPECT_EQ(title.font.pixelSize(), 16);
  // Bold, 16 pixels and a letter spacing of 2 are what a button with no font size set gets.
  EXPECT_EQ(title.letterSpacing, 2);
}

TEST(SWSTAnswerButton, TitleSpacingFollowsSizeAndNoSep) {
  struct Case {
    double size;
    bool noSep;
    bool bold;
    int pixels;
    double spacing;
  };
  // A size of 0 falls back to bold 16 with spacing 2; size 14 gives a regular font, with spacing
  // 0.4 when noSep is set and 2 when not.
  const std::vector<Case> cases = {
      {0, false, true, 16, 2}, {14, true, false, 14, 0.4}, {14, false, false, 14, 2}};
  std::vector<int> widths;
  for (const Case& c : cases) {
    Page page([&c](SWSTAnswerButton& b) {
      b.setTitleFontSize(c.size);
      b.setNoSep(c.noSep);
      // Nine narrow letters make the letter spacing a large part of the drawn width.
      b.setTitle("IIIIIIIII");
    });
    const StyledTitle& title = page.button->styledTitle();
    EXPECT_EQ(title.font.bold(), c.bold) << c.size;
    EXPECT_EQ(title.font.pixelSize(), c.pixels);
    EXPECT_DOUBLE_EQ(title.letterSpacing, c.spacing);
    // Ink width is measured against the normal background colour.
    widths.push_back(test::inkWidth(page.image(), colorWithRGB(0xF2F3FA)));
  }
  // Nine letters: eight gaps of 2 instead of 0.4 points, drawn.
  EXPECT_NEAR(widths[2] - widths[1], 8 * 1.6, 2.5);
}

TEST(SWSTAnswerButton, FontColourIsOnlyReappliedForANewColour) {
  Page page([](SWSTAnswerButton& b) { b.setTitle("Go"); });
  SWSTAnswerButton& b = *page.button;
  // Changing the font size alone restyles nothing; the next check shows the title still at 16.
  b.setTitleFontSize(12);
  b.setFontColor(colorWithRGB(0x616266));
  EXPECT_EQ(b.styledTitle().font.pixelSize(), 16) << "same colour: nothing restyled";
  // Going to state 3 restyles with the selected colour, which also picks up the pending size of
  // 12.
  b.updateButtonApperaceWithState(3);
  EXPECT_EQ(b.styledTitle().font.pixelSize(), 12) << "the selected colour differs";
  EXPECT_EQ(b.styledTitle().color, colorWithRGB(0x5574F2));

  // A page without setup gives a button with an empty title.
  Page empty;
  empty.button->setFontColor(Qt::blue);
  EXPECT_FALSE(empty.button->styledTitle().color.isValid()) << "an empty title is left as it is";
}

TEST(SWSTAnswerButton, SetButtonStateAppliesOnlyAChangeWhileAnUpdateAlwaysApplies) {
  Page page;
  SWSTAnswerButton& b = *page.button;
  // The first shot puts the button on screen before any setter runs.
  page.image();  // on screen
  b.setBackgroundNormalColor(colorWithRGB(0x0000FF));
  EXPECT_TRUE(near(page.background(), colorWithRGB(0xF2F3FA), 0)) << "setters only store";
  // Asking for the state the button is already in repaints nothing, so the stored colour still
  // doesn't show.
  b.setButtonState(0);
  EXPECT_TRUE(near(page.background(), colorWithRGB(0xF2F3FA), 0)) << "already normal";
  // An update applies the stored colours even though the state is unchanged.
  b.updateButtonApperaceWithState(0);
  EXPECT_TRUE(near(page.background(), colorWithRGB(0x0000FF), 0));
}

// The looks each pointer sequence leads to, with the Part's default colours.
TEST(SWSTAnswerButton, PointerDrivesTheLooksAndTheAction) {
  enum Step { kEnter, kLeave, kPress, kReleaseIn, kReleaseOut, kDragOut };
  struct Case {
    std::string name;
    std::function<void(SWSTAnswerButton&)> setup;
    std::vector<Step> steps;
    // Compared with buttonState() once posted events are processed.
    std::uint64_t state;
    std::uint32_t background;
    int actions;
  };
  const auto none = [](SWSTAnswerButton&) {};
  const auto noToggle = [](SWSTAnswerButton& b) { b.setCanSelected(false); };
  const auto disabled = [](SWSTAnswerButton& b) { b.setEnabled(false); };
  const auto cannotHover = [](SWSTAnswerButton& b) { b.setCannotHover(true); };
  // A disabled button still reaches hover (1) but never presses, selects or fires; cannotHover
  // keeps state 0 yet fires on a release inside; releasing outside or dragging off fires nothing.
  const std::vector<Case> cases = {
      {"hover", none, {kEnter}, 1, 0xF2F3FA, 0},
      {"pressed", none, {kEnter, kPress}, 2, 0xE8E9EB, 0},
      {"click selects", none, {kEnter, kPress, kReleaseIn}, 3, 0xE0E7FF, 1},
      {"second click unselects", none, {kEnter, kPress, kReleaseIn, kPress, kReleaseIn}, 0, 0xF2F3FA, 2},
      {"selected stays through leaving", none, {kEnter, kPress, kReleaseIn, kLeave, kEnter}, 3, 0xE0E7FF, 1},
      {"released outside", none, {kEnter, kPress, kReleaseOut}, 0, 0xF2F3FA, 0},
      {"dragged off", none, {kEnter, kPress, kDragOut}, 0, 0xF2F3FA, 0},
      {"no toggle", noToggle, {kEnter, kPress, kReleaseIn}, 0, 0xF2F3FA, 1},
      {"disabled still hovers", disabled, {kEnter, kPress, kReleaseIn}, 1, 0xF2F3FA, 0},
      {"cannotHover fires inside", cannotHover, {kEnter, kPress, kReleaseIn}, 0, 0xF2F3FA, 1},
      {"cannotHover released outside", cannotHover, {kEnter, kPress, kReleaseOut}, 0, 0xF2F3FA, 0},
      {"cannotHover disabled",
       [](SWSTAnswerButton& b) {
         b.setCannotHover(true);
         b.setEnabled(false);
       },
       {kEnter, kPress, kReleaseIn},
       0,
       0xF2F3FA,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page(c.setup);
    SWSTAnswerButton& b = *page.button;
    for (Step step : c.steps) {
      switch (step) {
        case kEnter:
          test::enter(b);
          break;
        case kLeave:
          test::leave(b);
          break;
        case kPress:
          test::press(b, {60, 20});
          break;
        case kReleaseIn:
          test::release(b, {60, 20});
          break;
        case kReleaseOut:
          // y = 90 is below the 40-point-high button, so the release counts as outside.
          test::release(b, {60, 90});
          break;
        case kDragOut:
          // Leaving while the pointer is held must drop back to the normal state before the
          // release.
          test::move(b, {60, 90});
          EXPECT_EQ(b.buttonState(), 0u) << "leaving while held shows the normal look";
          test::release(b, {60, 90});
          break;
      }
    }
    // actionTriggered reaches the page through a posted event, so no action counts before
    // processPosted.
    EXPECT_EQ(page.actions, 0) << "the action waits for the event loop";
    test::processPosted();
    EXPECT_EQ(b.buttonState(), c.state);
    EXPECT_TRUE(near(page.background(), colorWithRGB(c.background), 0)) << hex(page.background());
    EXPECT_EQ(page.actions, c.actions);
  }
}

TEST(SWSTAnswerButton, BorderAndRadiusShowOnlyWithHasBorder) {
  const auto rounded = [](bool border) {
    return [border](SWSTAnswerButton& b) {
      // Both radii are set, so only hasBorder decides whether rounding and border show.
      b.setCornerNormalRadius(10);
      b.setCornerSelectedRadius(10);
      b.setHasBorder(border);
    };
  };
  Page plain(rounded(false));
  EXPECT_TRUE(near(plain.image().pixelColor(0, 0), colorWithRGB(0xF2F3FA), 0));

  Page bordered(rounded(true));
  // The page shot is cropped to the button's geometry (20, 20, 120, 40), so a rounded corner shows
  // the page's red there.
  QImage image = shot(bordered.page).copy(20, 20, 120, 40);
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red)) << "rounded corner shows the page";
  // At (60, 0) the top edge is border colour and one row lower it is already background, so the
  // normal border is one point wide.
  EXPECT_TRUE(near(image.pixelColor(60, 0), colorWithRGB(0xC4C5CC), 0)) << hex(image.pixelColor(60, 0));
  EXPECT_TRUE(near(image.pixelColor(60, 1), colorWithRGB(0xF2F3FA), 0)) << "one point wide";

  // State 3 redraws with the selected border: row 1 is still border, and row 2 is the selected
  // background.
  bordered.button->setButtonState(3);
  image = shot(bordered.page).copy(20, 20, 120, 40);
  EXPECT_TRUE(near(image.pixelColor(60, 1), colorWithRGB(0x6482FA), 0)) << "selected: two points wide";
  EXPECT_TRUE(near(image.pixelColor(60, 2), colorWithRGB(0xE0E7FF), 0));
}

TEST(SWSTAnswerButton, StateImagesStayUntilAnotherStateBringsOne) {
  // Only a normal image is set, so selecting must keep it rather than clear the image.
  Page onlyNormal([](SWSTAnswerButton& b) { b.setNormalImage(bundleImage("icon_add")); });
  onlyNormal.button->updateButtonApperaceWithState(0);
  test::enter(*onlyNormal.button);
  test::press(*onlyNormal.button, {60, 20});
  test::release(*onlyNormal.button, {60, 20});
  EXPECT_EQ(onlyNormal.button->buttonState(), 3u);
  EXPECT_EQ(onlyNormal.button->image().name(), "icon_add");

  Page twoImages([](SWSTAnswerButton& b) {
    b.setNormalImage(bundleImage("icon_direction_up_light_"));
    b.setHoverImage(bundleImage("icon_direction_up_color_"));
  });
  SWSTAnswerButton& b = *twoImages.button;
  b.updateButtonApperaceWithState(0);
  // A 24x24 icon centred in the 120x40 button: (120 - 24) / 2 = 48 and (40 - 24) / 2 = 8.
  const QRect icon(48, 8, 24, 24);
  // The light image has no pixels near the theme colour, so any that appear later come from the
  // hover image.
  EXPECT_EQ(test::countNear(twoImages.image(), icon, mainColor()), 0);
  test::enter(b);
  EXPECT_EQ(b.image().name(), "icon_direction_up_color_");
  EXPECT_GT(test::countNear(twoImages.image(), icon, mainColor()), 10) << "the hover image is drawn";
  // Leaving brings back the normal image because the normal state has one.
  test::leave(b);
  EXPECT_EQ(b.image().name(), "icon_direction_up_light_");
}

TEST(SWSTAnswerButton, DisabledTitleIsDrawnFaded) {
  Page enabled([](SWSTAnswerButton& b) { b.setTitle("OFF"); });
  Page disabled([](SWSTAnswerButton& b) {
    b.setTitle("OFF");
    b.setEnabled(false);
  });
  // The darkest pixel stands for the title's colour; the disabled one must be more than 40
  // lightness units lighter.
  const QColor on = darkest(enabled.image(), enabled.image().rect());
  const QColor off = darkest(disabled.image(), disabled.image().rect());
  EXPECT_GT(off.lightness(), on.lightness() + 40) << hex(on) << " " << hex(off);
}

}  // namespace
}  // namespace norvale::ui
