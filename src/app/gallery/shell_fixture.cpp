/*
 * Sets up the sign-in window and the shell for the screenshots, using temporary defaults, an
 * in-memory keychain and a loopback HTTP server that returns one fixed privacy page. The
 * constructor installs the defaults and keychain as process-wide ones and points the privacy URL
 * at the server's port. The destructor clears both globals again.
 */
#include "app/gallery/shell_fixture.h"

#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebEngineView>

#include "account/login.h"
#include "account/pwd_manager.h"
#include "cloud/net_api.h"
#include "platform/keychain.h"
#include "platform/user_defaults.h"
#include "ui/shell/app_delegate.h"
#include "ui/shell/common_web_vc.h"
#include "ui/signin/custom_window.h"
#include "ui/signin/view_controller.h"

namespace norvale::gallery {
namespace {

constexpr const char* kPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Privacy</title><style>"
    "body{font-family:sans-serif;color:#223239;margin:24px}h1{color:#68BF39;font-size:22px}"
    "</style></head><body><h1>Privacy</h1><p>Norvale keeps your account name, your cameras' names and "
    "the pictures you save on this computer. Live video goes from your camera to this window and "
    "nowhere else.</p></body></html>";

// Answers every request with the one page; loopback only.
class PageServer : public QTcpServer {
 public:
  PageServer() {
    // Port 0 lets the system pick a free port, which serverPort reads back for the privacy URL.
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          // Replies only once a read holds the blank line ending the headers; each read is checked
          // on its own.
          if (!socket->readAll().contains("\r\n\r\n")) return;
          const QByteArray body(kPage);
          socket->write(
              "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
              "Content-Length: " +
              QByteArray::number(body.size()) + "\r\n\r\n" + body);
          // Closes after the one reply, matching the Connection: close header.
          socket->disconnectFromHost();
        });
        // Each socket deletes itself after it disconnects.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
};

}  // namespace

// Members are built in order: folder before defaults, keychain before passwords.
struct ShellFixture::World {
  QTemporaryDir folder;
  platform::UserDefaults defaults{QDir(folder.path()).filePath("defaults.json").toStdString()};
  std::shared_ptr<platform::MemoryKeychain> keychain = std::make_shared<platform::MemoryKeychain>();
  account::PWDManager passwords{keychain, "norvale.gallery"};
  PageServer pages;
  ui::AppDelegate delegate;
  ui::CustomWindow window;
  // Owned by window once it is set as the central widget.
  ui::ViewController* signIn = nullptr;
};

ShellFixture::ShellFixture() : world_(std::make_unique<World>()) {
  account::Login::useDefaults(&world_->defaults);
  platform::Keychain::setStandard(world_->keychain);
  // Whatever path is asked for, the server returns the same page.
  cloud::NetAPI::shared().setPrivacyUrl("http://127.0.0.1:" + std::to_string(world_->pages.serverPort()) +
                                        "/docs/zqc/en/privacy.html");
  ui::SignInServices services;
  services.defaults = &world_->defaults;
  services.passwords = &world_->passwords;
  services.delegate = &world_->delegate;
  services.regionCode = [] { return std::string("DE"); };
  services.hintAccount = "demo@example.test";
  services.hintPassword = "demo password";
  world_->signIn = new ui::ViewController(std::move(services));
  world_->signIn->setFixedSize(ui::ViewController::kContentSize);
  world_->window.setWindowTitle(QStringLiteral("Norvale"));
  world_->window.setCentralWidget(world_->signIn);
  world_->delegate.addApplicationMenu(&world_->window);
  world_->delegate.setLoginWindow(&world_->window);
}

ShellFixture::~ShellFixture() {
  platform::Keychain::setStandard(nullptr);
  account::Login::useDefaults(nullptr);
}

ui::CustomWindow& ShellFixture::window() { return world_->window; }
ui::ViewController& ShellFixture::signIn() { return *world_->signIn; }
ui::AppDelegate& ShellFixture::delegate() { return world_->delegate; }

bool ShellFixture::pageLoaded() const {
  // privacyWindow must already exist; true once its web view has finished a load.
  auto* page = world_->delegate.privacyWindow()->findChild<ui::CommonWebVC*>();
  return page && page->loadedOnce();
}

}  // namespace norvale::gallery
