#pragma once
// The narrow column on the left of the main screen: the view tabs
// (cameras, quad screen, and a nine-screen tab kept hidden), the
// local-files button and the account button. The bar decides nothing
// itself: it reports the clicked tab's tag, the chosen folder kind (11
// Pictures, 22 Movies) and the sign-out request through its handlers. It
// shakes the local-files button 0.7 s after each snapshot notice.
//
// Also here: the two popovers' contents, LocalFileTypeVC (Pictures and
// Movies) and AboutMeVC (account name and the sign-out row).
//
// Main thread only; the snapshot notice may come from any thread and only
// schedules the shake on the main queue.
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/notification_center.h"

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace norvale::platform {
class MainQueue;
}

namespace norvale::ui {

class Popover;
class TabbarBtn;

class LocalFileTypeVC : public QWidget {
  Q_OBJECT
 public:
  explicit LocalFileTypeVC(QWidget* parent = nullptr);
  void setPicture(std::function<void()> handler) { picture_ = std::move(handler); }
  void setMovies(std::function<void()> handler) { movies_ = std::move(handler); }
  void PictureAction();
  void MoviresAction();
  QPushButton* pictureButton() const { return pictureButton_; }
  QPushButton* moviesButton() const { return moviesButton_; }
  QSize sizeHint() const override { return {150, 90}; }

 private:
  std::function<void()> picture_;
  std::function<void()> movies_;
  QPushButton* pictureButton_ = nullptr;
  QPushButton* moviesButton_ = nullptr;
};

class AboutMeVC : public QWidget {
  Q_OBJECT
 public:
  // `userName` answers the signed-in account's name each time the popover shows.
  explicit AboutMeVC(std::function<std::optional<std::string>()> userName, QWidget* parent = nullptr);
  void setTap(std::function<void()> handler) { tap_ = std::move(handler); }
  void click();
  void loadData();
  QLabel* AccountLabel() const { return accountLabel_; }
  QSize sizeHint() const override { return {220, 100}; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::function<std::optional<std::string>()> userName_;
  std::function<void()> tap_;
  QLabel* accountLabel_ = nullptr;
  QLabel* signOutLabel_ = nullptr;
  std::array<QWidget*, 3> icons_{};
  QPushButton* clickArea_ = nullptr;
};

class SideTabView : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::int64_t kPictures = 11;
  static constexpr std::int64_t kMovies = 22;

  // Null queue or centre: the process's own.
  explicit SideTabView(const QRect& frame, QWidget* parent = nullptr,
                       platform::MainQueue* mainQueue = nullptr,
                       platform::NotificationCenter* center = nullptr,
                       std::function<std::optional<std::string>()> userName = {});

  void setItemAction(std::function<void(std::int64_t)> handler) { itemAction_ = std::move(handler); }
  void setLocalFile(std::function<void(std::int64_t)> handler) { localFile_ = std::move(handler); }
  void setAvator(std::function<void()> handler) { avator_ = std::move(handler); }

  void selectItmeWithIndex(std::int64_t index);
  void itembtnClicked(TabbarBtn* button);
  void avtorClick();
  void localFileAction();
  void beginShakeAnimation();

  Popover* popOver();
  Popover* localPopOver();
  TabbarBtn* cameraBtn() const { return tabs_[0]; }
  TabbarBtn* quadScrBtn() const { return tabs_[1]; }
  TabbarBtn* nineScrBtn() const { return tabs_[2]; }
  TabbarBtn* localBtn() const { return localBtn_; }
  TabbarBtn* avatarBtn() const { return avatarBtn_; }
  bool isShaking() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutButtons();

  platform::MainQueue& mainQueue_;
  std::function<std::optional<std::string>()> userName_;
  std::array<TabbarBtn*, 3> tabs_{};
  TabbarBtn* localBtn_ = nullptr;
  TabbarBtn* avatarBtn_ = nullptr;
  TabbarBtn* lastSelected_ = nullptr;
  Popover* popOver_ = nullptr;
  Popover* localPopOver_ = nullptr;
  QVariantAnimation* shake_ = nullptr;
  std::function<void(std::int64_t)> itemAction_;
  std::function<void(std::int64_t)> localFile_;
  std::function<void()> avator_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  platform::Subscription snapshots_;
};

}  // namespace norvale::ui
