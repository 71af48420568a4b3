// The live player's controls driven as a user drives them: the status
// overlay, the viewing-time banner, the recording timer, the control bar,
// the pan-tilt pad and the resolution picker.
#include <QLabel>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pixels.h"
#include "player_world.h"
#include "ui/bundle.h"
#include "ui/color.h"
#include "ui/kr_button.h"
#include "ui/lottie_animation_view.h"
#include "ui/player/bottom_control_view.h"
#include "ui/player/count_down_view.h"
#include "ui/player/kr_indicator_view.h"
#include "ui/player/kr_resolution_view.h"
#include "ui/player/ptz_control_view.h"
#include "ui/player/record_time_view.h"
#include "ui/popover.h"
#include "ui/touch_down_btn.h"

namespace norvale::ui {
namespace {

using test::near;

// Presses and releases at the centre, then drains posted events. That way, handlers reached
// through queued connections have run before the caller checks anything.
void click(QWidget& widget) {
  const QPoint centre = widget.rect().center();
  test::press(widget, centre);
  test::release(widget, centre);
  test::processPosted();
}

template <class T>
int childCount(const QWidget& parent) {
  // Counts direct children only, so parts nested inside a child do not add to the totals used to
  // check that nothing stacks.
  return static_cast<int>(parent.findChildren<T*>(Qt::FindDirectChildrenOnly).size());
}

// --- status overlay -------------------------------------------------------

TEST(KRIndicatorView, EachStatusShowsItsPartsAndOthersKeepWhatIsShown) {
  struct Case {
    std::int32_t status;
    bool animation, retry;
  };
  // Statuses 1 and 2 are expected to show the animation, and 4 the retry button. Each case uses a
  // new overlay.
  for (const Case c : {Case{1, true, false}, Case{2, true, false}, Case{4, false, true}}) {
    SCOPED_TRACE(c.status);
    KRIndicatorView overlay;
    overlay.resize(400, 100);
    overlay.showStatus(c.status, QStringLiteral("message"));
    ASSERT_TRUE(overlay.shownLabel());
    EXPECT_EQ(overlay.shownLabel()->text(), "message");
    // For a 400x100 overlay, the label takes the bottom 25 rows.
    EXPECT_EQ(overlay.shownLabel()->geometry(), QRect(0, 75, 400, 25)) << "along the bottom edge";
    EXPECT_EQ(static_cast<bool>(overlay.shownAnimation()), c.animation);
    EXPECT_EQ(static_cast<bool>(overlay.shownRetryButton()), c.retry);
    if (c.animation) {
      EXPECT_TRUE(overlay.shownAnimation()->isAnimationPlaying());
      EXPECT_TRUE(overlay.shownAnimation()->isLoaded());
      // A 70x70 animation centred horizontally: (400 - 70) / 2 = 165, at the top.
      EXPECT_EQ(overlay.shownAnimation()->geometry(), QRect(165, 0, 70, 70));
    }
    if (c.retry) {
      // A 50x50 button at (400 - 50) / 2 = 175, 10 rows down.
      EXPECT_EQ(overlay.shownRetryButton()->geometry(), QRect(175, 10, 50, 50));
    }
    // Any status other than 1, 2 and 4, negative included, leaves the label and animation already
    // shown as they were.
    for (const std::int32_t other : {0, 3, 5, -1}) {
      overlay.showStatus(other, QStringLiteral("ignored"));
      EXPECT_EQ(overlay.shownLabel()->text(), "message") << other;
      EXPECT_EQ(static_cast<bool>(overlay.shownAnimation()), c.animation) << other;
    }
  }
}

TEST(KRIndicatorView, RepeatedStatesNeverStackPartsAndClearingStartsFresh) {
  KRIndicatorView overlay;
  overlay.resize(300, 100);
  overlay.showStatus(4, QStringLiteral("a"));
  overlay.showStatus(4, QStringLiteral("b"));
  // A repeated status 4 must replace its label and button, not add a second of each.
  EXPECT_EQ(childCount<QLabel>(overlay), 1);
  EXPECT_EQ(childCount<SWSTAnswerButton>(overlay), 1);
  EXPECT_EQ(overlay.shownLabel()->text(), "b");

  overlay.showStatus(1, QStringLiteral("loading"));
  EXPECT_EQ(childCount<SWSTAnswerButton>(overlay), 0) << "the failure's button left";
  EXPECT_EQ(childCount<LottieAnimationView>(overlay), 1);

  overlay.hideLoadingView();
  // After hideLoadingView, the overlay has no direct children left.
  EXPECT_EQ(overlay.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 0);
  overlay.hideLoadingView();  // on an empty overlay: nothing
  overlay.showStatus(2, QStringLiteral("again"));
  EXPECT_EQ(overlay.shownLabel()->text(), "again");
  EXPECT_TRUE(overlay.shownAnimation()->isAnimationPlaying());
}

TEST(KRIndicatorView, RetryRunsTheCallbackThatOutlivesClearing) {
  QWidget page;
  page.resize(300, 100);
  auto* overlay = new KRIndicatorView(&page);
  overlay->setGeometry(page.rect());
  overlay->showStatus(4, QStringLiteral("offline"));
  // Before setBtnPressed, the retry click has no callback to call.
  click(*overlay->shownRetryButton());  // no callback yet: nothing

  int retries = 0;
  // The callback is set before clearing and showing again, so it must be held by the overlay, not
  // by the button that hideLoadingView removes.
  overlay->setBtnPressed([&retries] { ++retries; });
  overlay->hideLoadingView();
  overlay->showStatus(4, QStringLiteral("offline"));
  click(*overlay->shownRetryButton());
  EXPECT_EQ(retries, 1);

  // The round white button on the clear strip: white inside, untouched at its corners.
  const QImage image = test::shot(page);
  const QRect button = overlay->shownRetryButton()->geometry();
  // The sample at left + 4, mid-height, is inside the circle. The next check samples the corner at
  // left + 1, top + 1, which a circle leaves unpainted, so the page behind is expected there.
  EXPECT_TRUE(near(image.pixelColor(button.left() + 4, button.center().y()), Qt::white, 8));
  EXPECT_FALSE(near(image.pixelColor(button.left() + 1, button.top() + 1), Qt::white, 8)) << "a circle";
}

// --- viewing-time banner --------------------------------------------------

TEST(CountDownView, CountTextDecidesTheWording) {
  struct Case {
    const char* text;
    const char* stop;
    bool timeShown;
    const char* time;
  };
  // The cases expect a positive leading number to give "Stop after" and that number with "s".
  // Zero, a negative number or no leading number gives "Have stopped" with the time hidden, and "7
  // left" still reads 7.
  const std::vector<Case> cases = {
      {"20", "Stop after", true, "20s"},        {"1", "Stop after", true, "1s"},
      {"0", "Have stopped", false, nullptr},    {"-3", "Have stopped", false, nullptr},
      {"soon", "Have stopped", false, nullptr}, {"7 left", "Stop after", true, "7s"},
  };
  QWidget page;
  auto* banner = new CountDownView(&page);
  banner->resize(210, 25);
  // The page is shown so that timeLabel's isVisible reflects only its own hidden state.
  page.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    banner->setCountMsg(QString::fromLatin1(c.text));
    EXPECT_EQ(banner->countMsg(), c.text);
    EXPECT_EQ(banner->stopLabel()->text(), c.stop);
    EXPECT_EQ(banner->timeLabel()->isVisible(), c.timeShown);
    if (c.time) {
      EXPECT_EQ(banner->timeLabel()->text(), c.time);
    }
  }
}

TEST(CountDownView, ContinueAndInformationButtons) {
  QWidget page;
  page.resize(300, 60);
  auto* banner = new CountDownView(&page);
  banner->setGeometry(40, 20, 210, 25);
  page.show();
  // Geometries are relative to the 210-wide banner: the continue button at x 125, 80 wide, ends 5
  // short of its right edge.
  EXPECT_EQ(banner->continueButton()->geometry(), QRect(125, 5, 80, 15));
  EXPECT_EQ(banner->infoButton()->geometry(), QRect(8, 0, 24, 24));
  EXPECT_EQ(banner->continueButton()->title(), "Continue");

  click(*banner->continueButton());  // no callback: nothing
  int continued = 0;
  banner->setBtnPressed([&continued] { ++continued; });
  click(*banner->continueButton());
  EXPECT_EQ(continued, 1);

  click(*banner->infoButton());
  Popover* first = banner->popOver();
  ASSERT_TRUE(first->isShown());
  auto* why = dynamic_cast<WhyStopVC*>(first->contentViewController());
  ASSERT_TRUE(why);
  EXPECT_TRUE(why->content()->text().startsWith("Through the Internet, it allow to \n"));
  EXPECT_TRUE(why->content()->text().endsWith("Click \"Continue\" to continue viewing."));
  first->hide();
  click(*banner->infoButton());
  // The popover is made on the first info click; later clicks show that same object again.
  EXPECT_EQ(banner->popOver(), first) << "made once and reused";
  EXPECT_TRUE(first->isShown());
  first->hide();

  // Slate at 0.4 over the white page.
  page.setAutoFillBackground(true);
  QPalette palette = page.palette();
  palette.setColor(QPalette::Window, Qt::white);
  page.setPalette(palette);
  const QImage image = test::shot(page);
  const auto over = [](int channel) { return static_cast<int>(std::lround(255 + (channel - 255) * 0.4)); };
  // Samples the banner's middle column at row 23, in page coordinates. The expected colour is
  // slate 0x263238 at 0.4 over white; for red, 255 + (38 - 255) * 0.4 = 168.2, which rounds to
  // 168.
  EXPECT_TRUE(near(image.pixelColor(40 + 105, 20 + 23), QColor(over(0x26), over(0x32), over(0x38)), 3));
}

// --- recording timer ------------------------------------------------------

TEST(RecordTimeView, CountsTicksTwoBehindAndBlinks) {
  test::ManualMainQueue queue;
  RecordTimeView strip;
  strip.resize(100, 25);
  strip.show();
  strip.showRecordView();
  EXPECT_EQ(strip.timeLabel()->text(), "00:00:00");
  EXPECT_TRUE(strip.recordIndicator()->isVisible());
  queue.run(5000);
  // showRecordView alone starts no counting, even after 5 s.
  EXPECT_EQ(strip.seconds(), 0) << "shown, not counting";

  strip.beginSecondsAdd();
  queue.run(0);
  // beginSecondsAdd ticks at once. The label trails the count by two seconds, floored at zero: 1
  // shows 00:00:00, 3 shows 00:00:01.
  EXPECT_EQ(strip.seconds(), 1) << "the first tick at once";
  EXPECT_EQ(strip.timeLabel()->text(), "00:00:00");
  // The dot toggles on each tick: hidden after the first, shown after the second.
  EXPECT_FALSE(strip.recordIndicator()->isVisible()) << "the dot goes on the first tick";
  queue.run(1000);
  EXPECT_EQ(strip.timeLabel()->text(), "00:00:00");
  EXPECT_TRUE(strip.recordIndicator()->isVisible());
  queue.run(1000);
  EXPECT_EQ(strip.timeLabel()->text(), "00:00:01");
  // The count reaches 1 + 1 + 1 + 3599 = 3602, which shows 3602 - 2 = 3600 s, that is 01:00:00.
  queue.run(3599 * 1000);
  EXPECT_EQ(strip.seconds(), 3602);
  EXPECT_EQ(strip.timeLabel()->text(), "01:00:00");

  strip.disMissRecordView();
  // Dismissal removes the label and dot, and both getters then return null.
  EXPECT_FALSE(strip.timeLabel());
  EXPECT_FALSE(strip.recordIndicator());
  queue.run(5000);
  EXPECT_EQ(strip.seconds(), 3602) << "no tick after dismissal";
  // A second dismissal of the already emptied strip.
  strip.disMissRecordView();

  strip.showRecordView();
  EXPECT_EQ(strip.timeLabel()->text(), "00:00:00") << "a fresh label";
  strip.beginSecondsAdd();
  queue.run(2000);
  // Counting restarts from zero: the immediate tick plus two more in 2000 ms gives 3.
  EXPECT_EQ(strip.seconds(), 3);
}

TEST(RecordTimeView, HourFieldGrowsPastNinetyNineHours) {
  RecordTimeView strip;
  strip.showRecordView();
  // Calls timerAction directly, with no queue. 360002 ticks show 360000 s, which is 100 h, so the
  // hour field is not capped at two digits.
  for (int i = 0; i < 100 * 3600 + 2; ++i) strip.timerAction();
  EXPECT_EQ(strip.timeLabel()->text(), "100:00:00");
}

// --- control bar ----------------------------------------------------------

struct ClickLog : BottomControlViewDelegate {
  std::vector<std::string> calls;
  void BottomControlViewPlayAction() override { calls.push_back("play"); }
  void BottomControlViewSnapAction() override { calls.push_back("snap"); }
  void BottomControlViewMuteAction() override { calls.push_back("mute"); }
  void BottomControlViewRecordAction() override { calls.push_back("record"); }
  void BottomControlViewFullScreenAction() override { calls.push_back("full"); }
};

// The icon of state 0 rendered at 24x24, compared by pixels with the bundle image of the expected
// name.
QImage iconOf(const SWSTAnswerButton& button) { return button.look(0).image.pixmap(24, 24).toImage(); }
QImage iconNamed(const QString& name) { return bundleImage(name).pixmap(24, 24).toImage(); }

TEST(BottomControlView, ClicksReachTheDelegateByTagAndChangeNoIcon) {
  BottomControlView bar;
  bar.resize(800, 48);
  bar.show();
  click(*bar.button(0));  // without a delegate: nothing
  ClickLog log;
  bar.setDelegate(&log);
  // Each tag maps to one delegate call. The loop also checks that clicking leaves the button
  // unselected, since icon state is only changed by the calls tested below.
  const std::vector<std::pair<int, std::string>> table = {
      {0, "mute"}, {1, "snap"}, {2, "play"}, {3, "record"}, {4, "full"}};
  for (const auto& [tag, call] : table) {
    click(*bar.button(tag));
    ASSERT_FALSE(log.calls.empty());
    EXPECT_EQ(log.calls.back(), call);
    EXPECT_FALSE(bar.button(tag)->isSelected()) << tag;
  }
  EXPECT_EQ(log.calls.size(), 5u);
  // Tag 7 matches no button and reaches no delegate method.
  bar.controlAction(7);
  EXPECT_EQ(log.calls.size(), 5u);

  // Placement in the strip.
  EXPECT_EQ(bar.button(2)->geometry(), QRect(25, 12, 24, 24));
  EXPECT_EQ(bar.button(4)->geometry(), QRect(800 - 25 - 24, 12, 24, 24));
  EXPECT_EQ(bar.button(0)->geometry(), QRect(800 - 80 - 24, 12, 24, 24));
  EXPECT_EQ(bar.button(1)->geometry(), QRect(800 - 135 - 24, 12, 24, 24));
  EXPECT_EQ(bar.button(3)->geometry(), QRect(800 - 190 - 24, 12, 24, 24));
  const QImage image = test::shot(bar);
  // Checks the bar's own background at a point clear of every button.
  EXPECT_TRUE(near(image.pixelColor(400, 5), colorWithRGB(0x393E40), 1));
}

TEST(BottomControlView, IconStatesFlipAndSet) {
  BottomControlView bar;
  bar.resize(600, 48);
  for (int tag = 0; tag < BottomControlView::kButtonCount; ++tag) {
    SCOPED_TRACE(tag);
    KRButton& b = *bar.button(tag);
    // updateIconAtIndex toggles: two calls bring each button back to its unselected icon.
    EXPECT_EQ(iconOf(b), iconNamed(BottomControlView::iconName(tag, false)));
    bar.updateIconAtIndex(tag);
    EXPECT_TRUE(b.isSelected());
    EXPECT_EQ(iconOf(b), iconNamed(BottomControlView::iconName(tag, true)));
    bar.updateIconAtIndex(tag);
    EXPECT_FALSE(b.isSelected());
    EXPECT_EQ(iconOf(b), iconNamed(BottomControlView::iconName(tag, false)));
  }
  EXPECT_EQ(iconNamed(BottomControlView::iconName(1, true)), iconNamed(BottomControlView::iconName(1, false)))
      << "the snapshot icon is the same in both states";
  // playIcon and pauseIcon set a state, not toggle it, so calling either twice leaves that state.
  bar.playIcon();
  bar.playIcon();
  EXPECT_TRUE(bar.button(2)->isSelected());
  EXPECT_EQ(iconOf(*bar.button(2)), iconNamed("icon_play_dark_"));
  bar.pauseIcon();
  bar.pauseIcon();
  EXPECT_FALSE(bar.button(2)->isSelected());
  EXPECT_EQ(iconOf(*bar.button(2)), iconNamed("icon_stop_dark_"));
  // The bar has five buttons, tags 0 to 4; these calls pass tags outside that range, and nothing
  // is checked after them.
  bar.updateIconAtIndex(5);
  bar.updateIconAtIndex(-1);
}

// --- pan-tilt pad ---------------------------------------------------------

std::vector<std::string> ptzActions(const test::PlayerWorld& world) {
  std::vector<std::string> out;
  // The action field of each request sent to the pan-tilt endpoint, in the order sent.
  for (const auto& sent : world.cloud.sentTo("v1/ptz-control")) out.push_back(sent.body["data"]["action"]);
  return out;
}

TEST(PtzControlView, ArrowsSendTheirDirectionForThePadsCamera) {
  test::ManualMainQueue queue;
  test::PlayerWorld world;
  PtzControlView pad(QRect(0, 0, 120, 120), "CAM", nullptr, &world.queries);
  pad.show();
  // On the 120 pad, each arrow is 28 square, 5 from its edge and centred along it at (120 - 28) /
  // 2 = 46. Tags 0 to 3 are top, left, bottom and right.
  EXPECT_EQ(pad.arrow(0)->geometry(), QRect(46, 5, 28, 28));
  EXPECT_EQ(pad.arrow(1)->geometry(), QRect(5, 46, 28, 28));
  EXPECT_EQ(pad.arrow(2)->geometry(), QRect(46, 87, 28, 28));
  EXPECT_EQ(pad.arrow(3)->geometry(), QRect(87, 46, 28, 28));
  // Runs anything the pad queued at construction, so only the clicks' requests follow.
  queue.run(0);
  for (int tag = 0; tag < 4; ++tag) click(*pad.arrow(tag));
  queue.run(0);
  // Up, left, down and right send actions 10, 8, 11 and 9, each to the gateway host checked below.
  EXPECT_EQ(ptzActions(world), (std::vector<std::string>{"10", "8", "11", "9"}));
  for (const auto& sent : world.cloud.sentTo("v1/ptz-control")) EXPECT_EQ(sent.host, "https://gw.test");
  // Tags 4 and -1 are not arrows, and the count check below expects them to send nothing.
  pad.touchDownAction(4);
  pad.touchDownAction(-1);
  queue.run(0);
  EXPECT_EQ(ptzActions(world).size(), 4u);
}

TEST(PtzControlView, HoldingAnArrowRepeatsUntilReleased) {
  test::ManualMainQueue queue;
  test::PlayerWorld world;
  PtzControlView pad(QRect(0, 0, 100, 100), "CAM", nullptr, &world.queries);
  pad.show();
  // The repeat timer is made at first paint, so the test waits for exposure and drains posted
  // events before it presses.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pad));
  test::processPosted();
  TouchDownBtn& up = *pad.arrow(0);
  ASSERT_TRUE(up.timer()) << "the repeat timer is made at the first drawing";
  const QPoint inside = up.rect().center();
  test::press(up, inside);
  // Holding for 2000 ms of manual time is expected to send two or three repeats.
  queue.run(2000);
  const auto held = ptzActions(world).size();
  EXPECT_GE(held, 2u);
  EXPECT_LE(held, 3u);
  test::release(up, inside);
  test::processPosted();
  queue.run(3000);
  const auto actions = ptzActions(world);
  // Release adds the click's own request and stops the repeats; every action is 10, the up
  // arrow's.
  EXPECT_EQ(actions.size(), held + 1) << "the click's own command, then nothing";
  for (const auto& a : actions) EXPECT_EQ(a, "10");
}

// --- resolution picker ----------------------------------------------------

struct Picker {
  test::PlayerWorld world;
  QWidget page;
  // Owned by page as its Qt child.
  KRResolutionView* view;
  std::vector<std::string> chosen;
  Picker() {
    page.resize(200, 200);
    view = new KRResolutionView(&page, &world.queries, &world.status);
    // Placed low on the page so the list has room to open upward. The bottom row is 150 + 25 - 1 =
    // 174.
    view->setGeometry(70, 150, 60, 25);
    page.show();
  }
  int bottom() const { return view->geometry().bottom(); }
};

TEST(KRResolutionView, OffersTheOtherQualitiesAndReportsTheChoice) {
  Picker p;
  // Before any camera is loaded, the main button's title is "11".
  EXPECT_EQ(p.view->SelBtn()->title(), "11") << "until the first load";
  p.view->loadCameraParamWithCameraID("CAM");
  EXPECT_EQ(p.view->selectedQuliNum(), "2") << "the default: the second of two";
  EXPECT_EQ(p.view->SelBtn()->title(), "HD");
  const int bottom = p.bottom();

  click(*p.view->SelBtn());
  EXPECT_TRUE(p.view->isExpand());
  // Expanded height is 24 per offered item plus 29 for the main button and its gap, so one item
  // gives 53.
  EXPECT_EQ(p.view->height(), 24 * 1 + 29);
  // The view grows upward, and its bottom row stays where it was.
  EXPECT_EQ(p.bottom(), bottom) << "only the top edge moves";
  ASSERT_EQ(p.view->itemButtons().size(), 1u);
  KRButton& item = *p.view->itemButtons()[0];
  EXPECT_EQ(item.title(), "SD");
  EXPECT_EQ(item.geometry(), QRect(6, 0, 48, 24)) << "5 points above the main button";

  click(item);  // no handler: nothing, stays open
  EXPECT_TRUE(p.view->isExpand());
  p.view->setDidSel([&p](const std::string& n) { p.chosen.push_back(n); });
  click(item);
  // The handler receives SD's quality number "1" and the list closes. The main title is left
  // unchanged.
  EXPECT_EQ(p.chosen, std::vector<std::string>{"1"});
  EXPECT_FALSE(p.view->isExpand());
  EXPECT_EQ(p.view->height(), 25);
  EXPECT_EQ(p.view->SelBtn()->title(), "HD") << "the host decides";
}

TEST(KRResolutionView, StoredChoiceUnknownNumbersAndCameraChanges) {
  Picker p;
  // A stored choice of "1" for CAM overrides the default of the second quality.
  p.world.status.updateResolution(std::string("1"), std::string("CAM"));
  p.view->loadCameraParamWithCameraID("CAM");
  EXPECT_EQ(p.view->SelBtn()->title(), "SD") << "the stored choice wins";
  click(*p.view->SelBtn());
  ASSERT_EQ(p.view->itemButtons().size(), 1u);
  EXPECT_EQ(p.view->itemButtons()[0]->title(), "HD");

  // Loading an unknown camera while the list is open collapses it and deletes the items, leaving
  // only the main button.
  p.view->loadCameraParamWithCameraID("NOCAM");  // while open
  EXPECT_FALSE(p.view->isExpand());
  EXPECT_EQ(p.view->height(), 25);
  EXPECT_TRUE(p.view->itemButtons().empty()) << "the old items are gone";
  EXPECT_EQ(childCount<KRButton>(*p.view), 1);
  EXPECT_EQ(p.view->SelBtn()->title(), "");
  click(*p.view->SelBtn());
  EXPECT_EQ(p.view->height(), 29) << "an empty list opens to the main button and its gap";
  click(*p.view->SelBtn());
  EXPECT_EQ(p.view->height(), 25);

  p.view->loadCameraParamWithCameraID("CAM");
  // A number that is not among the camera's qualities gives an empty title, and no quality is left
  // out of the list.
  p.view->loadResolution(std::string("9"));
  EXPECT_EQ(p.view->SelBtn()->title(), "");
  EXPECT_EQ(p.view->getAvliableTitleList().size(), 2u) << "every quality is offered";
}

TEST(KRResolutionView, SingleQualityCameraOpensEmpty) {
  Picker p;
  // The camera's only quality is the current one, so nothing else is offered.
  p.world.addCamera("ONE", 1, R"({"qualities": "3:FHD"})");
  p.view->loadCameraParamWithCameraID("ONE");
  EXPECT_EQ(p.view->SelBtn()->title(), "FHD");
  click(*p.view->SelBtn());
  EXPECT_EQ(p.view->height(), 29);
  EXPECT_TRUE(p.view->itemButtons().empty());
  click(*p.view->SelBtn());
  EXPECT_EQ(p.view->height(), 25);
}

}  // namespace
}  // namespace norvale::ui
