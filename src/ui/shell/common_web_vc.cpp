/*
 * Shows one page in a QWebEngineView, loading the address pageAddress resolves once at
 * construction. Certificate errors are accepted only for a host of the configured cloud whose
 * chain holds a pinned key; all others are refused and logged. loadedOnce_ latches true on the
 * first successful load.
 */
#include "ui/shell/common_web_vc.h"

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>

#include "cloud/cloud_config.h"
#include "foundation/dlog.h"

namespace norvale::ui {
namespace {

// The chain carries a key the configured cloud pins ("sha256//" and the
// Base64 of the SHA-256 of its SubjectPublicKeyInfo) for a host of that cloud.
bool pinnedCloudChain(const QWebEngineCertificateError& error) {
  const auto& config = cloud::CloudConfig::current();
  const QUrl url = error.url();
  // port() is -1 without an explicit port, so the bare host is checked; with one, "host:8443".
  const QString host = url.port() > 0 ? url.host() + ':' + QString::number(url.port()) : url.host();
  // With no configured domain, no certificate error is accepted.
  if (config.domain.empty() || !cloud::isCloudHost(host.toStdString(), config.domain)) return false;
  for (const QSslCertificate& certificate : error.certificateChain()) {
    const QByteArray spki = certificate.publicKey().toDer();
    // A certificate whose key cannot be encoded is skipped, not treated as a mismatch.
    if (spki.isEmpty()) continue;
    const std::string pin =
        "sha256//" + QCryptographicHash::hash(spki, QCryptographicHash::Sha256).toBase64().toStdString();
    if (std::find(config.pinnedKeys.begin(), config.pinnedKeys.end(), pin) != config.pinnedKeys.end())
      return true;
  }
  return false;
}

}  // namespace

CommonWebVC::CommonWebVC(const QString& title, const QString& url, QWidget* parent)
    : QWidget(parent), windowTitle_(title), url_(QUrl(url, QUrl::StrictMode)) {
  // url_ ends up empty for empty or invalid text, even when the title's fallback page is what gets
  // loaded.
  if (url.isEmpty() || !url_.isValid()) url_ = QUrl();
  webView_ = new QWebEngineView(this);
  connect(webView_->page(), &QWebEnginePage::certificateError, this,
          [](const QWebEngineCertificateError& error) {
            // The handler gets a const reference, and accepting or rejecting needs a non-const
            // copy.
            auto answer = error;
            if (pinnedCloudChain(answer)) {
              answer.acceptCertificate();
            } else {
              DLOG_INFO("web page refused: certificate error for ", answer.url().host().toStdString());
              answer.rejectCertificate();
            }
          });
  connect(webView_, &QWebEngineView::loadFinished, this,
          [this](bool ok) { loadedOnce_ = loadedOnce_ || ok; });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(webView_);
  const QUrl first = pageAddress(windowTitle_, url);
  if (!first.isEmpty()) webView_->load(first);
}

QUrl CommonWebVC::pageAddress(const QString& title, const QString& url) {
  // Text that fails strict parsing gives an empty address, with no fallback to the title's page.
  if (!url.isEmpty()) {
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() ? parsed : QUrl();
  }
  const char* path = nullptr;
  // Exact, case-sensitive comparison: "privacy" gets no fallback.
  if (title == QLatin1String("Privacy")) path = "/docs/krc/en/privacy.html";
  if (title == QLatin1String("Terms of Use")) path = "/docs/krc/en/agreement.html";
  if (!path) return {};
  return QUrl(QString::fromStdString(cloud::CloudConfig::current().origin(cloud::CloudHost::docs) + path));
}

void CommonWebVC::loadUrl(const QString& url) {
  const QUrl address = pageAddress(windowTitle_, url);
  if (!address.isEmpty()) webView_->load(address);
}

void CommonWebVC::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Inside an outer window, such as the one the app delegate wraps it in, each show copies the
  // title onto that window.
  if (window() != this && !windowTitle_.isEmpty()) window()->setWindowTitle(windowTitle_);
}

}  // namespace norvale::ui
