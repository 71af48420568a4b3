/*
 * Builds the application's top-level windows on first request and keeps them in guarded pointers,
 * so a window that has been destroyed is built again on the next request. The tray item's click
 * brings one window to the front: the sign-in window while autoClose is on, otherwise the main
 * window. setAutoClose couples that flag to Qt's quit-on-last-window-closed rule. Empty service
 * hooks are filled with the session-store and core defaults in the constructor, so later calls
 * never check them.
 */
#include "ui/shell/app_delegate.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include "account/login.h"
#include "core/core.h"
#include "devices/play_view_queries.h"
#include "foundation/dlog.h"
#include "foundation/localization.h"
#include "ui/bundle.h"
#include "ui/home/base_window.h"
#include "ui/shell/common_web_vc.h"
#include "ui/shell/kr_about_app_vc.h"

namespace norvale::ui {
namespace {

// Set by every constructor and cleared only by the destructor of the delegate it points at.
AppDelegate* gShared = nullptr;
constexpr QSize kPanelContent{400, 400};

// Falls back to the primary screen for a window not yet placed on one, and leaves the position
// alone when no screen exists at all.
void centre(QWidget* window) {
  // Available geometry leaves out panels and taskbars, and the frame includes decorations, so the
  // decorated window lands in the usable centre.
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

// Null does nothing, which matters for the sign-in window before setLoginWindow or after that
// window is destroyed.
void front(QWidget* window) {
  if (!window) return;
  window->show();
  window->raise();
  window->activateWindow();
}

// A plain top-level window holding one view controller.
QWidget* windowAround(QWidget* content, const QString& title) {
  // Parentless with Qt::Window so it is its own top-level; with WA_QuitOnClose off, closing it
  // never ends the process even while autoClose is on.
  auto* window = new QWidget(nullptr, Qt::Window);
  window->setAttribute(Qt::WA_QuitOnClose, false);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  window->resize(kPanelContent);
  window->setWindowTitle(title);
  return window;
}

}  // namespace

AppDelegate::AppDelegate(AppServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  // Defaults are installed here, so the members are never empty when called later.
  if (!services_.isLogin) services_.isLogin = [] { return account::Login::isLogin(); };
  if (!services_.beginRefreshToken)
    services_.beginRefreshToken = [] { core::Core::start().beginRefreshToken(); };
  gShared = this;
}

AppDelegate::~AppDelegate() {
  if (gShared == this) gShared = nullptr;
  // data() is null for a window already destroyed, and deleting null does nothing.
  delete mainWindow_.data();
  delete appAboutWindow_.data();
  delete privacyWindow_.data();
  delete termofUseWindow_.data();
}

AppDelegate* AppDelegate::shared() { return gShared; }

void AppDelegate::applicationDidFinishLaunching() {
  setAutoClose(true);
  // Without a tray, item_ stays null, and applicationWillTerminate checks for that.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    DLOG_INFO("the desktop has no system tray: running without the status item");
    return;
  }
  QIcon icon = bundleImage("meunItemIcon");
  icon.setIsMask(true);  // drawn in the tray's own colour where the desktop can
  item_ = new QSystemTrayIcon(icon, this);
  connect(item_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Only a plain activation counts; context-menu, double-click and middle-click reasons are
    // ignored.
    if (reason == QSystemTrayIcon::Trigger) itemAction();
  });
  item_->show();
}

void AppDelegate::bringForward() {
  // mainWindow() builds the main window the first time it is reached here.
  QWidget* window = autoClose_ ? loginWindow_.data() : mainWindow();
  front(window);
}

void AppDelegate::itemAction() {
  DLOG_INFO("itemAction");
  bringForward();
}

void AppDelegate::applicationWillTerminate() {
  if (item_) item_->hide();
}

void AppDelegate::beginRefreshToken() { services_.beginRefreshToken(); }

void AppDelegate::setAutoClose(bool flag) {
  autoClose_ = flag;
  QGuiApplication::setQuitOnLastWindowClosed(flag);
}

BaseWindow* AppDelegate::mainWindow() {
  // The cached window is returned while it exists; once destroyed, a new window and a new home
  // view are built.
  if (mainWindow_) return mainWindow_;
  home_ = new KRHomeVC(services_.home);
  auto* window = new BaseWindow();
  window->setCentralWidget(home_);
  window->resize(400, 200);
  addApplicationMenu(window);
  // The main screen's sign-out: closing the last window quits again, and
  // the sign-in window comes back.
  connect(home_, &KRHomeVC::autoClose, this, [this](bool flag) { setAutoClose(flag); });
  // The QPointer turns into null when the sign-in window is gone, so front then does nothing.
  connect(home_, &KRHomeVC::signInWindowRequested, this, [this] { front(loginWindow_); });
  mainWindow_ = window;
  return window;
}

QWidget* AppDelegate::appAboutWindow() {
  if (!appAboutWindow_) {
    appAboutWindow_ = windowAround(new KRAboutAppVC(), QString());
    appAboutWindow_->setWindowFlag(Qt::Dialog);
  }
  return appAboutWindow_;
}

void AppDelegate::showAppAboutInCurrentWindow() {
  // Signed in: the main window, built if needed; otherwise the sign-in window, which may be null,
  // leaving the panel without a parent.
  QWidget* parentWindow = services_.isLogin() ? static_cast<QWidget*>(mainWindow()) : loginWindow_.data();
  QWidget* about = appAboutWindow();
  // A child window stays above its parent; moving it keeps one parent at a time.
  const bool wasVisible = about->isVisible();
  // Qt hides a widget whose parent changes, which is why the show below follows.
  about->setParent(parentWindow, about->windowFlags() | Qt::Window);
  centre(about);
  if (!wasVisible || about->isHidden()) about->show();
  about->raise();
  about->activateWindow();
}

QWidget* AppDelegate::pageWindow(QPointer<QWidget>& slot, const char* titleKey, const std::string& url) {
  // Each slot keeps its window, so the page is made, and loaded, only on the first call.
  if (slot) return slot;
  const QString title = QString::fromStdString(CameraLocalizedString(titleKey));
  const QString address = QString::fromStdString(url);
  // The page loads as its view is made, once.
  auto* page = new CommonWebVC(title, address);
  slot = windowAround(page, title);
  return slot;
}

QWidget* AppDelegate::privacyWindow() {
  return pageWindow(privacyWindow_, "me_about_privacy_policy",
                    devices::PlayViewQueries::sharedInstance().getprivacyUrl());
}

QWidget* AppDelegate::termofUseWindow() {
  return pageWindow(termofUseWindow_, "login_agreement_tap_string",
                    devices::PlayViewQueries::sharedInstance().getAgreementUrl());
}

void AppDelegate::showPrivacyWindow() {
  QWidget* window = privacyWindow();
  centre(window);
  front(window);
}

void AppDelegate::showTermoOfUseWindow() {
  QWidget* window = termofUseWindow();
  centre(window);
  front(window);
}

void AppDelegate::addApplicationMenu(QMainWindow* window) {
  QMenu* menu = window->menuBar()->addMenu(QStringLiteral("Norvale"));
  menu->addAction(QStringLiteral("About Norvale"), this, [this] { ShowAboutView(); });
  menu->addAction(QString::fromStdString(CameraLocalizedString("me_about_privacy_policy")), this,
                  [this] { showPrivacyWindow(); });
  menu->addAction(QString::fromStdString(CameraLocalizedString("login_agreement_tap_string")), this,
                  [this] { showTermoOfUseWindow(); });
  menu->addSeparator();
  menu->addAction(QStringLiteral("Quit"), QKeySequence::Quit, qApp, &QCoreApplication::quit);
}

}  // namespace norvale::ui
