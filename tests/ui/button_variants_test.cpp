/*
 * Drives three button types with synthetic mouse events and screenshots on a red page. On builds
 * each button without a parent, so place() decides when the page takes it. KRButton tests read
 * corner, border and background pixels for each state. TouchDownBtn tests step a manual main queue
 * to time the repeat timer through press, hold, leave and deletion. TabbarBtn tests check which
 * image and title colour each selection and press state shows.
 */
#include <QPointer>
#include <QSignalSpy>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/x_timer.h"
#include "pixels.h"
#include "platform/main_queue.h"
#include "ui/color.h"
#include "ui/kr_button.h"
#include "ui/tabbar_btn.h"
#include "ui/touch_down_btn.h"

namespace norvale::ui {
namespace {

using test::hex;
using test::near;
using test::shot;

// A red page holding `button` at (20, 20), 120 x 40.
template <class Button>
struct On {
  QWidget page;
  // QPointer turns null when the button is deleted elsewhere, as TheTimerEndsWithTheButton does,
  // so the destructor then skips it.
  QPointer<Button> button = new Button();
  int actions = 0;

  On() {
    page.resize(200, 80);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Qt::red);
    page.setPalette(palette);
    page.setAutoFillBackground(true);
    button->setGeometry(20, 20, 120, 40);
    // if constexpr compiles the connect only for buttons derived from SWSTAnswerButton; for the
    // others actions stays 0.
    if constexpr (std::is_base_of_v<SWSTAnswerButton, Button>)
      QObject::connect(button, &SWSTAnswerButton::actionTriggered, [this] { ++actions; });
  }
  ~On() {
    // Once placed, the page owns the button and deletes it itself, so it is deleted here only
    // while it is still unparented.
    if (button && !button->parent()) delete button;
  }
  void place() { button->setParent(&page); }
  QImage image() { return shot(page).copy(20, 20, 120, 40); }
  // (60, 20) is the centre of the 120 x 40 button; processPosted delivers what the release posted
  // before the caller reads actions.
  void click(QPoint at = {60, 20}) {
    test::press(*button, at);
    test::release(*button, at);
    test::processPosted();
  }
};

TEST(KRButton, RadiusSettersRoundEveryStateAndNeverToggle) {
  struct Case {
    const char* name;
    std::function<void(KRButton&)> set;
    int border;
  };
  // border counts the top rows expected in border colour: none without a border, 1 by default, and
  // 2 when given.
  const std::vector<Case> cases = {
      {"setCorRadis(6)", [](KRButton& b) { b.setCorRadis(6); }, 0},
      {"setCorRadisWithBord(4)", [](KRButton& b) { b.setCorRadisWithBord(4); }, 1},
      {"setCorRadisWithBord(4, 2)", [](KRButton& b) { b.setCorRadisWithBord(4, 2); }, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    On<KRButton> on;
    c.set(*on.button);
    on.button->setBgColor(colorWithRGB(0x00FF00));
    on.place();
    for (std::uint64_t state : {0u, 1u, 2u, 3u}) {
      on.button->updateButtonApperaceWithState(state);
      const QImage image = on.image();
      // The corner pixel keeps the page's red in every state, showing that each state is drawn
      // rounded.
      EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red)) << "state " << state << ": rounded corner";
      // State 3 draws its border in 0x6482FA and the others in 0xC4C5CC, matched with tolerance 0.
      for (int y = 0; y < c.border; ++y)
        EXPECT_TRUE(near(image.pixelColor(60, y), colorWithRGB(state == 3 ? 0x6482FA : 0xC4C5CC), 0))
            << "state " << state << " row " << y << " " << hex(image.pixelColor(60, y));
      // The row just below the border (row 0 when there is none) must already be the green
      // background.
      EXPECT_TRUE(near(image.pixelColor(60, c.border), colorWithRGB(0x00FF00), 0))
          << "state " << state << ": background right after the border";
    }
    // Reset to state 0 before the click, so any toggle would show as a changed buttonState.
    on.button->updateButtonApperaceWithState(0);
    test::enter(*on.button);
    on.click();
    EXPECT_EQ(on.button->buttonState(), 0u) << "a click does not toggle";
    EXPECT_EQ(on.actions, 1);
  }
}

TEST(KRButton, NewColoursShowAtTheNextLookOnly) {
  On<KRButton> on;
  on.button->setCorRadis(6);
  on.place();
  on.button->show();
  on.button->setBgColor(colorWithRGB(0x0000FF));
  on.button->setTitleColor(colorWithRGB(0x00FF00));
  // The setters do not repaint: the left edge keeps the old 0xF2F3FA until entering the button
  // draws the new look.
  EXPECT_TRUE(near(on.image().pixelColor(10, 20), colorWithRGB(0xF2F3FA), 0));
  test::enter(*on.button);
  EXPECT_TRUE(near(on.image().pixelColor(10, 20), colorWithRGB(0x0000FF), 0));
  EXPECT_EQ(on.button->bgColor(), colorWithRGB(0x0000FF));
  EXPECT_EQ(on.button->look(3).titleColor, colorWithRGB(0x00FF00));
}

class TouchDownBtnTest : public ::testing::Test {
 protected:
  test::ManualMainQueue queue_;
  On<TouchDownBtn> on_;
  std::vector<std::int64_t> calls_;

  void SetUp() override {
    on_.button->setTag(7);
    on_.button->setCanSelected(false);
    on_.button->setTouchDown([this](std::int64_t tag) { calls_.push_back(tag); });
    on_.place();
    // The repeat timer is only made by the first paint, and it starts paused until a press.
    ASSERT_FALSE(on_.button->timer()) << "no timer before the first drawing";
    shot(on_.page);  // the first drawing starts the 0.7 s cadence
    ASSERT_TRUE(on_.button->timer());
    ASSERT_FALSE(on_.button->timer()->yesOrNo()) << "made paused";
  }
};

TEST_F(TouchDownBtnTest, HoldingRepeatsTheCallbackOnTheCadence) {
  // The cadence counts from the first drawing, not from the press: 0.3 s idle plus 2 s held brings
  // the clock to 2.3 s, past three ticks.
  queue_.run(300);
  test::enter(*on_.button);
  test::press(*on_.button, {60, 20});
  queue_.run(2000);  // ticks at 0.7, 1.4 and 2.1 s fall within the hold
  EXPECT_EQ(calls_, (std::vector<std::int64_t>{7, 7, 7}));
  test::release(*on_.button, {60, 20});
  test::processPosted();
  EXPECT_EQ(on_.actions, 1);
  queue_.run(3000);
  EXPECT_EQ(calls_.size(), 3u) << "released: no more repeats";
}

TEST_F(TouchDownBtnTest, AQuickClickFiresTheActionOnceAndTheCallbackAtMostOnce) {
  // The press at 0.65 s and release at 0.75 s straddle the 0.7 s tick, so at most one callback may
  // fire.
  queue_.run(650);
  test::enter(*on_.button);
  test::press(*on_.button, {60, 20});
  queue_.run(100);
  test::release(*on_.button, {60, 20});
  test::processPosted();
  EXPECT_EQ(on_.actions, 1);
  EXPECT_LE(calls_.size(), 1u);
  queue_.run(2000);
  EXPECT_LE(calls_.size(), 1u);
}

TEST_F(TouchDownBtnTest, LeavingWhileHeldStopsTheRepeatsAndSendsNoAction) {
  test::enter(*on_.button);
  test::press(*on_.button, {60, 20});
  queue_.run(800);
  ASSERT_EQ(calls_.size(), 1u);
  // (60, 90) lies below the 40-pixel-high button, so the pointer leaves while the button is still
  // pressed.
  test::move(*on_.button, {60, 90});
  queue_.run(2000);
  EXPECT_EQ(calls_.size(), 1u);
  test::release(*on_.button, {60, 90});
  test::processPosted();
  EXPECT_EQ(on_.actions, 0) << "released off the button";
}

TEST_F(TouchDownBtnTest, TheTimerEndsWithTheButton) {
  std::weak_ptr<XTimer> timer = on_.button->timer();
  test::enter(*on_.button);
  test::press(*on_.button, {60, 20});
  // The QPointer becomes null after this delete, so On's destructor does not delete the button
  // again.
  delete on_.button;
  EXPECT_TRUE(timer.expired());
  // At most the tick already armed runs; no chain goes on ticking.
  EXPECT_LE(queue_.run(10000), 1u);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(TouchDownBtnTest, WithoutCallbackItIsAPlainButton) {
  // An empty function clears the callback, so the 1.5 s hold ends as an ordinary press and
  // release.
  on_.button->setTouchDown({});
  test::enter(*on_.button);
  test::press(*on_.button, {60, 20});
  queue_.run(1500);
  test::release(*on_.button, {60, 20});
  test::processPosted();
  EXPECT_EQ(on_.actions, 1);
}

TEST(TabbarBtn, SelectionChoosesImageAndTitleColour) {
  On<TabbarBtn> on;
  on.button->setNormalImageName("icon_device_mid_");
  on.button->setDownImageName("icon_device_color_");
  on.place();
  // A 24 x 24 box centred in the 120-wide button: 48 + 12 = 60.
  const QRect icon(48, 8, 24, 24);
  QSignalSpy clicks(on.button, &QAbstractButton::clicked);

  on.button->setSelected(false);
  // Unselected and not pressed, the mid image has no pixel near mainColor, while the colour image
  // shown on press has more than 10.
  EXPECT_EQ(test::countNear(on.image(), icon, mainColor()), 0);
  test::press(*on.button, {60, 20});
  EXPECT_EQ(on.button->shownImageName(), "icon_device_color_") << "pressed shows the down image";
  EXPECT_GT(test::countNear(on.image(), icon, mainColor()), 10);
  test::release(*on.button, {60, 20});
  EXPECT_EQ(on.button->shownImageName(), "icon_device_mid_");
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_FALSE(on.button->selected()) << "the owner selects";

  on.button->setSelected(true);
  for (auto step : {0, 1, 2}) {
    if (step == 0) test::press(*on.button, {60, 20});
    if (step == 1) test::release(*on.button, {60, 20});
    if (step == 2) test::leave(*on.button);
    EXPECT_EQ(on.button->shownImageName(), "icon_device_color_") << "step " << step;
  }
  EXPECT_GT(test::countNear(on.image(), icon, mainColor()), 10);
  on.button->setSelected(false);
  test::press(*on.button, {60, 20});
  test::leave(*on.button);
  EXPECT_EQ(on.button->shownImageName(), "icon_device_mid_");
}

TEST(TabbarBtn, TitleTakesTheThemeColourWhenSelected) {
  On<TabbarBtn> titled;
  titled.button->setText("Cameras");
  titled.place();
  titled.button->setSelected(true);
  EXPECT_EQ(titled.button->fontColor(), mainColor());
  // Tolerance 40 also counts the anti-aliased edges of the title; no icon is set, so these pixels
  // come from the title alone.
  EXPECT_GT(test::countNear(titled.image(), QRect(0, 0, 120, 40), mainColor(), 40), 5);
  titled.button->setSelected(false);
  EXPECT_EQ(titled.button->fontColor(), colorWithRGB(0x95A5AD));
  EXPECT_EQ(test::countNear(titled.image(), QRect(0, 0, 120, 40), mainColor(), 40), 0);

  On<TabbarBtn> untitled;
  untitled.button->setSelected(true);
  EXPECT_FALSE(untitled.button->fontColor().isValid()) << "an empty title is not coloured";
}

}  // namespace
}  // namespace norvale::ui
