#pragma once
// The sign-in window's content: welcome title, e-mail / phone-number switch,
// account and password fields, the country switch and dialling-code buttons
// (phone mode only), the remember check and the sign-in button. It restores
// the remembered account, password and country when it loads and clears any
// stored sign-in, so no session survives a launch.
//
// A sign-in (button, or Return in the password field): the region switch and
// the account text are stored, the inputs checked, then the account's node
// is taken from the cache or asked of the account service, the account
// service signs in, and on success the main window replaces this one. A
// failure (node query, sign-in, or a node reply without an address) removes
// the overlay, shows the service's message and enables the inputs again;
// only the failing e-mail account's remembered password is forgotten.
//
// In phone mode the number is trimmed of the blanks around it before any
// use, and the name the signed-in user is known by locally is the number
// alone from the first load of the main screen on.
//
// Main thread only: the account client completes on the main queue.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "ui/kr_loading_view.h"
#include "ui/signin/contry_selection_view.h"

namespace norvale::platform {
class UserDefaults;
}
namespace norvale::account {
class PWDManager;
}

class QLabel;
class QLineEdit;

namespace norvale::ui {

class AppDelegate;
class KRButton;
class LoginTypeView;
class SWSTAnswerButton;

struct SignInServices {
  platform::UserDefaults* defaults = nullptr;  // null: the standard store
  account::PWDManager* passwords = nullptr;    // null: PWDManager::Manager()
  AppDelegate* delegate = nullptr;             // null: AppDelegate::shared()
  // The system's region code ("DE"); empty: the locale's.
  std::function<std::string()> regionCode;
  // An account the placeholders name (the local demo's).
  std::optional<std::string> hintAccount;
  std::optional<std::string> hintPassword;
};

class ViewController : public QWidget {
  Q_OBJECT
 public:
  static constexpr QSize kContentSize{420, 470};

  explicit ViewController(SignInServices services = {}, QWidget* parent = nullptr);
  ~ViewController() override;

  // The sign-in flow.
  void OKbtnClick();
  void loginSuccess();
  void autoClose(bool flag);

  void emailBtnPressed();
  void phoneNumBtnPressed();
  void rememberAction();
  void showContrySelectionView();
  void showLoadingView();
  void loadingStatus();
  void retryStatus();

  static bool isPureInt(const std::string& text);
  static bool validateEmail(const std::string& text);
  // In phone mode the dialling code's number, at least four digits, and the
  // number; in e-mail mode the text itself.
  std::string accountKey(const std::string& accountText) const;
  bool isPhoneMode() const;

  QLineEdit* AccountTextField() const { return accountTextField_; }
  QLineEdit* PasswordTextField() const { return passwordTextField_; }
  SWSTAnswerButton* loginBtn() const { return loginBtn_; }
  KRButton* rememberBtn() const { return rememberBtn_; }
  LoginTypeView* loginTYpe() const { return loginType_; }
  SWSTAnswerButton* switchButton() const { return switchButton_; }
  SWSTAnswerButton* RegionNum() const { return regionNum_; }
  KRLoadingView* loadingView() const { return loadingView_; }
  ContrySelectionView* contryView() const { return contryView_; }
  QLabel* welcomeTitle() const { return welcomeTitle_; }
  int leftOffset() const { return leftOffset_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Attempt {
    std::string accountText;
    std::string password;
    std::string key;
  };

  void viewWillAppear();
  void enterMode(bool phone);
  void makeViews();
  void loadSavePassword();
  void loadContryCode();
  void setCountry(const QString& code, const QString& name);
  void layoutViews();
  void hud(const std::string& message);
  void queryNode(const Attempt& attempt);
  void signIn(const Attempt& attempt);
  void failed(const Attempt& attempt, const std::string& message);
  std::string text(const char* key) const;
  void store(const char* key, const std::string& value);
  void applyPlaceholders();

  SignInServices services_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  int leftOffset_ = 36;
  int switchWidth_ = 100;

  QLabel* loginICon_ = nullptr;
  QLabel* welcomeTitle_ = nullptr;
  QLineEdit* accountTextField_ = nullptr;
  QLineEdit* passwordTextField_ = nullptr;
  QWidget* accountLine_ = nullptr;
  QWidget* passwordLine_ = nullptr;
  SWSTAnswerButton* loginBtn_ = nullptr;
  KRButton* rememberBtn_ = nullptr;
  QLabel* rememberLabel_ = nullptr;
  LoginTypeView* loginType_ = nullptr;
  SWSTAnswerButton* switchButton_ = nullptr;
  SWSTAnswerButton* regionNum_ = nullptr;
  QPointer<KRLoadingView> loadingView_;
  QPointer<ContrySelectionView> contryView_;
};

}  // namespace norvale::ui
