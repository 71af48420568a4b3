#pragma once
// The group list of the main screen's quad mode as a model and its painter:
// one row per saved group (QuadTableCell: a white card with the group's
// 2 x 2 covers, its name and a delete button; dimmed with a playing
// animation while the four-tile view shows it), then the create-group row
// (CreatGroupCell: a light-blue card saying "quadScreen_creatGroup").
// Rows are 128 pt (group) and 46 pt (create) high; cards sit 7 pt in at the
// top and bottom and 12 pt at the sides.
//
// Clicks reach the host through the painter: the delete button hands the
// row's group id to QuadTableCellDeleAction, a click inside the create
// card runs tapAction; nothing else in a row acts. Covers are read when the
// groups are handed over.
//
// Main thread only.
#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>
#include <string>
#include <vector>

#include "ui/quad/quad_cover_view.h"
#include "ui/quad/quad_group_store.h"
#include "ui/quad/quad_services.h"

namespace norvale::ui {

class LottieAnimationView;

class QuadGroupListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { kIsCreateRow = Qt::UserRole + 1, kGroupID, kSelected, kCovers };

  explicit QuadGroupListModel(QuadServices services = {}, QObject* parent = nullptr);

  // The groups shown, in order (the create row follows them).
  void setGroups(std::vector<QuadTableModel> groups);
  const std::vector<QuadTableModel>& groups() const { return groups_; }
  // Marks group row `row` as the one shown (-1: none) and redraws.
  void setSelected(int row);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QuadServices services_;
  std::vector<QuadTableModel> groups_;
  std::vector<QuadCoverView::Slots> covers_;
};

class QuadTableCell : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kGroupRowHeight = 128;
  static constexpr int kCreateRowHeight = 46;

  explicit QuadTableCell(QObject* parent = nullptr);
  ~QuadTableCell() override;

  // The main screen's answers to a row's delete button and the create row.
  void setQuadTableCellDeleAction(std::function<void(const std::string& groupID)> action) {
    deleAction_ = std::move(action);
  }
  void setTapAction(std::function<void()> action) { tapAction_ = std::move(action); }

  static QRect cardRect(const QRect& row);
  static QRect coversRect(const QRect& row);
  static QRect nameRect(const QRect& row);
  static QRect deleteRect(const QRect& row);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  // The playing animation shared by the shown group's row.
  LottieAnimationView* animationView();

 private:
  std::function<void(const std::string&)> deleAction_;
  std::function<void()> tapAction_;
  QPointer<LottieAnimationView> animation_;
};

}  // namespace norvale::ui
