/*
 * Runs the sign-in form. It builds the fields and buttons, restores the last account, password and
 * country from the defaults and password stores in services_, and moves between e-mail and
 * phone-number mode through LoginTypeView. An attempt goes from OKbtnClick to a cached access node
 * or to queryNode, and then to signIn; failed or loginSuccess ends it and removes the loading
 * overlay. Network callbacks hold a weak copy of alive_ and return at once after it has expired.
 * On success the application delegate's main window is shown and this window is hidden.
 */
#include "ui/signin/view_controller.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QScreen>
#include <cstdio>
#include <regex>

#include "account/login.h"
#include "account/pwd_manager.h"
#include "account/uac_net_manager.h"
#include "account/user_profile_manager.h"
#include "cloud/net_api.h"
#include "cloud/sdc_portal_net_manager.h"
#include "cloud/startup_manager.h"
#include "foundation/localization.h"
#include "platform/user_defaults.h"
#include "ui/bundle.h"
#include "ui/color.h"
#include "ui/home/base_window.h"
#include "ui/kr_button.h"
#include "ui/kr_loading_view.h"
#include "ui/ml_hud_alert.h"
#include "ui/shell/app_delegate.h"
#include "ui/signin/contry_selection_view.h"
#include "ui/signin/login_type_view.h"
#include "ui/system_font.h"

namespace norvale::ui {
namespace {

// Keys of the stored settings. The last e-mail and the last phone number are kept under separate
// keys, and each flag key holds the text "yes" or "no".
constexpr const char* kRegionSwitch = "loginTypeIsNorvaleCN";
constexpr const char* kLoginEmail = "login_email";
constexpr const char* kLoginPhoneNum = "login_phoneNum";
constexpr const char* kPhoneNumType = "phoneNumTypeKey";
constexpr const char* kRememberPwd = "krememberPWDKey";
constexpr const char* kCountryCode = "local_country_code";
constexpr const char* kCountryName = "local_country_name";
// Left edge of the account field: 36 px in e-mail mode, and 84 in phone mode so that the 50 px
// code button placed at x 36 fits in front of it.
constexpr int kEmailOffset = 36;
constexpr int kPhoneOffset = 84;
constexpr int kFieldTop = 200;
constexpr int kFieldHeight = 24;
constexpr int kFieldGap = 26;

QString localized(const char* key) { return QString::fromStdString(CameraLocalizedString(key)); }

QLineEdit* field(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setFrame(false);
  edit->setAttribute(Qt::WA_MacShowFocusRect, false);
  edit->setFont(systemFont(14));
  edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #223239; }"));
  return edit;
}

QWidget* underline(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, colorWithRGB(0xACBEC6));
  line->setPalette(palette);
  return line;
}

SWSTAnswerButton* flatButton(QWidget* parent, const QColor& titleColour, const QString& title) {
  auto* button = new SWSTAnswerButton(parent);
  button->setHasBorder(false);
  button->setCanSelected(false);
  button->setBackgroundNormalColor(Qt::transparent);
  button->setBackgroundHoverColor(Qt::transparent);
  button->setBackgroundHighlightColor(Qt::transparent);
  button->setNormalColor(titleColour);
  button->setHoverColor(titleColour);
  button->setHighlightColor(titleColour);
  button->setTitleFontSize(13);
  button->setTitle(title);
  return button;
}

// Width of the country button: the name's advance in the default font plus 30 px of padding.
int nameWidth(const QString& name) { return QFontMetrics(QFont()).horizontalAdvance(name) + 30; }

}  // namespace

ViewController::ViewController(SignInServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
  // Any service left unset falls back to its shared default. The region code is the system
  // locale's territory, as QLocale::territoryToCode gives it.
  if (!services_.defaults) services_.defaults = &platform::UserDefaults::standard();
  if (!services_.passwords) services_.passwords = &account::PWDManager::Manager();
  if (!services_.regionCode)
    services_.regionCode = [] {
      return QLocale::territoryToCode(QLocale::system().territory()).toStdString();
    };
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  resize(kContentSize);
  makeViews();

  account::Login::doLogout();  // no earlier sign-in survives a launch
  loadSavePassword();
  loadContryCode();
  // loadContryCode has already titled the country button; the button is shown only in phone mode,
  // which enterMode turns on.
  switchButton_->hide();
  // A last successful sign-in made by phone reopens in phone mode. It takes the same path as a
  // click, so the phone handler fills the account and password for that mode.
  if (text(kPhoneNumType) == "yes") loginType_->phoneType();
  layoutViews();
}

ViewController::~ViewController() = default;

void ViewController::makeViews() {
  loginICon_ = new QLabel(this);
  loginICon_->setPixmap(bundleImage("AppIcon").pixmap(64, 64));
  welcomeTitle_ = new QLabel(this);
  welcomeTitle_->setFont(systemFont(20, true));
  welcomeTitle_->setAlignment(Qt::AlignCenter);
  QPalette titlePalette = welcomeTitle_->palette();
  titlePalette.setColor(QPalette::WindowText, colorWithRGB(0x263238));
  welcomeTitle_->setPalette(titlePalette);
  welcomeTitle_->setText(localized("login_welcome_to_tessarin"));

  loginType_ = new LoginTypeView(this);
  loginType_->setEmail([this] { emailBtnPressed(); });
  loginType_->setPhoneNum([this] { phoneNumBtnPressed(); });

  switchButton_ = flatButton(this, mainColor(), QStringLiteral("United States"));
  connect(switchButton_, &SWSTAnswerButton::actionTriggered, this, [this] { showContrySelectionView(); });
  regionNum_ = flatButton(this, QColor(Qt::lightGray), QStringLiteral("+1"));
  // The mode is held nowhere else: isPhoneMode reads this button's visibility, so the button is
  // created and hidden before applyPlaceholders asks for the mode.
  regionNum_->hide();

  accountTextField_ = field(this);
  passwordTextField_ = field(this);
  passwordTextField_->setEchoMode(QLineEdit::Password);
  applyPlaceholders();
  accountTextField_->setFocus();
  // Return in the password field signs in; in the account field it does nothing.
  passwordTextField_->installEventFilter(this);
  accountLine_ = underline(this);
  passwordLine_ = underline(this);

  loginBtn_ = new SWSTAnswerButton(this);
  loginBtn_->setHasBorder(false);
  loginBtn_->setCanSelected(false);
  loginBtn_->setBackgroundNormalColor(mainColor());
  loginBtn_->setBackgroundHoverColor(mainColor());
  loginBtn_->setBackgroundHighlightColor(mainColor());
  loginBtn_->setNormalColor(Qt::white);
  loginBtn_->setHoverColor(Qt::white);
  loginBtn_->setCornerNormalRadius(2);
  loginBtn_->setTitle(localized("login_sign_in"));
  loginBtn_->updateButtonApperaceWithState(SWSTAnswerButton::kNormal);
  connect(loginBtn_, &SWSTAnswerButton::actionTriggered, this, [this] { OKbtnClick(); });

  rememberBtn_ = new KRButton(this);
  rememberBtn_->setHasBorder(false);
  rememberBtn_->setCanSelected(false);
  rememberBtn_->setBackgroundNormalColor(Qt::transparent);
  rememberBtn_->setNormalImage(bundleImage("icon_unselected"));
  rememberBtn_->updateButtonApperaceWithState(SWSTAnswerButton::kNormal);
  connect(rememberBtn_, &SWSTAnswerButton::actionTriggered, this, [this] { rememberAction(); });
  rememberLabel_ = new QLabel(localized("login_remember"), this);
  rememberLabel_->setFont(systemFont(14));
  QPalette labelPalette = rememberLabel_->palette();
  labelPalette.setColor(QPalette::WindowText, colorWithRGB(0x223239));
  rememberLabel_->setPalette(labelPalette);
}

void ViewController::applyPlaceholders() {
  QString account = localized(isPhoneMode() ? "login_phone_number" : "login_email");
  QString password = localized("login_password");
  // The local demo names its account where a user looks first.
  if (services_.hintAccount && !isPhoneMode())
    account += QStringLiteral(" (demo: %1)").arg(QString::fromStdString(*services_.hintAccount));
  if (services_.hintPassword)
    password += QStringLiteral(" (demo: %1)").arg(QString::fromStdString(*services_.hintPassword));
  accountTextField_->setPlaceholderText(account);
  passwordTextField_->setPlaceholderText(password);
}

void ViewController::layoutViews() {
  const int w = width();
  loginICon_->setGeometry((w - 64) / 2, 36, 64, 64);
  welcomeTitle_->setGeometry(0, 108, w, 30);
  loginType_->setGeometry(0, 138, w, 44);
  // The country button sits 10 px in from the top right corner and is as wide as the chosen name
  // needs.
  switchButton_->setGeometry(w - 10 - switchWidth_, 10, switchWidth_, 25);
  const int right = w - 36;
  accountTextField_->setGeometry(leftOffset_, kFieldTop, std::max(0, right - leftOffset_), kFieldHeight);
  passwordTextField_->setGeometry(kEmailOffset, kFieldTop + kFieldHeight + kFieldGap, right - kEmailOffset,
                                  kFieldHeight);
  regionNum_->setGeometry(passwordTextField_->x(), kFieldTop + (kFieldHeight - 20) / 2, 50, 20);
  const QRect account = accountTextField_->geometry();
  const QRect password = passwordTextField_->geometry();
  // Both underlines start at x 31 and end 5 px past the account field's right edge. At width 400
  // in e-mail mode the field covers 36 to 363, so each line is 338 wide and sits 5 px below its
  // field.
  accountLine_->setGeometry(31, account.bottom() + 1 + 5, account.right() + 1 + 5 - 31, 1);
  passwordLine_->setGeometry(31, password.bottom() + 1 + 5, account.right() + 1 + 5 - 31, 1);
  // The button is 256 wide, centred under the password field and 40 px below it; the check box and
  // its label follow 16 px lower, at the button's left edge.
  loginBtn_->setGeometry(password.center().x() - 128, password.bottom() + 1 + 40, 256, 40);
  rememberBtn_->setGeometry(loginBtn_->x(), loginBtn_->geometry().bottom() + 1 + 16, 16, 16);
  rememberLabel_->setGeometry(rememberBtn_->geometry().right() + 1 + 10,
                              rememberBtn_->geometry().center().y() - 3 - 9, 200, 18);
  if (loadingView_) loadingView_->setGeometry(rect());
  if (contryView_) contryView_->setGeometry(rect());
}

void ViewController::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutViews();
}

void ViewController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only a show made by the program runs viewWillAppear; a show sent by the window system, such as
  // restoring a minimised window, does not refill the fields.
  if (!event->spontaneous()) viewWillAppear();
}

bool ViewController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == passwordTextField_ && event->type() == QEvent::KeyPress) {
    const auto key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) OKbtnClick();
  }
  // The key event is not consumed: the base filter lets it reach the field after OKbtnClick has
  // run.
  return QWidget::eventFilter(watched, event);
}

std::string ViewController::text(const char* key) const { return services_.defaults->text(key).value_or(""); }

void ViewController::store(const char* key, const std::string& value) { services_.defaults->set(key, value); }

bool ViewController::isPhoneMode() const { return !regionNum_->isHidden(); }

void ViewController::viewWillAppear() {
  // The disable-then-enable pair leaves both fields and the button enabled, with focus in the
  // account field; a remembered account then moves focus to the password field.
  loadingStatus();
  retryStatus();
  // The stored mode flag decides which remembered account is shown.
  const std::string last = text(kPhoneNumType) == "yes" ? text(kLoginPhoneNum) : text(kLoginEmail);
  if (!last.empty()) {
    accountTextField_->setText(QString::fromStdString(last));
    passwordTextField_->setFocus();
  }
}

// ---- mode switch ----

void ViewController::emailBtnPressed() { enterMode(false); }

void ViewController::phoneNumBtnPressed() { enterMode(true); }

void ViewController::enterMode(bool phone) {
  regionNum_->setVisible(phone);
  switchButton_->setVisible(phone);
  // Because layoutViews runs right after, the account field moves right in phone mode and back to
  // 36 in e-mail mode.
  leftOffset_ = phone ? kPhoneOffset : kEmailOffset;
  applyPlaceholders();
  layoutViews();
  const std::string account = text(phone ? kLoginPhoneNum : kLoginEmail);
  // With no stored account for the new mode, both fields are cleared, including a password typed
  // for the other mode.
  if (account.empty()) {
    accountTextField_->clear();
    passwordTextField_->clear();
    return;
  }
  accountTextField_->setText(QString::fromStdString(account));
  if (text(kRememberPwd) != "yes") return;  // the password field keeps its text
  const auto password = phone ? services_.passwords->getPasswordWithPhoneNum(account)
                              : services_.passwords->getPasswordWithAccount(account);
  passwordTextField_->setText(QString::fromStdString(password.value_or("")));
}

// ---- remembered account, password and country ----

void ViewController::rememberAction() {
  // Toggles the remember check box; its image, its selection and the stored flag always change
  // together.
  if (rememberBtn_->isSelected()) {
    rememberBtn_->setIsSelected(false);
    rememberBtn_->setNormalImage(bundleImage("icon_unselected"));
    rememberBtn_->updateButtonApperaceWithState(SWSTAnswerButton::kNormal);
    store(kRememberPwd, "no");
    // Unticking forgets every stored password, not only the current account's.
    services_.passwords->removeAll();
  } else {
    rememberBtn_->setIsSelected(true);
    rememberBtn_->setNormalImage(bundleImage("icon_selected"));
    rememberBtn_->updateButtonApperaceWithState(SWSTAnswerButton::kNormal);
    store(kRememberPwd, "yes");
  }
}

void ViewController::loadSavePassword() {
  if (text(kRememberPwd) != "yes") return;
  std::optional<std::string> password;
  if (text(kPhoneNumType) == "yes") {
    const std::string phone = text(kLoginPhoneNum);
    if (!phone.empty()) password = services_.passwords->getPasswordWithPhoneNum(phone);
  } else {
    password = services_.passwords->getPasswordWithAccount(text(kLoginEmail));
  }
  if (password && !password->empty()) passwordTextField_->setText(QString::fromStdString(*password));
  // Reached only when the stored flag is "yes"; flipping through rememberAction ticks the box and
  // writes "yes" again. With no stored phone number the password field stays empty in phone mode,
  // while e-mail mode looks up a password even for an empty address.
  rememberAction();
}

void ViewController::setCountry(const QString& code, const QString& name) {
  regionNum_->setTitle(code);
  switchButton_->setTitle(name);
  // The button is resized for the new name at once, so a longer name pushes its left edge further
  // in.
  switchWidth_ = nameWidth(name);
  layoutViews();
}

void ViewController::loadContryCode() {
  const std::string stored = text(kCountryCode);
  if (!stored.empty()) {
    setCountry(QString::fromStdString(stored), QString::fromStdString(text(kCountryName)));
    return;
  }
  QString code;
  QString name;
  const QString region = QString::fromStdString(services_.regionCode());
  for (const auto& row : readContryList()) {
    if (row->locale != region) continue;  // a later match overrides an earlier one
    // Each code starts with the "+" that readContryList adds; it is cut here and added back when
    // the code is shown and stored.
    code = row->ContryCode.mid(1);
    name = row->ContryName;
  }
  if (!code.isEmpty() && !name.isEmpty()) {
    setCountry(QStringLiteral("+") + code, name);
    store(kCountryCode, "+" + code.toStdString());
    store(kCountryName, name.toStdString());
    return;
  }
  // No row matched the region. The stored fallback is "+1" and "United States", and the buttons
  // keep the titles they were created with, which are the same two values.
  store(kCountryCode, "+1");
  store(kCountryName, "United States");
}

void ViewController::showContrySelectionView() {
  // Only one picker exists at a time: an earlier one is scheduled for deletion before the new one
  // covers the whole view.
  if (contryView_) contryView_->deleteLater();
  contryView_ = new ContrySelectionView(this);
  contryView_->setDidselContry(
      [this, alive = std::weak_ptr<int>(alive_)](const QString& code, const QString& name) {
        if (!alive.lock()) return;
        store(kCountryCode, code.toStdString());
        store(kCountryName, name.toStdString());
        setCountry(code, name);
      });
  contryView_->setGeometry(rect());
  contryView_->show();
  contryView_->raise();
}

// ---- input checks and states ----

bool ViewController::isPureInt(const std::string& text) {
  // Whole-string match of an optional sign and digits, with blanks allowed around them: " -12 "
  // passes, while "1 2" and "" do not.
  static const std::regex pattern(R"(^\s*[+-]?[0-9]+\s*$)");
  return std::regex_match(text, pattern);
}

bool ViewController::validateEmail(const std::string& text) {
  static const std::regex pattern(R"([A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4})");
  return std::regex_match(text, pattern);
}

void ViewController::showLoadingView() {
  if (loadingView_) loadingView_->deleteLater();
  loadingView_ = new KRLoadingView(this);
  loadingView_->setGeometry(rect());
  loadingView_->show();
  loadingView_->raise();
}

void ViewController::loadingStatus() {
  passwordTextField_->setEnabled(false);
  accountTextField_->setEnabled(false);
  loginBtn_->setEnabled(false);
}

void ViewController::retryStatus() {
  passwordTextField_->setEnabled(true);
  accountTextField_->setEnabled(true);
  loginBtn_->setEnabled(true);
  accountTextField_->setFocus();
}

void ViewController::hud(const std::string& message) {
  MLHudAlert::alertWithWindow(this, 3, QString::fromStdString(message));
}

std::string ViewController::accountKey(const std::string& accountText) const {
  if (!isPhoneMode()) return accountText;
  // In phone mode the key is the dialling code padded to four digits, followed by the number. Code
  // "+1" with number "5551234" gives "00015551234". A code of five or more digits is not padded,
  // and a title without digits gives "0000".
  const long code = regionNum_->title().remove(QLatin1Char('+')).toLong();
  char digits[32];
  std::snprintf(digits, sizeof digits, "%04ld", code);
  return digits + accountText;
}

// ---- the sign-in flow ----

void ViewController::OKbtnClick() {
  const bool phone = isPhoneMode();
  // The flag is "yes" only in phone mode with the code "+86". It is written and synchronised
  // before any input check, so a rejected attempt changes it too.
  store(kRegionSwitch, phone && regionNum_->title() == QLatin1String("+86") ? "yes" : "no");
  services_.defaults->synchronize();
  Attempt attempt;
  QString typed = accountTextField_->text();
  // The check lets blanks around a number pass; the number is used without them.
  if (phone) typed = typed.trimmed();
  attempt.accountText = typed.toStdString();
  attempt.password = passwordTextField_->text().toStdString();
  // The typed account is remembered for its mode even when the checks below reject it or the
  // sign-in fails.
  store(phone ? kLoginPhoneNum : kLoginEmail, attempt.accountText);

  // In phone mode the trimmed text must be digits with an optional sign; e-mail mode only needs
  // some text.
  if (attempt.accountText.empty() || (phone && !isPureInt(attempt.accountText))) {
    hud(CameraLocalizedString("login_enter_username"));
    return;
  }
  if (attempt.password.empty()) {
    hud(CameraLocalizedString("me_enter_password"));
    return;
  }
  showLoadingView();
  loadingStatus();
  attempt.key = accountKey(attempt.accountText);
  if (attempt.key.empty()) attempt.key = attempt.accountText;

  // A node saved earlier for this key lets the attempt skip the network query and go straight to
  // signIn.
  if (auto node = account::Login::getUacNode(attempt.key);
      node && node->uacNodeUrl && !node->uacNodeUrl->empty()) {
    account::Login::saveCurrentUacNodeKey(attempt.key);
    cloud::NetAPI::shared().setUacUrl(*node->uacNodeUrl);
    signIn(attempt);
    return;
  }
  queryNode(attempt);
}

void ViewController::queryNode(const Attempt& attempt) {
  // The query type is "2" for a key that looks like an e-mail address and "1" otherwise, which
  // covers every phone-mode key.
  const std::string type = validateEmail(attempt.key) ? "2" : "1";
  account::UACNetManager::sharedInstance().accountNode(
      attempt.key, services_.regionCode(), "", type, std::nullopt,
      [this, alive = std::weak_ptr<int>(alive_), attempt](std::shared_ptr<cloud::AccessNodeModel> node,
                                                          std::optional<cloud::ErrorModel> error) {
        if (!alive.lock()) return;
        if (error) {
          failed(attempt, error->eMessage);
          // A failed query also forgets any node saved for this key.
          account::Login::delUacNode(attempt.key);
          return;
        }
        if (!node || !node->uacNodeUrl || node->uacNodeUrl->empty()) {
          // Nothing to sign in at: the attempt ends as a failure would, so the
          // window does not stay covered and disabled.
          failed(attempt, CameraLocalizedString("login_node_missing"));
          return;
        }
        cloud::NetAPI::shared().setUacUrl(*node->uacNodeUrl);
        account::Login::saveUacNode(attempt.key, *node);
        signIn(attempt);
      });
}

void ViewController::signIn(const Attempt& attempt) {
  account::UACNetManager::sharedInstance().login(
      attempt.key, attempt.password,
      [this, alive = std::weak_ptr<int>(alive_), attempt](std::optional<cloud::ErrorModel> error) {
        if (!alive.lock()) return;
        if (error) {
          failed(attempt, error->eMessage);
          return;
        }
        account::Login::doLogin(attempt.key, attempt.password);
        // The mode is read when the reply arrives, and it decides which password store and which
        // stored mode flag are written.
        const bool phone = isPhoneMode();
        // From here on the user is known locally by the typed account alone,
        // before the main screen's first load reads the name.
        account::Login::doLogin(attempt.accountText);
        loginSuccess();
        if (text(kRememberPwd) == "yes") {
          if (phone)
            services_.passwords->savePasswordWithPhoneNum(attempt.accountText, attempt.password);
          else
            services_.passwords->savePasswordWithAccount(attempt.accountText, attempt.password);
        }
        // Stored only after a success, so the next launch reopens in the mode that last worked.
        store(kPhoneNumType, phone ? "yes" : "no");
      });
}

void ViewController::failed(const Attempt& attempt, const std::string& message) {
  // The pointer is cleared as well, so layoutViews and the next showLoadingView no longer touch
  // the overlay being deleted.
  if (loadingView_) {
    loadingView_->hide();
    loadingView_->deleteLater();
    loadingView_ = nullptr;
  }
  hud(message);
  retryStatus();
  // Only the account that failed loses its remembered password; others stay.
  if (!isPhoneMode()) services_.passwords->removePasswordWithAccount(attempt.accountText);
}

void ViewController::autoClose(bool flag) {
  // An injected delegate is preferred over the shared one; with neither, nothing happens.
  if (AppDelegate* delegate = services_.delegate ? services_.delegate : AppDelegate::shared())
    delegate->setAutoClose(flag);
}

void ViewController::loginSuccess() {
  if (loadingView_) {
    loadingView_->hide();
    loadingView_->deleteLater();
    loadingView_ = nullptr;
  }
  cloud::SDCPortalNetManager::sharedInstance().appStartUp(
      [](std::shared_ptr<cloud::StartUpModel> model, std::optional<cloud::ErrorModel>) {
        cloud::StartupManager::shareInstance().setModel(std::move(model));
      });
  autoClose(false);
  AppDelegate* delegate = services_.delegate ? services_.delegate : AppDelegate::shared();
  if (!delegate) return;
  delegate->beginRefreshToken();
  BaseWindow* home = delegate->mainWindow();
  (void)account::UserProfileManager::shareInstance();
  delegate->setLoginWindow(window());
  home->setWindowTitle(QStringLiteral("Home"));
  home->show();
  // The main screen sizes its window as it is shown; centre what it chose.
  QMetaObject::invokeMethod(
      home,
      [home] {
        if (const QScreen* screen = home->screen()) {
          QRect frame = home->frameGeometry();
          frame.moveCenter(screen->availableGeometry().center());
          home->move(frame.topLeft());
        }
      },
      Qt::QueuedConnection);
  home->raise();
  home->activateWindow();
  // The sign-in window is only hidden, and the delegate has just received it as its login window.
  window()->hide();
}

}  // namespace norvale::ui
