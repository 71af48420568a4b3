// The web-page window's content against pages served on loopback: a page
// from the cloud's documents host loads when its certificate carries the
// cloud's pinned key and is refused when it does not; an empty address takes
// the documents host's fixed page only under the exact titles.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <filesystem>

#include <gtest/gtest.h>

#include "cloud/cloud_config.h"
#include "cloud/net_api.h"
#include "cloud/server_trust.h"
#include "simcloud/cert_forge.h"
#include "simcloud/sim_cloud.h"
#include "support/certificate_pin.h"
#include "support/temp_dir.h"
#include "ui/shell/app_delegate.h"
#include "ui/shell/common_web_vc.h"

namespace norvale::ui {
namespace {

// Runs the event loop until the page has finished loading, well or not.
std::optional<bool> loadOutcome(CommonWebVC& page) {
  std::optional<bool> outcome;
  QObject::connect(page.webView(), &QWebEngineView::loadFinished, [&outcome](bool ok) { outcome = ok; });
  QElapsedTimer waited;
  waited.start();
  while (!outcome && waited.elapsed() < 30000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return outcome;
}

// The documents host of a cloud "cloud.test", served on loopback (the test
// main maps the cloud's names to 127.0.0.1 for the web view).
class DocumentsHost : public ::testing::Test {
 protected:
  DocumentsHost() : ca(simcloud::makeAuthority("documents CA")), server(serverCredential(ca), {ca}) {
    ca.writeCertificate(folder.path() / "ca.pem");
    simcloud::Reply page;
    page.contentType = "text/html; charset=utf-8";
    page.body = "<!DOCTYPE html><html><head><title>Privacy page</title></head><body>kept</body></html>";
    server.route("/docs/krc/en/privacy.html", [page](const simcloud::Recorded&) { return page; });
    port = server.start();
  }
  ~DocumentsHost() override {
    server.stop();
    cloud::CloudConfig::install(cloud::CloudConfig::builtIn());
  }
  static simcloud::Credential serverCredential(const simcloud::Credential& authority) {
    simcloud::CertificateProfile leaf;
    leaf.commonName = "*.cloud.test";
    leaf.dnsNames = {"*.cloud.test"};
    return simcloud::issue(leaf, &authority);
  }
  void installCloud(std::vector<std::string> pins) {
    cloud::CloudConfig config = cloud::CloudConfig::builtIn();
    config.domain = "cloud.test";
    config.explicitHosts[cloud::CloudHost::docs] = "docs.cloud.test:" + std::to_string(port);
    config.pinnedKeys = std::move(pins);
    cloud::CloudConfig::install(config);
  }

  test::TempDir folder;
  simcloud::Credential ca;
  simcloud::SimCloud server;
  int port = 0;
};

TEST_F(DocumentsHost, PinnedCloudPagesLoadAndOthersAreRefused) {
  struct Case {
    const char* name;
    bool pinned;
  };
  // Refused first: the web view remembers for the run a certificate it was told to accept.
  for (const Case c : {Case{"not pinned", false}, Case{"pinned", true}}) {
    SCOPED_TRACE(c.name);
    installCloud({c.pinned ? test::pinOf(folder.path() / "ca.pem")
                           : "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="});
    // The empty address under the exact title is the documents host's privacy page.
    CommonWebVC page(QStringLiteral("Privacy"), QString());
    EXPECT_EQ(page.webView()->page()->requestedUrl().toString().toStdString(),
              "https://docs.cloud.test:" + std::to_string(port) + "/docs/krc/en/privacy.html");
    const auto outcome = loadOutcome(page);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, c.pinned);
    EXPECT_EQ(page.loadedOnce(), c.pinned);
    if (c.pinned) {
      EXPECT_EQ(page.webView()->title(), "Privacy page");
    }
  }
}

TEST_F(DocumentsHost, AnEmptyAddressFallsBackOnlyUnderTheExactTitles) {
  installCloud({});
  const std::string origin = "https://docs.cloud.test:" + std::to_string(port);
  struct Case {
    const char* title;
    std::string expected;
  };
  for (const Case& c : {Case{"Privacy", origin + "/docs/krc/en/privacy.html"},
                        Case{"Terms of Use", origin + "/docs/krc/en/agreement.html"}, Case{"privacy", ""},
                        Case{"Terms of use", ""}, Case{"Help", ""}}) {
    SCOPED_TRACE(c.title);
    CommonWebVC page(QString::fromUtf8(c.title), QString());
    page.loadUrl(QString());
    EXPECT_EQ(page.webView()->page()->requestedUrl().toString().toStdString(), c.expected);
    EXPECT_EQ(CommonWebVC::pageAddress(QString::fromUtf8(c.title), QString()).toString().toStdString(),
              c.expected);
  }
}

// The application's privacy window: built once with the address the cloud
// gave, titled, and the same window with its page after a close.
TEST_F(DocumentsHost, ThePrivacyWindowIsBuiltOnceAndKept) {
  installCloud({test::pinOf(folder.path() / "ca.pem")});
  const std::string saved = cloud::NetAPI::shared().privacyUrl();
  const std::string address = "https://docs.cloud.test:" + std::to_string(port) + "/docs/krc/en/privacy.html";
  cloud::NetAPI::shared().setPrivacyUrl(address);
  {
    AppDelegate delegate;
    delegate.showPrivacyWindow();
    QWidget* window = delegate.privacyWindow();
    auto* page = window->findChild<CommonWebVC*>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Privacy");
    ASSERT_EQ(loadOutcome(*page), std::optional<bool>(true));
    window->close();
    cloud::NetAPI::shared().setPrivacyUrl("https://elsewhere.cloud.test/other.html");
    delegate.showPrivacyWindow();
    EXPECT_EQ(delegate.privacyWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(page->webView()->url().toString().toStdString(), address);
  }
  cloud::NetAPI::shared().setPrivacyUrl(saved);
}

}  // namespace
}  // namespace norvale::ui
