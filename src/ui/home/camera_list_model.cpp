/*
 * Holds the camera rows and a cache of cover images keyed by camera id, and serves them by role to
 * a delegate that draws each row as a card. The card shows the cover, the status badge and the
 * name. setRows replaces everything and empties the cache. Changing a row in place through row()
 * or setSelected notifies no one, so the caller must then call reloadCell; reloadCover also drops
 * the cached picture so the next paint loads it again.
 */
#include "ui/home/camera_list_model.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

#include "foundation/localization.h"
#include "ui/camera_status_view.h"
#include "ui/color.h"
#include "ui/system_font.h"
#include "ui/zl_image.h"

namespace norvale::ui {

CameraListModel::CameraListModel(CoverFolder coverFolder, QObject* parent)
    : QAbstractListModel(parent), coverFolder_(std::move(coverFolder)) {}

int CameraListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: items have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant CameraListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const auto& model = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      // A camera without an alias shows its id rather than nothing.
      return QString::fromStdString(model.cameraName().empty() ? model.cameraID() : model.cameraName());
    case kStatusRole:
      return QVariant::fromValue<qulonglong>(model.status());
    case kSelectedRole:
      return model.isSelected();
    case kCameraIdRole:
      return QString::fromStdString(model.cameraID());
    case kCoverRole:
      return cover(model.cameraID());
    default:
      return {};
  }
}

void CameraListModel::setRows(std::vector<CameraViewModel> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  // Ids may now point to other cameras, so every cached cover is dropped.
  covers_.clear();
  endResetModel();
}

// The pointer lasts until the next setRows replaces the vector.
CameraViewModel* CameraListModel::row(int index) {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return nullptr;
  return &rows_[static_cast<std::size_t>(index)];
}

int CameraListModel::rowOf(const std::string& cameraId) const {
  // A linear scan returns the first match, or -1 when no row has the id.
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].cameraID() == cameraId) return static_cast<int>(i);
  return -1;
}

void CameraListModel::setSelected(int index) {
  // Marks exactly one row selected, or none when `index` is out of range, and notifies no views.
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i].setIsSelected(static_cast<int>(i) == index);
}

void CameraListModel::reloadCell(int index) {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  const auto at = this->index(index);
  emit dataChanged(at, at);
}

void CameraListModel::reloadCover(int index) {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  covers_.remove(QString::fromStdString(rows_[static_cast<std::size_t>(index)].cameraID()));
  reloadCell(index);
}

QImage CameraListModel::cover(const std::string& cameraId) const {
  const auto key = QString::fromStdString(cameraId);
  // Null results are cached too, so a missing cover is not retried until reloadCover or setRows.
  if (auto found = covers_.constFind(key); found != covers_.constEnd()) return *found;
  QImage source;
  if (auto folder = coverFolder_ ? coverFolder_() : std::nullopt) {
    // The cover file is "<folder>/<camera id>.jpg"; with no folder callback, or no folder, the
    // placeholder is used.
    const auto path = QString::fromStdString(*folder) + "/" + key + ".jpg";
    if (QFileInfo::exists(path)) source.load(path);
  }
  if (source.isNull()) source = ZLImage::defaultPlaceHolder();
  QImage fitted = source.isNull() ? QImage() : ZLImage::resizeImage1(source, QSizeF(kCoverSize));
  covers_.insert(key, fitted);
  return fitted;
}

// For a 300 x 200 row at the origin the card is 276 x 186 at (12, 7).
QRect CameraCellDelegate::cardRect(const QRect& rowRect) { return rowRect.adjusted(12, 7, -12, -7); }

QRect CameraCellDelegate::coverRect(const QRect& rowRect) {
  const QRect card = cardRect(rowRect);
  // The bottom 28 points of the card are left for the name; with that card the cover is 276 x 158.
  return QRect(card.left(), card.top(), card.width(), card.height() - 28);
}

QRect CameraCellDelegate::badgeRect(const QRect& rowRect) {
  const QRect card = cardRect(rowRect);
  // right() and bottom() are one short of the edges, hence the +1. With that card the badge is 64
  // x 20 at (216, 137), the same size as CameraStatusView.
  return QRect(card.right() + 1 - 8 - 64, card.bottom() + 1 - 36 - 20, 64, 20);
}

QRect CameraCellDelegate::nameRect(const QRect& rowRect) {
  const QRect card = cardRect(rowRect);
  // With that card the name box is 256 x 20 at (27, 168).
  return QRect(card.left() + 15, card.bottom() + 1 - 5 - 20, card.width() - 20, 20);
}

void CameraCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const QRect row = option.rect;
  const QRect card = cardRect(row);
  const bool selected = index.data(CameraListModel::kSelectedRole).toBool();
  // The painter is shared with the view, so its state is restored at the end.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);

  // The shadow under the card's bottom edge.
  painter->setPen(Qt::NoPen);
  painter->setBrush(colorWithRGB(0x263238, 0.12));
  // Starts 16 points above the card's bottom and is shifted down 3, so about 6 points show below
  // the card.
  painter->drawRoundedRect(QRectF(card.left(), card.bottom() - 16, card.width(), 20).translated(0, 3), 5, 5);
  painter->setBrush(Qt::white);
  painter->drawRoundedRect(card, 5, 5);

  // The cover, clipped to the card's rounded top.
  const QRect cover = coverRect(row);
  QPainterPath clip;
  clip.addRoundedRect(card, 5, 5);
  // Clipping to the rounded card gives the cover rounded top corners.
  painter->setClipPath(clip);
  const QImage picture = index.data(CameraListModel::kCoverRole).value<QImage>();
  if (!picture.isNull()) painter->drawImage(cover, picture);
  if (selected) {
    painter->fillRect(cover, colorWithRGB(0x263238, 0.3));
    // The playing mark: three bars in a 24 x 24 square at the centre.
    const QRect mark(cover.center().x() - 12, cover.center().y() - 12, 24, 24);
    painter->setBrush(Qt::white);
    // The bars start 3, 10 and 17 points in, are 4 wide and stand on the mark's bottom; the pen is
    // still none, so only the white fill draws.
    const int heights[] = {12, 20, 8};
    for (int i = 0; i < 3; ++i)
      painter->drawRect(QRectF(mark.left() + 3 + i * 7, mark.bottom() - heights[i], 4, heights[i]));
  }
  // The badge and name must not be clipped to the card shape.
  painter->setClipping(false);

  // The badge; a status without a badge draws the one a new row starts with.
  const auto shown = cameraStatusBadge(index.data(CameraListModel::kStatusRole).toULongLong())
                         .value_or(cameraStatusBadge(5).value());
  const QRect badgeBox = badgeRect(row);
  painter->setBrush(colorWithRGB(shown.rgb));
  painter->drawRoundedRect(badgeBox, 2, 2);
  painter->setPen(Qt::white);
  painter->setFont(systemFont(10, true));
  painter->drawText(badgeBox, Qt::AlignCenter, QString::fromStdString(CameraLocalizedString(shown.key)));

  // Only the selected row's name takes the theme colour.
  painter->setPen(selected ? mainColor() : option.palette.color(QPalette::PlaceholderText));
  painter->setFont(systemFont(13, true));
  const QRect name = nameRect(row);
  painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                    painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                      name.width()));
  painter->restore();
}

QSize CameraCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  (void)index;
  // A zero-width option, before layout, falls back to 240 points; the height is fixed per row.
  return QSize(option.rect.width() > 0 ? option.rect.width() : 240, CameraListModel::kRowHeight);
}

}  // namespace norvale::ui
