// The sign-in window over the real account client, session store and main
// window, on a scripted cloud: what a click sends and stores, how the window
// opens the main window, and how each failure leaves the window usable.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../session/connection/connection_fakes.h"
#include "account/login.h"
#include "account/pwd_manager.h"
#include "account/user_profile_manager.h"
#include "cloud/bundle_info.h"
#include "cloud/net_api.h"
#include "foundation/localization.h"
#include "pixels.h"
#include "platform/keychain.h"
#include "platform/user_defaults.h"
#include "player_world.h"
#include "ui/base_table_view.h"
#include "ui/home/base_window.h"
#include "ui/kr_button.h"
#include "ui/kr_loading_view.h"
#include "ui/ml_hud_alert.h"
#include "ui/shell/app_delegate.h"
#include "ui/shell/kr_about_app_vc.h"
#include "ui/signin/contry_selection_view.h"
#include "ui/signin/custom_window.h"
#include "ui/signin/login_type_view.h"
#include "ui/signin/view_controller.h"
#include "ui/swst_answer_button.h"

namespace norvale::ui {
namespace {

using devices::testing::ScriptedCloud;
using session::test::FakeBridge;
using session::test::FakeFacts;

// The node address the scripted node query returns. The tests check that the shared NetAPI adopts
// it as its account address.
constexpr const char* kNode = "https://node.example.test/api";

// Puts defaults, keychain and profile folders in process-wide slots, all under one temporary
// folder. The destructor empties those slots again, so no other test sees this fixture's objects.
class SignIn : public ::testing::Test {
 protected:
  SignIn() {
    account::Login::useDefaults(&defaults);
    platform::Keychain::setStandard(keychain);
    account::UserProfileManager::setEnvironment({.documents = [this] { return folder.path() / "data"; },
                                                 .pictures = [this] { return folder.path() / "pictures"; },
                                                 .videos = [this] { return folder.path() / "videos"; }});
    // The node and sign-in routes return the member replies as they stand when the request is
    // served. A test can therefore change nodeReply or signInReply at any point before it clicks.
    world.cloud.on("v1/account-node-query", [this](const auto&) { return nodeReply; });
    world.cloud.on("v3/outer-challenge",
                   [](const auto&) { return ScriptedCloud::ok(cloud::Json::object()); });
    world.cloud.on("v1/signin", [this](const auto&) { return signInReply; });
    world.cloud.on("v1/app-startup", [](const auto&) { return ScriptedCloud::ok(cloud::Json::object()); });
    world.cloud.on("v3/device-list", [](const auto&) {
      return ScriptedCloud::ok(cloud::Json{{"conDevices", cloud::Json::array()}});
    });
    // The executor runs each task inline, so connection work finishes within the queue runs the
    // tests drive.
    manager = std::make_unique<session::KRConnectionManager>(facts, bridge, platform::MainQueue::shared(),
                                                             center, [](std::function<void()> t) { t(); });
    AppServices services;
    // Counts how often the token-refresh timer is started; a successful sign-in should start it
    // once.
    services.beginRefreshToken = [this] { ++timerStarts; };
    services.isLogin = [] { return account::Login::isLogin(); };
    services.home = world.homeServices(*manager, center, facts);
    // Counts ended sessions and really logs out, so a later sign-in starts from a signed-out
    // state.
    services.home.endSession = [this] {
      ++sessionsEnded;
      account::Login::doLogout();
    };
    delegate = std::make_unique<AppDelegate>(std::move(services));
  }
  // The window goes first because its controller holds a pointer to the delegate. Only after that
  // are the global slots cleared.
  ~SignIn() override {
    window.reset();
    delegate.reset();
    account::UserProfileManager::setEnvironment({});
    platform::Keychain::setStandard(nullptr);
    account::Login::useDefaults(nullptr);
  }

  // The sign-in window as the application makes it.
  ViewController& open() {
    SignInServices services;
    services.defaults = &defaults;
    services.passwords = &passwords;
    services.delegate = delegate.get();
    services.regionCode = [this] { return region; };
    // The controller is created with new and handed to the window below. `controller` is a
    // non-owning pointer that dies with the window.
    window = std::make_unique<CustomWindow>();
    controller = new ViewController(std::move(services));
    window->setCentralWidget(controller);
    window->show();
    return *controller;
  }
  void type(const std::string& account, const std::string& password) {
    controller->AccountTextField()->setText(QString::fromStdString(account));
    controller->PasswordTextField()->setText(QString::fromStdString(password));
  }
  // Runs the main queue once after the click so the controller's posted work starts, and then
  // serves the cloud.
  void click() {
    QTest::mouseClick(controller->loginBtn(), Qt::LeftButton);
    queue.run(0);
    serveCloud();
  }
  // Keeps going while requests are queued, because one reply can trigger the next request. For
  // example, the node query leads to the sign-in request, which leads to the start-up and
  // device-list requests.
  void serveCloud() {
    do {
      world.cloud.pump();
      queue.run(0);
    } while (world.cloud.queued() != 0);
  }
  // A missing key reads as an empty string, so tests can compare directly against "".
  std::string stored(const char* key) const { return defaults.text(key).value_or(""); }
  QString hudText() const {
    auto* hud = MLHudAlert::staticHudAlert();
    // With no alert shown, the result is an empty string, and any message comparison then fails.
    return hud ? hud->messageField()->text() : QString();
  }
  std::string sentUsername(const char* path) const {
    const auto sent = world.cloud.sentTo(path);
    // Reads the username from the last request sent to `path`, or "" if nothing was sent there.
    return sent.empty() ? "" : sent.back().body["data"].value("username", "");
  }
  // The main screen's confirmed sign-out, as its alert's first button runs it.
  void signOut() {
    delegate->homeVC()->logOutAction();
    queue.run(200);
  }
  // True only if no loading view remains and the button and both fields accept input again.
  bool readyForRetry() const {
    return !controller->loadingView() && controller->loginBtn()->isEnabled() &&
           controller->AccountTextField()->isEnabled() && controller->PasswordTextField()->isEnabled();
  }

  // Members are built in this order. `folder` must exist before `defaults`, whose file lives
  // inside it, and the keychain before `passwords`.
  test::ManualMainQueue queue;
  test::PlayerWorld world;
  test::TempDir folder;
  platform::UserDefaults defaults{folder.path() / "defaults.json"};
  std::shared_ptr<platform::MemoryKeychain> keychain = std::make_shared<platform::MemoryKeychain>();
  account::PWDManager passwords{keychain, "norvale.test"};
  platform::NotificationCenter center;
  std::shared_ptr<FakeFacts> facts = std::make_shared<FakeFacts>();
  std::shared_ptr<FakeBridge> bridge = std::make_shared<FakeBridge>();
  std::unique_ptr<session::KRConnectionManager> manager;
  std::unique_ptr<AppDelegate> delegate;
  std::unique_ptr<CustomWindow> window;
  ViewController* controller = nullptr;
  // Handed to the window through the regionCode service and read when the window loads.
  std::string region = "US";
  int timerStarts = 0;
  int sessionsEnded = 0;
  devices::testing::WireReply nodeReply = ScriptedCloud::ok({{"uacNodeUrl", kNode}});
  devices::testing::WireReply signInReply = ScriptedCloud::ok({{"accessToken", "a1"},
                                                               {"refreshToken", "r1"},
                                                               {"accessExpiresIn", 3600},
                                                               {"refreshExpiresIn", 86400}});
};

// Ticking remember before clicking stores the password under the e-mail account. A second sign-in
// after sign-out reuses both the cached node and the existing main window.
TEST_F(SignIn, EmailSignInOpensTheMainWindowAndRemembersTheAccount) {
  open();
  controller->rememberAction();  // ticked
  type("user@example.test", "secret");
  click();

  // E-mail sign-in sends account type "2" to the node query.
  EXPECT_EQ(world.cloud.sentTo("v1/account-node-query").back().body["data"].value("accountType", ""), "2");
  EXPECT_EQ(sentUsername("v1/signin"), "user@example.test");
  EXPECT_EQ(cloud::NetAPI::shared().uacUrl(), kNode);
  ASSERT_TRUE(account::Login::getUacNode("user@example.test"));
  EXPECT_EQ(stored("loginTypeIsNorvaleCN"), "no");
  EXPECT_EQ(stored("login_email"), "user@example.test");
  EXPECT_EQ(stored("phoneNumTypeKey"), "no");
  EXPECT_EQ(account::Login::curUsername(), "user@example.test");
  EXPECT_EQ(passwords.getPasswordWithAccount("user@example.test"), "secret");

  // The start-up configuration is fetched again through the same sender.
  EXPECT_EQ(world.cloud.sentTo("v1/app-startup").size(), 1u);
  // Stays false while signed in and becomes true after sign-out.
  EXPECT_FALSE(delegate->autoClose());
  EXPECT_EQ(timerStarts, 1);
  ASSERT_NE(delegate->mainWindow(), nullptr);
  EXPECT_TRUE(delegate->mainWindow()->isVisible());
  EXPECT_EQ(delegate->mainWindow()->windowTitle(), "Home");
  EXPECT_FALSE(window->isVisible());
  // The sign-in window is kept, only hidden, so sign-out can show it again.
  EXPECT_EQ(delegate->loginWindow(), window.get());
  EXPECT_EQ(controller->loadingView(), nullptr);

  // Signing out brings this window back; the next sign-in shows the same
  // main window again, through a cached node this time.
  QWidget* home = delegate->mainWindow();
  signOut();
  EXPECT_TRUE(delegate->autoClose());
  EXPECT_EQ(sessionsEnded, 1);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(home->isVisible());
  const auto queries = world.cloud.sentTo("v1/account-node-query").size();
  // The node is cached from the first sign-in, so this click sends no new node query, only a
  // second sign-in.
  click();
  EXPECT_EQ(world.cloud.sentTo("v1/account-node-query").size(), queries);
  EXPECT_EQ(world.cloud.sentTo("v1/signin").size(), 2u);
  EXPECT_EQ(delegate->mainWindow(), home);
  EXPECT_TRUE(home->isVisible());
}

// The phone number is trimmed before use, and the user is known by the number
// alone from the main screen's first load on.
TEST_F(SignIn, PhoneSignInUsesOneTrimmedNumberEverywhere) {
  // Each case gives a country code, the expected region-switch value and the expected username key
  // sent to the cloud.
  struct Case {
    const char* code;
    const char* regionSwitch;
    const char* key;
  };
  // Only "+86" sets the region switch to "yes". Each case expects a different form of key, built
  // from the code and the number.
  for (const Case& c : {Case{"+86", "yes", "00865551234"}, Case{"+1", "no", "00015551234"},
                        Case{"+1264", "no", "12645551234"}}) {
    SCOPED_TRACE(c.code);
    defaults.set("local_country_code", c.code);
    defaults.set("local_country_name", "Somewhere");
    // Resets the profile singleton so its personal path is recomputed for this case's user.
    account::UserProfileManager::resetInstance();
    open();
    controller->loginTYpe()->phoneType();
    ASSERT_TRUE(controller->isPhoneMode());
    // Blanks before and after the number. Everything below expects "5551234" without them.
    type("  5551234 ", "secret");
    click();

    EXPECT_EQ(stored("loginTypeIsNorvaleCN"), c.regionSwitch);
    EXPECT_EQ(world.cloud.sentTo("v1/account-node-query").back().body["data"].value("accountType", ""), "1");
    EXPECT_EQ(sentUsername("v1/account-node-query"), c.key);
    EXPECT_EQ(sentUsername("v1/signin"), c.key);
    EXPECT_EQ(stored("login_phoneNum"), "5551234");
    EXPECT_EQ(stored("phoneNumTypeKey"), "yes");
    EXPECT_EQ(account::Login::curUsername(), "5551234");
    const auto personal = account::UserProfileManager::shareInstance()->personalPath();
    ASSERT_TRUE(personal);
    // The personal folder is named by the bare number, not by the key with the code.
    EXPECT_EQ(std::filesystem::path(*personal).filename(), "5551234");
    EXPECT_TRUE(delegate->mainWindow()->isVisible());
    signOut();
    // Forgets the cached node so the next case sends its own node query. Resetting the window then
    // lets the next case open a fresh one.
    account::Login::delUacNode(c.key);
    window.reset();
  }
}

// Each bad entry shows its localized message and sends nothing. The typed account is still stored,
// and the region switch stays "no".
TEST_F(SignIn, InputChecksStopBeforeTheCloudButKeepWhatWasTyped) {
  struct Case {
    const char* name;
    bool phone;
    const char* account;
    const char* password;
    const char* message;
  };
  // A phone number is rejected if it contains a blank or a letter; an empty account or password is
  // rejected in either mode.
  const Case cases[] = {
      {"empty account", false, "", "secret", "login_enter_username"},
      {"number with a blank inside", true, "555 1234", "secret", "login_enter_username"},
      {"number with a letter", true, "555a", "secret", "login_enter_username"},
      {"empty password", false, "user@example.test", "", "me_enter_password"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    if (c.phone) controller->loginTYpe()->phoneType();
    type(c.account, c.password);
    click();
    EXPECT_EQ(hudText().toStdString(), CameraLocalizedString(c.message));
    EXPECT_TRUE(readyForRetry());
    // The check runs before any request, so the scripted cloud has received nothing.
    EXPECT_TRUE(world.cloud.sent().empty());
    EXPECT_EQ(stored(c.phone ? "login_phoneNum" : "login_email"), c.account);
    EXPECT_EQ(stored("loginTypeIsNorvaleCN"), "no");
  }
}

// Every way an attempt ends short of signing in leaves the window ready for
// another, with the service's message shown.
TEST_F(SignIn, FailuresEndWithTheWindowReadyAgain) {
  // nodeCached says whether the node address should remain cached after the failure.
  struct Case {
    const char* name;
    devices::testing::WireReply node;
    devices::testing::WireReply signIn;
    std::string message;
    bool nodeCached;
  };
  // Only the wrong-password case caches a node, because there the node query succeeded before the
  // sign-in failed.
  const Case cases[] = {
      {"node reply without an address", ScriptedCloud::ok(cloud::Json::object()), signInReply,
       CameraLocalizedString("login_node_missing"), false},
      {"node query refused", ScriptedCloud::fail(1100, "no such account"), signInReply, "no such account",
       false},
      {"wrong password", nodeReply, ScriptedCloud::fail(1100, "wrong password"), "wrong password", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before opening; the route lambdas read these at serve time.
    nodeReply = c.node;
    signInReply = c.signIn;
    open();
    type("user@example.test", "secret");
    click();
    EXPECT_TRUE(readyForRetry());
    EXPECT_TRUE(window->isVisible());
    // A substring search, because the alert may show more text around the service's message.
    EXPECT_TRUE(hudText().toStdString().find(c.message) != std::string::npos) << hudText().toStdString();
    EXPECT_EQ(account::Login::getUacNode("user@example.test").has_value(), c.nodeCached);
    EXPECT_TRUE(delegate->autoClose());
    EXPECT_EQ(timerStarts, 0);
    // Clears any cached node so the next case sends its own query.
    account::Login::delUacNode("user@example.test");
  }
}

// The failed attempt removes the password of the account that failed. Another e-mail account's
// password and the phone password are left alone.
TEST_F(SignIn, AFailedSignInForgetsOnlyThatAccountsRememberedPassword) {
  passwords.savePasswordWithAccount("user@example.test", "old");
  passwords.savePasswordWithAccount("other@example.test", "kept");
  passwords.savePasswordWithPhoneNum("5551234", "phone");
  signInReply = ScriptedCloud::fail(1100, "wrong password");
  open();
  type("user@example.test", "wrong");
  click();
  EXPECT_EQ(passwords.getPasswordWithAccount("user@example.test"), std::nullopt);
  EXPECT_EQ(passwords.getPasswordWithAccount("other@example.test"), "kept");
  EXPECT_EQ(passwords.getPasswordWithPhoneNum("5551234"), "phone");
}

TEST_F(SignIn, ReturnInThePasswordFieldSignsInAndInTheAccountFieldDoesNot) {
  open();
  type("user@example.test", "secret");
  // Return in the account field must not sign in; the check is that nothing reaches the cloud.
  QTest::keyClick(controller->AccountTextField(), Qt::Key_Return);
  serveCloud();
  EXPECT_TRUE(world.cloud.sent().empty());
  QTest::keyClick(controller->PasswordTextField(), Qt::Key_Return);
  serveCloud();
  EXPECT_EQ(sentUsername("v1/signin"), "user@example.test");
  EXPECT_TRUE(delegate->mainWindow()->isVisible());
}

// The country comes from the region when no code is stored, and it is written back to the
// defaults. The mode, account and password come from the last sign-in.
TEST_F(SignIn, LoadingRestoresTheLastModeAccountPasswordAndCountry) {
  // First launch in Germany: the country comes from the list and is stored.
  region = "DE";
  open();
  EXPECT_EQ(controller->RegionNum()->title(), "+49");
  EXPECT_EQ(controller->switchButton()->title(), "Germany");
  EXPECT_EQ(stored("local_country_code"), "+49");
  EXPECT_EQ(stored("local_country_name"), "Germany");
  EXPECT_FALSE(controller->isPhoneMode());

  // A region the list lacks keeps +1 and stores it.
  defaults.remove("local_country_code");
  region = "XX";
  open();
  EXPECT_EQ(controller->RegionNum()->title(), "+1");
  EXPECT_EQ(stored("local_country_code"), "+1");
  EXPECT_EQ(stored("local_country_name"), "United States");

  // The last sign-in was by phone, with the password remembered.
  defaults.set("phoneNumTypeKey", "yes");
  defaults.set("krememberPWDKey", "yes");
  defaults.set("login_phoneNum", "5551234");
  defaults.set("login_email", "user@example.test");
  passwords.savePasswordWithPhoneNum("5551234", "phone secret");
  open();
  EXPECT_TRUE(controller->isPhoneMode());
  EXPECT_EQ(controller->leftOffset(), 84);
  EXPECT_EQ(controller->AccountTextField()->text(), "5551234");
  EXPECT_EQ(controller->PasswordTextField()->text(), "phone secret");
  EXPECT_TRUE(controller->rememberBtn()->isSelected());

  // Switching to e-mail with the check cleared keeps the typed password;
  // clearing the check forgot the e-mail passwords, not the phone ones.
  controller->rememberAction();
  EXPECT_EQ(stored("krememberPWDKey"), "no");
  controller->PasswordTextField()->setText("typed");
  // Switching to e-mail fills in the stored e-mail address but keeps what is typed in the password
  // field.
  controller->loginTYpe()->EmailBtnPress(controller->loginTYpe()->emailBtn());
  EXPECT_FALSE(controller->isPhoneMode());
  EXPECT_EQ(controller->AccountTextField()->text(), "user@example.test");
  EXPECT_EQ(controller->PasswordTextField()->text(), "typed");
  EXPECT_EQ(passwords.getPasswordWithPhoneNum("5551234"), "phone secret");

  // A login window's load clears any stored sign-in.
  account::Login::doLogin("someone");
  open();
  EXPECT_FALSE(account::Login::isLogin());
}

// The phone handler runs once, while the e-mail tab is still selected. A second switch to phone
// calls nothing, and the indicators follow the selected tab.
TEST_F(SignIn, ModeSwitchCallsTheHandlerOnceBeforeTheSelectionMoves) {
  LoginTypeView view;
  int phoneCalls = 0;
  bool sawEmailSelected = false;
  view.setPhoneNum([&] {
    ++phoneCalls;
    // Captures the e-mail tab's state at call time. A true value shows the handler runs before the
    // selection moves.
    sawEmailSelected = view.emailBtn()->isSelected();
  });
  view.phoneType();
  view.phoneType();
  EXPECT_EQ(phoneCalls, 1);
  EXPECT_TRUE(sawEmailSelected);
  EXPECT_TRUE(view.phoneBtn()->isSelected());
  EXPECT_FALSE(view.emailBtn()->isSelected());
  EXPECT_EQ(view.phoneBtn()->buttonState(), SWSTAnswerButton::kSelected);
  EXPECT_TRUE(view.indicatorView()->isHidden());
  EXPECT_FALSE(view.indicatorViewRight()->isHidden());
  // Without a handler the tabs still switch.
  view.EmailBtnPress(view.emailBtn());
  EXPECT_TRUE(view.emailBtn()->isSelected());
  EXPECT_FALSE(view.indicatorView()->isHidden());
}

// Search matches country names only, ignoring case. The marked row is handed back when Done is
// pressed, and cancel hands nothing back.
TEST_F(SignIn, CountryPickerSearchesNamesAndHandsTheMarkedCountryBack) {
  open();
  controller->loginTYpe()->phoneType();
  QTest::mouseClick(controller->switchButton(), Qt::LeftButton);
  queue.run(0);
  ContrySelectionView* picker = controller->contryView();
  ASSERT_NE(picker, nullptr);
  // The picker covers the whole controller.
  EXPECT_EQ(picker->geometry(), controller->rect());
  EXPECT_GT(picker->shownRows().size(), 200u);

  // Done without a mark does nothing.
  picker->doneAction();
  EXPECT_EQ(controller->contryView(), picker);

  // Dialling codes with or without "+" match nothing, which shows that only names are searched.
  for (const char* nothing : {"+49", "49", "zzz"}) {
    picker->searchField()->setText(nothing);
    EXPECT_TRUE(picker->shownRows().empty()) << nothing;
  }
  picker->searchField()->setText("GERM");
  ASSERT_EQ(picker->shownRows().size(), 1u);
  // Clicks the centre of the first visible row to mark it.
  QTest::mouseClick(picker->tableView()->viewport(), Qt::LeftButton, {},
                    picker->tableView()->visualRect(picker->tableView()->model()->index(0, 0)).center());
  EXPECT_EQ(picker->contryLabel()->text(), "Germany");
  // Clearing the search brings back the full list; the mark made while filtered is kept.
  picker->searchField()->clear();
  EXPECT_GT(picker->shownRows().size(), 200u);
  QTest::mouseClick(picker->doneButton(), Qt::LeftButton);
  queue.run(0);
  // Lets posted events run so the picker's removal is visible before the checks.
  QApplication::processEvents();

  EXPECT_EQ(controller->RegionNum()->title(), "+49");
  EXPECT_EQ(controller->switchButton()->title(), "Germany");
  EXPECT_EQ(stored("local_country_code"), "+49");
  EXPECT_EQ(stored("local_country_name"), "Germany");
  EXPECT_EQ(controller->contryView(), nullptr);

  // Cancel after marking changes nothing.
  controller->showContrySelectionView();
  picker = controller->contryView();
  // Marks the first row, then cancels: the earlier country must stay.
  picker->loadSelection(0);
  picker->cancelAction();
  QApplication::processEvents();
  EXPECT_EQ(controller->RegionNum()->title(), "+49");
}

TEST_F(SignIn, ClosingTheSignInOrTheMainWindowEndsTheProcessWithStatusZero) {
  // The event loop's result once `closing` has closed a window.
  auto closeAndRun = [](QWidget* closing, int limit_ms = 5000) {
    QTimer::singleShot(0, closing, [closing] { closing->close(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(limit_ms);
    return QCoreApplication::exec();
  };
  open();
  EXPECT_EQ(closeAndRun(window.get()), 0);
  open();
  type("user@example.test", "secret");
  click();
  EXPECT_EQ(closeAndRun(delegate->mainWindow()), 0);
  // Closing the about panel ends nothing.
  delegate->showAppAboutInCurrentWindow();
  // Closing the about panel does not quit, so the 500 ms guard fires and 7 comes back.
  EXPECT_EQ(closeAndRun(delegate->appAboutWindow(), 500), 7);
}

TEST_F(SignIn, TheStatusItemBringsTheWindowOfTheMomentForward) {
  // Before any sign-in there is no window to bring forward.
  delegate->itemAction();
  EXPECT_EQ(delegate->loginWindow(), nullptr);
  open();
  type("user@example.test", "secret");
  click();
  delegate->mainWindow()->hide();
  // While signed in, the status item shows the hidden main window.
  delegate->itemAction();
  EXPECT_TRUE(delegate->mainWindow()->isVisible());
  signOut();
  window->hide();
  // After sign-out it shows the sign-in window instead, and the main window stays hidden.
  delegate->itemAction();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(delegate->mainWindow()->isVisible());
}

// One about panel is reused. It is re-parented to the main window while signed in and to the
// sign-in window after sign-out.
TEST_F(SignIn, TheAboutPanelSitsOverTheWindowOfTheMoment) {
  // Before any sign-in it stands on its own.
  delegate->showAppAboutInCurrentWindow();
  QWidget* about = delegate->appAboutWindow();
  EXPECT_TRUE(about->isVisible());
  EXPECT_EQ(about->parentWidget(), nullptr);
  open();
  type("user@example.test", "secret");
  click();
  delegate->showAppAboutInCurrentWindow();
  EXPECT_EQ(delegate->appAboutWindow(), about);
  EXPECT_EQ(about->parentWidget(), delegate->mainWindow());
  EXPECT_TRUE(about->isVisible());
  signOut();
  delegate->showAppAboutInCurrentWindow();
  EXPECT_EQ(about->parentWidget(), window.get());
  // Even with a parent, the panel stays a separate top-level window.
  EXPECT_TRUE(about->isWindow());
}

// The opener callback records addresses instead of launching a browser. The shared NetAPI
// addresses are saved first and restored at the end, since they are process-wide.
TEST(AboutPanel, ShowsTheVersionAndOpensOnlyRealAddresses) {
  std::vector<QUrl> opened;
  KRAboutAppVC about(nullptr, [&opened](const QUrl& url) { opened.push_back(url); });
  EXPECT_EQ(about.VersionLabel()->text().toStdString(), "Version " + cloud::bundleShortVersionString());
  EXPECT_EQ(about.AppName()->text(), "Norvale");
  EXPECT_EQ(about.rightLabel()->text().toStdString(), CameraLocalizedString("me_about_us_tips"));

  auto& api = cloud::NetAPI::shared();
  const std::string agreement = api.agreementUrl();
  const std::string privacy = api.privacyUrl();
  api.setAgreementUrl("https://docs.example.test/agreement.html");
  api.setPrivacyUrl("https://docs.example.test/privacy.html");
  QTest::mouseClick(about.agreementButton(), Qt::LeftButton);
  QTest::mouseClick(about.privacyButton(), Qt::LeftButton);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].toString(), "https://docs.example.test/agreement.html");
  EXPECT_EQ(opened[1].toString(), "https://docs.example.test/privacy.html");
  // An empty agreement address or one that does not parse as an address must open nothing; the
  // count stays at 2.
  for (const char* unusable : {"", "not an address"}) {
    api.setAgreementUrl(unusable);
    about.Ackonwledgements();
  }
  EXPECT_EQ(opened.size(), 2u);
  api.setAgreementUrl(agreement);
  api.setPrivacyUrl(privacy);
}

}  // namespace
}  // namespace norvale::ui
