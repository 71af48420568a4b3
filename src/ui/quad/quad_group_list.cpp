/*
 * Backs the quad mode's group list with a model and a painting delegate. QuadGroupListModel holds
 * the groups plus one extra last row for creating a group, and computes each group's four cover
 * pictures once, when the groups are set, handing them to the painter through the kCovers role.
 * QuadTableCell draws every row from the model's roles alone. It shares one lazily built animation
 * with whichever row is selected, and turns mouse releases on the create card or on a row's delete
 * button into its two callbacks. The selection lives in the group copies, so setGroups brings in
 * whatever flags the new groups carry until setSelected runs.
 */
#include "ui/quad/quad_group_list.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "foundation/localization.h"
#include "ui/bundle.h"
#include "ui/color.h"
#include "ui/lottie_animation_view.h"
#include "ui/painting.h"
#include "ui/system_font.h"

namespace norvale::ui {
namespace {

// Side of the square the playing animation is sized to and drawn in, centred on the covers.
constexpr int kAnimationSide = 24;
// Side of the square delete button at the right end of the name line.
constexpr int kDeleteSide = 20;

}  // namespace

// --- model --------------------------------------------------------------------

QuadGroupListModel::QuadGroupListModel(QuadServices services, QObject* parent)
    : QAbstractListModel(parent), services_(resolvedQuadServices(std::move(services))) {}

// covers_ is rebuilt in step with groups_, with one entry per group at the same index; data()
// relies on that for kCovers. Covers are only re-read when groups are set again.
void QuadGroupListModel::setGroups(std::vector<QuadTableModel> groups) {
  beginResetModel();
  groups_ = std::move(groups);
  covers_.clear();
  for (const QuadTableModel& group : groups_)
    covers_.push_back(QuadCoverView::coversOf(services_, group.cameraList));
  endResetModel();
}

void QuadGroupListModel::setSelected(int row) {
  // Every group's flag is rewritten, so -1 or a row past the groups clears all of them; with three
  // groups, setSelected(1) leaves only index 1 true.
  for (std::size_t i = 0; i < groups_.size(); ++i) groups_[i].isSelected = static_cast<int>(i) == row;
  // The signal spans only the group rows, since the create row never carries a selection; with no
  // groups nothing is signalled.
  if (!groups_.empty()) emit dataChanged(index(0), index(static_cast<int>(groups_.size()) - 1));
}

int QuadGroupListModel::rowCount(const QModelIndex& parent) const {
  // One row per group plus the create row, so an empty model still shows one row; child indexes
  // have no rows.
  return parent.isValid() ? 0 : static_cast<int>(groups_.size()) + 1;
}

QVariant QuadGroupListModel::data(const QModelIndex& index, int role) const {
  // rowCount() with its default parent gives the top-level count, create row included.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  // The row just past the groups is the create row: it answers only kIsCreateRow and its localized
  // display text.
  if (row == groups_.size()) {
    if (role == kIsCreateRow) return true;
    if (role == Qt::DisplayRole)
      return QString::fromStdString(CameraLocalizedString("quadScreen_creatGroup"));
    return {};
  }
  const QuadTableModel& group = groups_[row];
  switch (role) {
    case kIsCreateRow:
      return false;
    case Qt::DisplayRole:
      // A group without a stored name shows an empty text.
      return QString::fromStdString(group.groupName.value_or(""));
    case kGroupID:
      // The group id, which the painter hands to the delete callback.
      return QString::fromStdString(group.timeStamp);
    case kSelected:
      return group.isSelected;
    case kCovers:
      return QVariant::fromValue(covers_[row]);
    default:
      return {};
  }
}

// --- painter ------------------------------------------------------------------

QuadTableCell::QuadTableCell(QObject* parent) : QStyledItemDelegate(parent) {}

// The animation is created without a parent, so the delegate deletes it; a QPointer whose object
// is already gone is null, and deleting it does nothing.
QuadTableCell::~QuadTableCell() { delete animation_; }

// Built on first use and kept for the delegate's lifetime: looped, aspect-filled and sized to the
// animation square.
LottieAnimationView* QuadTableCell::animationView() {
  if (!animation_) {
    animation_ = new LottieAnimationView(QStringLiteral("ZQCPlaying.json"));
    animation_->resize(kAnimationSide, kAnimationSide);
    animation_->setContentMode(LottieAnimationView::ContentMode::kAspectFill);
    animation_->setLoopAnimation(true);
    animation_->setAnimationSpeed(1.0);
    // Each rendered frame repaints the whole viewport while some row reports kSelected; once none
    // does, the animation stops itself until a selected row is painted again.
    connect(animation_, &LottieAnimationView::frameRendered, this, [this] {
      auto* view = qobject_cast<QAbstractItemView*>(parent());
      if (!view || !view->model()) return;
      // It plays only while a shown group's row is there to carry it.
      const QAbstractItemModel& model = *view->model();
      // rowCount includes the create row, whose kSelected data is empty and reads as false.
      for (int row = 0; row < model.rowCount(); ++row)
        if (model.index(row, 0).data(QuadGroupListModel::kSelected).toBool())
          return view->viewport()->update();
      animation_->stop();
    });
  }
  return animation_;
}

// The card sits 12 in from each side and 7 from the top and bottom; a 240 x 128 row at the origin
// gives a card at (12, 7), 216 x 114.
QRect QuadTableCell::cardRect(const QRect& row) { return row.adjusted(12, 7, -12, -7); }

QRect QuadTableCell::coversRect(const QRect& row) {
  const QRect card = cardRect(row);
  // The covers fill the card except its bottom 28, where the name line sits; in the example they
  // are 216 x 86.
  return QRect(card.left(), card.top(), card.width(), card.height() - 28);
}

QRect QuadTableCell::nameRect(const QRect& row) {
  const QRect card = cardRect(row);
  // 20 high, with its bottom 5 above the card's, 15 in from the left and stopping 24 short of the
  // right for the delete button; in the example (27, 96), 177 x 20.
  return QRect(card.left() + 15, card.bottom() + 1 - 5 - 20, card.width() - 15 - 24, 20);
}

QRect QuadTableCell::deleteRect(const QRect& row) {
  const QRect card = cardRect(row);
  const QRect name = nameRect(row);
  // Flush with the card's right edge and centred on the name line; in the example card.right() + 1
  // = 228 gives x 208, and the name's centre at 105 gives y 96, 20 x 20.
  return QRect(card.right() + 1 - kDeleteSide, name.center().y() - kDeleteSide / 2 + 1, kDeleteSide,
               kDeleteSide);
}

QSize QuadTableCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Width follows the view's option rect, falling back to 240 while that is unknown; height
  // depends only on the row kind.
  const bool create = index.data(QuadGroupListModel::kIsCreateRow).toBool();
  return QSize(option.rect.width() > 0 ? option.rect.width() : 240,
               create ? kCreateRowHeight : kGroupRowHeight);
}

void QuadTableCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  // Restored on both return paths, so the pen, font and hints set for one row never carry into the
  // next.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QRect row = option.rect;
  const QRect card = cardRect(row);
  if (index.data(QuadGroupListModel::kIsCreateRow).toBool()) {
    // The create row is only a light card with centred bold text: no covers, name or delete
    // button.
    fillRoundedRect(*painter, QRectF(card), 5, colorWithRGB(0xDDE9FF));
    painter->setPen(mainColor());
    painter->setFont(systemFont(12, true));
    painter->drawText(QRect(card.left(), card.center().y() - 7, card.width(), 15), Qt::AlignCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
    return;
  }
  // The shadow strip under the card's bottom edge, then the card.
  const QRectF strip(card.left(), card.bottom() + 1 - 20, card.width(), 20);
  // The shadow is the card's bottom 20 moved down 4 and narrowed by 1 on each side; it is drawn
  // before the white card, so only its lowest 4 show beneath it.
  fillRoundedRect(*painter, strip.translated(0, 4).adjusted(1, 0, -1, 0), 5, colorWithRGB(0x263238, 0.12));
  fillRoundedRect(*painter, QRectF(card), 5, Qt::white);

  const QRect covers = coversRect(row);
  // A nested save keeps the rounded clip to the covers and the selection overlay, leaving the name
  // and delete icon unclipped.
  painter->save();
  QPainterPath clip;
  clip.addRoundedRect(QRectF(card), 5, 5);
  // Clipping to the rounded card rounds the covers' top corners, which would otherwise draw square
  // over the card's corners.
  painter->setClipPath(clip);
  QuadCoverView::paintCovers(*painter, covers,
                             index.data(QuadGroupListModel::kCovers).value<QuadCoverView::Slots>());
  const bool selected = index.data(QuadGroupListModel::kSelected).toBool();
  if (selected) {
    // The selected group's covers are darkened, and the animation frame is drawn at their centre.
    painter->fillRect(covers, colorWithRGB(0x263238, 0.3));
    // paint is const, but the shared animation is built lazily on the delegate itself.
    auto* self = const_cast<QuadTableCell*>(this);
    LottieAnimationView* animation = self->animationView();
    // Starting play here sets off the frameRendered repaints that keep the animation moving.
    if (!animation->isAnimationPlaying()) animation->play();
    const QImage frame = animation->renderedImage();
    const QRect at(covers.center().x() - kAnimationSide / 2 + 1, covers.center().y() - kAnimationSide / 2 + 1,
                   kAnimationSide, kAnimationSide);
    // Until the first frame renders the image is null, and only the dark overlay shows.
    if (!frame.isNull()) painter->drawImage(at, frame);
  }
  painter->restore();

  painter->setFont(systemFont(13, true));
  // The shown group's name uses the main colour; every other group uses the palette's placeholder
  // colour.
  painter->setPen(selected ? mainColor() : QApplication::palette().color(QPalette::PlaceholderText));
  const QRect name = nameRect(row);
  // Long names are cut with an ellipsis to the name rect's width.
  painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                    painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                      name.width()));
  // Every group row shows the delete icon in the same rect that editorEvent tests.
  bundleImage(QStringLiteral("icon_delete_mid_small")).paint(painter, deleteRect(row));
  painter->restore();
}

bool QuadTableCell::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
  // Only mouse releases are handled here; every other event keeps the base behaviour.
  if (event->type() != QEvent::MouseButtonRelease)
    return QStyledItemDelegate::editorEvent(event, model, option, index);
  const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
  if (index.data(QuadGroupListModel::kIsCreateRow).toBool()) {
    // On the create row only the card counts, so a release in the 12 and 7 margins does nothing.
    if (cardRect(option.rect).contains(at) && tapAction_) {
      tapAction_();
      return true;
    }
    return false;
  }
  // On a group row only the delete button acts, passing the group's stored key from kGroupID.
  if (deleteRect(option.rect).contains(at) && deleAction_) {
    deleAction_(index.data(QuadGroupListModel::kGroupID).toString().toStdString());
    return true;
  }
  // Returning false leaves the release unconsumed for the view.
  return false;
}

}  // namespace norvale::ui
