#pragma once
// The camera list of the main window as a model: one CameraViewModel per
// camera, in device-list order, and a cache of the rows' fitted cover
// pictures. CameraCellDelegate paints each row from its model, so a row
// shows exactly its own camera's name, badge and cover however the view
// reuses its drawing.
//
// Main thread only.
#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/home/camera_view_model.h"

namespace norvale::ui {

class CameraListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role : int {
    kStatusRole = Qt::UserRole + 1,
    kSelectedRole,
    kCameraIdRole,
    kCoverRole,
  };
  static constexpr int kRowHeight = 128;
  static constexpr QSize kCoverSize{213, 86};

  // `coverFolder` names the folder of the covers ("<id>.jpg"); none: placeholders.
  using CoverFolder = std::function<std::optional<std::string>()>;
  explicit CameraListModel(CoverFolder coverFolder, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Rebuilds every row (a list reload).
  void setRows(std::vector<CameraViewModel> rows);
  const std::vector<CameraViewModel>& rows() const { return rows_; }
  CameraViewModel* row(int index);
  int rowOf(const std::string& cameraId) const;
  // Selection marks: row `index` only (-1: none).
  void setSelected(int index);
  // Redraws row `index`; a negative or missing row is ignored.
  void reloadCell(int index);
  // Drops row `index`'s cached cover so that it is read again, then redraws it.
  void reloadCover(int index);

 private:
  QImage cover(const std::string& cameraId) const;

  CoverFolder coverFolder_;
  std::vector<CameraViewModel> rows_;
  mutable QHash<QString, QImage> covers_;
};

// Paints a camera row: the white card, the cover with the playing shade
// when selected, the status badge and the name.
class CameraCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Card, cover and badge rectangles of a row drawn in `rowRect`.
  static QRect cardRect(const QRect& rowRect);
  static QRect coverRect(const QRect& rowRect);
  static QRect badgeRect(const QRect& rowRect);
  static QRect nameRect(const QRect& rowRect);
};

}  // namespace norvale::ui
