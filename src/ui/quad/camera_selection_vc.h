#pragma once
// The group editor: the account's cameras (revoked shares left out) as cards
// in a two-column grid, up to four of them picked, each pick numbered with
// the lowest free tile number 1 to 4, a group name, and "Done" saving the
// group to the per-user quad-group store. Opened empty it creates a group;
// given a group id it edits that group. Closing (after a save or with the
// close button) clears it back to an empty create form and runs the host's
// close handler.
//
// Main thread only; the group is loaded 0.1 s after it is named, on the
// main queue.
#include <QAbstractListModel>
#include <QImage>
#include <QStyledItemDelegate>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/quad/quad_services.h"

class QLabel;
class QLineEdit;
class QListView;

namespace norvale::ui {

class KRButton;

inline constexpr const char* kShowHudMsgNotificationName = "kShowHudMsgNotificationName";

// The editor's state of one camera.
struct selectionModel {
  std::string cameraID;
  bool isSelected = false;
  std::int64_t playIndex = 0;  // tile number 1 to 4 while picked, else 0
};

// The grid's rows: one card per camera, with its name and cover read when
// the grid is reloaded.
class SelectionListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { kName = Qt::UserRole + 1, kCover, kSelected, kPlayIndex, kCameraID };
  static constexpr QSize kCoverSize{190, 88};

  explicit SelectionListModel(const QuadServices& services, QObject* parent = nullptr);
  void reload(const std::vector<selectionModel>& models);
  void reloadRow(int row, const selectionModel& model);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  struct Card {
    selectionModel model;
    QString name;
    QImage cover;
  };
  Card card(const selectionModel& model) const;

  const QuadServices& services_;
  std::vector<Card> cards_;
};

// Paints one card: the cover, a white name strip with its shadow and the
// round selection badge (white in a grey ring, or green with the tile number).
class SelectionItem : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr QSize kCell{220, 130};
  static constexpr int kStrip = 30;
  using QStyledItemDelegate::QStyledItemDelegate;
  // Where a card lies in its cell, and its badge.
  static QRect cardRect(const QRect& cell);
  static QRect badgeRect(const QRect& cell);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class CameraSelectionVC : public QWidget {
  Q_OBJECT
 public:
  static constexpr QSize kSize{450, 390};
  static constexpr int kTopBarHeight = 40;
  static constexpr int kBottomBarHeight = 60;
  static constexpr std::chrono::milliseconds kLoadDelay{100};

  explicit CameraSelectionVC(QuadServices services = {}, QWidget* parent = nullptr);
  ~CameraSelectionVC() override;

  void setClose(std::function<void()> handler) { close_ = std::move(handler); }
  void loadLocalGroupWithGroupID(const std::string& groupID);
  void closeAction();
  void doneAction();
  void loadCameraInfos();
  void loadLocaFile();
  void didselected(int item);
  void updateCountLabel();
  std::int64_t currentSelCameras() const;
  std::int64_t getUsableindex() const;
  bool haveSelected() const;
  void saveToLocal();

  const std::vector<selectionModel>& cameraList() const { return cameraList_; }
  const std::string& groupID() const { return groupID_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* countLabel() const { return countLabel_; }
  QLineEdit* groupName() const { return groupName_; }
  QListView* collectionView() const { return collectionView_; }
  KRButton* closeButton() const { return closeButton_; }
  KRButton* doneButton() const { return doneButton_; }
  // The four empty-slot marks; a mark is shown while it is in the view.
  QWidget* placeholder(int index) const { return seps_.at(static_cast<std::size_t>(index)); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void makeplaceHolder();
  void removePlaceholders();
  void layoutChildren();
  QString localized(const char* key) const;

  QuadServices services_;
  std::vector<selectionModel> cameraList_;
  std::string groupID_;
  std::function<void()> close_;
  QWidget* topBar_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QLabel* countLabel_ = nullptr;
  KRButton* closeButton_ = nullptr;
  QWidget* bottomView_ = nullptr;
  QLineEdit* groupName_ = nullptr;
  QWidget* underline_ = nullptr;
  KRButton* doneButton_ = nullptr;
  QListView* collectionView_ = nullptr;
  SelectionListModel* model_ = nullptr;
  std::array<QWidget*, kQuadTileCount> seps_{};
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace norvale::ui
