#pragma once
// The one place that knows every top-level window: the sign-in window's
// controller (handed over at the first successful sign-in), the main window
// (built on first read and kept, also across sign-outs), the about panel and
// the privacy and terms pages (each built on first use and kept), the status
// item and whether closing the last window ends the process (autoClose: yes
// while nobody is signed in).
//
// The token timer is the core's; the delegate starts it after each sign-in.
// The main screen signs the user out itself and asks for the sign-in window
// back.
//
// Main thread only.
#include <QObject>
#include <QPointer>
#include <functional>

#include "ui/home/kr_home_vc.h"

class QMainWindow;
class QSystemTrayIcon;

namespace norvale::ui {

class BaseWindow;
class CommonWebVC;
class KRAboutAppVC;

struct AppServices {
  // Starts the token-refresh timer; empty: the core's.
  std::function<void()> beginRefreshToken;
  // Whether a user is signed in; empty: the session store's answer.
  std::function<bool()> isLogin;
  HomeServices home;
};

class AppDelegate : public QObject {
  Q_OBJECT
 public:
  explicit AppDelegate(AppServices services = {}, QObject* parent = nullptr);
  ~AppDelegate() override;

  // The process's delegate: the one made last and still alive, or none.
  static AppDelegate* shared();

  // The timer stays as the core made it (paused); the status item is added
  // where the desktop has a tray, otherwise the log says once that there is none.
  void applicationDidFinishLaunching();
  void applicationWillTerminate();
  void itemAction();

  void beginRefreshToken();
  bool autoClose() const { return autoClose_; }
  void setAutoClose(bool flag);

  BaseWindow* mainWindow();
  KRHomeVC* homeVC() const { return home_; }
  QWidget* loginWindow() const { return loginWindow_; }
  void setLoginWindow(QWidget* window) { loginWindow_ = window; }

  QWidget* appAboutWindow();
  QWidget* privacyWindow();
  QWidget* termofUseWindow();
  void ShowAboutView() { showAppAboutInCurrentWindow(); }
  void showAppAboutInCurrentWindow();
  void showPrivacyWindow();
  void showTermoOfUseWindow();

  // The application menu of a top-level window: about, privacy, terms, quit.
  void addApplicationMenu(QMainWindow* window);

  QSystemTrayIcon* item() const { return item_; }

 private:
  QWidget* pageWindow(QPointer<QWidget>& slot, const char* titleKey, const std::string& url);
  void bringForward();

  AppServices services_;
  bool autoClose_ = true;
  QPointer<BaseWindow> mainWindow_;
  KRHomeVC* home_ = nullptr;
  QPointer<QWidget> loginWindow_;
  QPointer<QWidget> appAboutWindow_;
  QPointer<QWidget> privacyWindow_;
  QPointer<QWidget> termofUseWindow_;
  QSystemTrayIcon* item_ = nullptr;
};

}  // namespace norvale::ui
