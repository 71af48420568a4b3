/*
 * Lays out the about panel: the icon with a soft halo, the application name, a localized note and
 * the version, with two link buttons underneath. The buttons open the agreement and privacy
 * addresses through opener_, which defaults to the desktop's URL handler. The stretch in the
 * vertical layout pushes the version line and the buttons to the bottom edge.
 */
#include "ui/shell/kr_about_app_vc.h"

#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "cloud/bundle_info.h"
#include "devices/play_view_queries.h"
#include "foundation/localization.h"
#include "ui/bundle.h"
#include "ui/color.h"
#include "ui/system_font.h"

namespace norvale::ui {
namespace {

// The colour goes into the palette's WindowText role, which a QLabel uses for its text.
QLabel* centredLabel(QWidget* parent, const QFont& font, std::uint32_t rgb) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colorWithRGB(rgb));
  label->setPalette(palette);
  return label;
}

// Flat and borderless with a pointing cursor, so the button reads as a link.
QPushButton* linkButton(QWidget* parent, const QString& title) {
  auto* button = new QPushButton(title, parent);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(systemFont(12));
  button->setStyleSheet(QStringLiteral("QPushButton { color: #68BF39; border: none; }"));
  return button;
}

}  // namespace

KRAboutAppVC::KRAboutAppVC(QWidget* parent, UrlOpener opener) : QWidget(parent), opener_(std::move(opener)) {
  // A caller can pass its own opener; the default hands the address to the desktop.
  if (!opener_) opener_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  // Without autofill the white Window colour set in the palette would not be painted.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);

  apppicon_ = new QLabel(this);
  apppicon_->setPixmap(bundleImage("AppIcon").pixmap(96, 96));
  apppicon_->setFixedSize(96, 96);
  auto* halo = new QGraphicsDropShadowEffect(apppicon_);
  halo->setColor(colorWithRGB(0x263238, 0.3));
  halo->setBlurRadius(6 * 2);  // Qt's radius spans the whole blur, twice the halo's
  // A zero offset spreads the shadow evenly around all four sides.
  halo->setOffset(0, 0);
  apppicon_->setGraphicsEffect(halo);

  appName_ = centredLabel(this, systemFont(20, true), 0x263238);
  appName_->setText(QStringLiteral("Norvale"));
  rightLabel_ = centredLabel(this, systemFont(13), 0x95A5AD);
  rightLabel_->setText(QString::fromStdString(CameraLocalizedString("me_about_us_tips")));
  versionLabel_ = centredLabel(this, systemFont(12), 0x223239);
  versionLabel_->setText(
      QStringLiteral("Version %1").arg(QString::fromStdString(cloud::bundleShortVersionString())));

  agreementButton_ =
      linkButton(this, QString::fromStdString(CameraLocalizedString("login_agreement_tap_string")));
  privacyButton_ = linkButton(this, QString::fromStdString(CameraLocalizedString("me_about_privacy_policy")));
  // The agreement button opens the agreement address and the privacy button the privacy address.
  connect(agreementButton_, &QPushButton::clicked, this, [this] { Ackonwledgements(); });
  connect(privacyButton_, &QPushButton::clicked, this, [this] { agreements(); });

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(agreementButton_);
  buttons->addSpacing(16);
  buttons->addWidget(privacyButton_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(30, 40, 30, 30);
  layout->addWidget(apppicon_, 0, Qt::AlignHCenter);
  layout->addSpacing(16);
  layout->addWidget(appName_);
  layout->addSpacing(8);
  layout->addWidget(rightLabel_);
  // Takes the spare height, so the version line and the buttons stay at the bottom.
  layout->addStretch();
  layout->addWidget(versionLabel_);
  layout->addSpacing(8);
  layout->addLayout(buttons);
}

void KRAboutAppVC::open(const std::string& address) {
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  // Empty, invalid or scheme-less text opens nothing; a bare path such as "docs/terms" parses but
  // has no scheme.
  if (address.empty() || !url.isValid() || url.scheme().isEmpty()) return;
  opener_(url);
}

void KRAboutAppVC::Ackonwledgements() { open(devices::PlayViewQueries::sharedInstance().getAgreementUrl()); }

void KRAboutAppVC::agreements() { open(devices::PlayViewQueries::sharedInstance().getprivacyUrl()); }

}  // namespace norvale::ui
