#pragma once
// The about panel's content: the application icon with a soft halo, the
// name, the about text, the version line and two buttons that open the user
// agreement and the privacy policy in the desktop's web browser (an address
// that is empty or not an address opens nothing). Main thread only.
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace norvale::ui {

class KRAboutAppVC : public QWidget {
  Q_OBJECT
 public:
  // Opens an address in the desktop's browser; empty: QDesktopServices.
  using UrlOpener = std::function<void(const QUrl&)>;
  explicit KRAboutAppVC(QWidget* parent = nullptr, UrlOpener opener = {});

  void Ackonwledgements();
  void agreements();

  QLabel* apppicon() const { return apppicon_; }
  QLabel* AppName() const { return appName_; }
  QLabel* rightLabel() const { return rightLabel_; }
  QLabel* VersionLabel() const { return versionLabel_; }
  QPushButton* agreementButton() const { return agreementButton_; }
  QPushButton* privacyButton() const { return privacyButton_; }

 private:
  void open(const std::string& address);

  UrlOpener opener_;
  QLabel* apppicon_ = nullptr;
  QLabel* appName_ = nullptr;
  QLabel* rightLabel_ = nullptr;
  QLabel* versionLabel_ = nullptr;
  QPushButton* agreementButton_ = nullptr;
  QPushButton* privacyButton_ = nullptr;
};

}  // namespace norvale::ui
