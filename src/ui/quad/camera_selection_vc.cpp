/*
 * Builds a quad-screen group by picking up to kQuadTileCount cameras from a two-column grid.
 * cameraList_ holds each camera's selection and play index, and SelectionListModel turns it into
 * cards (name and cover) that SelectionItem paints. A click toggles a camera and gives it the
 * lowest free play index, which its badge shows. An existing group is merged into the list after
 * kLoadDelay. Done checks the name and selection, saves through the store, and then closeAction
 * resets the editor and calls the owner's close callback.
 */
#include "ui/quad/camera_selection_vc.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "devices/camera_infomation.h"
#include "devices/device_records.h"
#include "devices/devices_manager.h"
#include "foundation/localization.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "ui/bundle.h"
#include "ui/color.h"
#include "ui/kr_button.h"
#include "ui/painting.h"
#include "ui/quad/quad_parts.h"
#include "ui/system_font.h"

namespace norvale::ui {
namespace {

// Size of the grey boxes shown in empty slots when there are fewer cameras than tiles.
constexpr QSize kPlaceholder{190, 88};
constexpr int kBadgeSide = 20;

void shadow(QWidget* view, double alpha, double blur, QPointF offset) {
  auto* effect = new QGraphicsDropShadowEffect(view);
  effect->setColor(colorWithRGB(0x263238, alpha));
  effect->setBlurRadius(blur);
  // Our y grows downwards: an offset of (0, -4) in the drawings is 4 down.
  effect->setOffset(offset.x(), -offset.y());
  view->setGraphicsEffect(effect);
}

}  // namespace

// --- grid ---------------------------------------------------------------------

SelectionListModel::SelectionListModel(const QuadServices& services, QObject* parent)
    : QAbstractListModel(parent), services_(services) {}

// Each card reads the alias (empty when none) and the cover once, so reload rebuilds every cover
// while reloadRow rebuilds one.
SelectionListModel::Card SelectionListModel::card(const selectionModel& model) const {
  Card made;
  made.model = model;
  made.name = QString::fromStdString(
      services_.devices->cameraInfomation(model.cameraID)->devAliasName().value_or(""));
  made.cover = coverThumbnail(services_, model.cameraID, kCoverSize);
  return made;
}

void SelectionListModel::reload(const std::vector<selectionModel>& models) {
  beginResetModel();
  cards_.clear();
  for (const selectionModel& model : models) cards_.push_back(card(model));
  endResetModel();
}

void SelectionListModel::reloadRow(int row, const selectionModel& model) {
  // Rows outside the list are ignored.
  if (row < 0 || row >= rowCount()) return;
  cards_[static_cast<std::size_t>(row)] = card(model);
  emit dataChanged(index(row), index(row));
}

int SelectionListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: only the invisible root has rows.
  return parent.isValid() ? 0 : static_cast<int>(cards_.size());
}

QVariant SelectionListModel::data(const QModelIndex& index, int role) const {
  // An index past the cards, as after a reset, yields an empty value.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Card& card = cards_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case kName:
    case Qt::DisplayRole:
      return card.name;
    case kCover:
      return card.cover;
    case kSelected:
      return card.model.isSelected;
    case kPlayIndex:
      return QVariant::fromValue<qlonglong>(card.model.playIndex);
    case kCameraID:
      return QString::fromStdString(card.model.cameraID);
    default:
      return {};
  }
}

// The card sits 15 pt in from the cell's top-left corner: the cover on top and a strip of kStrip
// below it.
QRect SelectionItem::cardRect(const QRect& cell) {
  return QRect(cell.left() + 15, cell.top() + 15, SelectionListModel::kCoverSize.width(),
               SelectionListModel::kCoverSize.height() + kStrip);
}

QRect SelectionItem::badgeRect(const QRect& cell) {
  const QRect card = cardRect(cell);
  const QRect strip(card.left(), card.bottom() + 1 - kStrip, card.width(), kStrip);
  // The badge is kBadgeSide square, 6 pt from the strip's right end and centred in its height.
  return QRect(strip.right() + 1 - 6 - kBadgeSide, strip.top() + (kStrip - kBadgeSide) / 2, kBadgeSide,
               kBadgeSide);
}

QSize SelectionItem::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return kCell; }

void SelectionItem::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QRect card = cardRect(option.rect);
  const QRect cover(card.topLeft(), SelectionListModel::kCoverSize);
  const QRect strip(card.left(), cover.bottom() + 1, card.width(), kStrip);
  // The strip's shadow, 3 points under it.
  fillRoundedRect(*painter, QRectF(strip).translated(0, 3).adjusted(1, 0, -1, 0), 3,
                  colorWithRGB(0x263238, 0.3 * 0.5));
  painter->fillRect(strip, Qt::white);
  const QImage picture = index.data(SelectionListModel::kCover).value<QImage>();
  if (!picture.isNull()) painter->drawImage(cover, picture);

  painter->setFont(systemFont(13));
  painter->setPen(colorWithRGB(0x223239));
  const QRect badge = badgeRect(option.rect);
  // The name runs from 8 pt into the strip to 4 pt before the badge and is elided on the right to
  // fit.
  const QRect nameArea(strip.left() + 8, strip.top(), badge.left() - 4 - strip.left() - 8, strip.height());
  painter->drawText(nameArea, Qt::AlignLeft | Qt::AlignVCenter,
                    painter->fontMetrics().elidedText(index.data(SelectionListModel::kName).toString(),
                                                      Qt::ElideRight, nameArea.width()));

  const bool selected = index.data(SelectionListModel::kSelected).toBool();
  if (selected) {
    fillRoundedRect(*painter, QRectF(badge), kBadgeSide / 2.0, mainColor());
    painter->setPen(Qt::white);
    painter->setFont(systemFont(12));
    // A selected card's badge shows its play index, 1 to kQuadTileCount.
    painter->drawText(badge, Qt::AlignCenter,
                      QString::number(index.data(SelectionListModel::kPlayIndex).toLongLong()));
  } else {
    // A white disc in a 2-pt grey ring.
    painter->setPen(QPen(colorWithRGB(0x5C737B), 2));
    painter->setBrush(Qt::white);
    painter->drawEllipse(QRectF(badge).adjusted(1, 1, -1, -1));
  }
  painter->restore();
}

// --- editor -------------------------------------------------------------------

CameraSelectionVC::CameraSelectionVC(QuadServices services, QWidget* parent)
    : QWidget(parent), services_(resolvedQuadServices(std::move(services))) {
  resize(kSize);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);

  collectionView_ = new QListView(this);
  collectionView_->setFrameShape(QFrame::NoFrame);
  collectionView_->setViewMode(QListView::IconMode);
  collectionView_->setMovement(QListView::Static);
  collectionView_->setFlow(QListView::LeftToRight);
  collectionView_->setWrapping(true);
  collectionView_->setResizeMode(QListView::Adjust);
  collectionView_->setGridSize(SelectionItem::kCell);
  collectionView_->setSpacing(0);
  collectionView_->setUniformItemSizes(true);
  // Clicks go to didselected; the view's own selection is off so it draws no highlight.
  collectionView_->setSelectionMode(QAbstractItemView::NoSelection);
  // No bars: a bar would take room from the two columns; the wheel scrolls.
  collectionView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  collectionView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  collectionView_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  model_ = new SelectionListModel(services_, collectionView_);
  collectionView_->setModel(model_);
  collectionView_->setItemDelegate(new SelectionItem(collectionView_));
  connect(collectionView_, &QListView::clicked, this,
          [this](const QModelIndex& index) { didselected(index.row()); });

  topBar_ = filledView(this, colorWithRGB(0xF8F8F8));
  shadow(topBar_, 0.3, 3, QPointF(0, -4));
  closeButton_ = new KRButton(topBar_);
  const QIcon close = bundleImage(QStringLiteral("close window_"));
  closeButton_->setImage(close);
  closeButton_->setNormalImage(close);
  closeButton_->setHasBorder(false);
  closeButton_->setCanSelected(false);
  closeButton_->updateButtonApperaceWithState(SWSTAnswerButton::kNormal);
  connect(closeButton_, &SWSTAnswerButton::actionTriggered, this, [this] { closeAction(); });
  titleLabel_ = textField(topBar_, systemFont(16), colorWithRGB(0x223239), Qt::AlignHCenter);
  titleLabel_->setText(localized("quadScreen_creatGroup"));
  countLabel_ = textField(topBar_, systemFont(16, true), colorWithRGB(0x223239), Qt::AlignHCenter);
  countLabel_->setText(QStringLiteral("0/4"));

  bottomView_ = filledView(this, Qt::white);
  groupName_ = new QLineEdit(bottomView_);
  groupName_->setFrame(false);
  groupName_->setAttribute(Qt::WA_MacShowFocusRect, false);
  groupName_->setFont(systemFont(14));
  groupName_->setPlaceholderText(localized("quadScreen_creatGroupName"));
  underline_ = filledView(bottomView_, colorWithRGB(0xACBEC6));
  doneButton_ = new KRButton(bottomView_);
  doneButton_->setCorRadis(2);
  doneButton_->setHasBorder(false);
  doneButton_->setBgColor(mainColor());
  doneButton_->setTitleColor(Qt::white);
  doneButton_->setTitleFontSize(13);
  doneButton_->setTitle(localized("common_complete"));
  doneButton_->updateButtonApperaceWithState(SWSTAnswerButton::kNormal);
  connect(doneButton_, &SWSTAnswerButton::actionTriggered, this, [this] { doneAction(); });

  // Laid out first because loadCameraInfos may create placeholders that layoutChildren positions.
  layoutChildren();
  loadCameraInfos();
  // Deferred by kLoadDelay. The weak pointer to alive_ expires when this widget is destroyed, so a
  // late task does nothing; loadLocaFile also returns early while groupID_ is empty.
  services_.player.mainQueue->postAfter(kLoadDelay, [this, weak = std::weak_ptr<int>(alive_)] {
    if (!weak.expired()) loadLocaFile();
  });
}

CameraSelectionVC::~CameraSelectionVC() = default;

QString CameraSelectionVC::localized(const char* key) const {
  return QString::fromStdString(CameraLocalizedString(key));
}

// Stores the group and schedules the same delayed load, which marks the group's cameras on the
// current list.
void CameraSelectionVC::loadLocalGroupWithGroupID(const std::string& groupID) {
  groupID_ = groupID;
  services_.player.mainQueue->postAfter(kLoadDelay, [this, weak = std::weak_ptr<int>(alive_)] {
    if (!weak.expired()) loadLocaFile();
  });
}

void CameraSelectionVC::loadCameraInfos() {
  titleLabel_->setText(localized("quadScreen_creatGroup"));
  cameraList_.clear();
  for (const std::string& id : services_.devices->devicesArray()) {
    const auto device = services_.devices->cameraInfomation(id)->conDevice();
    // Leaves out shared devices whose share is not valid; devices that are not shared, or that
    // have no device record, are kept.
    if (device && device->isShareDevice() && !device->isShareVaild()) continue;
    cameraList_.push_back({id, false, 0});
  }
  if (cameraList_.size() < kQuadTileCount) makeplaceHolder();
  model_->reload(cameraList_);
}

void CameraSelectionVC::makeplaceHolder() {
  for (QWidget*& sep : seps_) {
    // Each slot's placeholder is rebuilt: the old one is deleted (a null slot is fine) and a
    // fresh, visible box is made.
    delete sep;
    sep = filledView(this, colorWithRGB(0x263238, 0.3));
    sep->resize(kPlaceholder);
    sep->show();
  }
  // Hides the first cameraList_.size() placeholders; for example, with one camera, slots two to
  // four stay visible.
  for (std::size_t filledSlots = 0; filledSlots < cameraList_.size() && filledSlots < seps_.size();
       ++filledSlots)
    seps_[filledSlots]->hide();
  layoutChildren();
}

void CameraSelectionVC::removePlaceholders() {
  for (QWidget* sep : seps_)
    if (sep) sep->hide();
}

void CameraSelectionVC::loadLocaFile() {
  if (groupID_.empty()) return;
  titleLabel_->setText(localized("quadScreen_manageGroup"));
  // Only stored cameras still in the list are marked; a stored camera that is no longer listed is
  // ignored.
  if (const auto group = services_.store->readGroup(groupID_)) {
    if (group->groupName) groupName_->setText(QString::fromStdString(*group->groupName));
    for (const singleCameraModel& camera : group->cameraList)
      for (selectionModel& model : cameraList_)
        if (model.cameraID == camera.cameraID) {
          model.isSelected = true;
          model.playIndex = camera.viewINndex;
        }
  }
  model_->reload(cameraList_);
  updateCountLabel();
}

std::int64_t CameraSelectionVC::currentSelCameras() const {
  return std::count_if(cameraList_.begin(), cameraList_.end(),
                       [](const selectionModel& m) { return m.isSelected; });
}

bool CameraSelectionVC::haveSelected() const { return currentSelCameras() > 0; }

// Returns the lowest play index in 1..kQuadTileCount that no camera holds; for example, with 1 and
// 3 taken it returns 2. It returns 0 when all are taken, which didselected prevents by checking
// the count first.
std::int64_t CameraSelectionVC::getUsableindex() const {
  std::array<bool, kQuadTileCount> taken{};
  for (const selectionModel& model : cameraList_)
    if (model.playIndex >= 1 && model.playIndex <= kQuadTileCount)
      taken[static_cast<std::size_t>(model.playIndex - 1)] = true;
  for (std::size_t i = 0; i < taken.size(); ++i)
    if (!taken[i]) return static_cast<std::int64_t>(i + 1);
  return 0;
}

void CameraSelectionVC::didselected(int item) {
  if (item < 0 || item >= static_cast<int>(cameraList_.size())) return;
  selectionModel& model = cameraList_[static_cast<std::size_t>(item)];
  // Deselecting frees the index while the others keep theirs; for example, after A=1, B=2, C=3 and
  // B deselected, the next pick gets 2.
  if (model.isSelected) {
    model.isSelected = false;
    model.playIndex = 0;
  } else {
    // At the limit a further pick is silently ignored.
    if (currentSelCameras() >= kQuadTileCount) return;
    model.isSelected = true;
    model.playIndex = getUsableindex();
  }
  updateCountLabel();
  model_->reloadRow(item, model);
}

void CameraSelectionVC::updateCountLabel() {
  countLabel_->setText(QStringLiteral("%1/4").arg(currentSelCameras()));
  layoutChildren();
}

void CameraSelectionVC::doneAction() {
  const QString name = groupName_->text();
  // Only spaces are stripped for the check, so a name of spaces alone is refused with a message.
  if (QString(name).remove(QLatin1Char(' ')).isEmpty()) {
    services_.player.center->post(kShowHudMsgNotificationName, CameraLocalizedString("quadScreen_tip_name"));
    return;
  }
  if (!haveSelected()) {
    services_.player.center->post(kShowHudMsgNotificationName,
                                  CameraLocalizedString("quadScreen_tip_cameras"));
    return;
  }
  saveToLocal();
  closeAction();
}

void CameraSelectionVC::saveToLocal() {
  std::vector<singleCameraModel> picked;
  for (const selectionModel& model : cameraList_)
    if (model.isSelected) picked.push_back({model.cameraID, model.playIndex});
  // The id returned by the store replaces groupID_.
  groupID_ = services_.store->saveGroup(groupID_, groupName_->text().toStdString(), picked);
}

void CameraSelectionVC::closeAction() {
  // Placeholders are hidden first; loadCameraInfos rebuilds them if there are still fewer cameras
  // than tiles.
  removePlaceholders();
  groupName_->clear();
  // Cleared so the next opening starts a new group unless loadLocalGroupWithGroupID is called
  // again.
  groupID_.clear();
  loadCameraInfos();
  updateCountLabel();
  if (close_) close_();
}

// --- layout -------------------------------------------------------------------

void CameraSelectionVC::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutChildren();
}

void CameraSelectionVC::layoutChildren() {
  const int w = width(), h = height();
  topBar_->setGeometry(0, 0, w, kTopBarHeight);
  closeButton_->setGeometry(8, 10, 12, 12);
  titleLabel_->setGeometry(100, (kTopBarHeight - 20) / 2, w - 200, 20);
  countLabel_->adjustSize();
  countLabel_->setGeometry(w - 10 - countLabel_->width(), (kTopBarHeight - 20) / 2, countLabel_->width(), 20);

  bottomView_->setGeometry(0, h - kBottomBarHeight, w, kBottomBarHeight);
  const int inputHeight = 24;
  groupName_->setGeometry(25, (kBottomBarHeight - inputHeight) / 2, 200, inputHeight);
  underline_->setGeometry(groupName_->x() - 5, groupName_->geometry().bottom() + 1, groupName_->width() + 10,
                          1);
  doneButton_->setGeometry(w - 16 - 160, (kBottomBarHeight - 28) / 2, 160, 28);

  // Two columns of 220-pt cells around the grid's centre, so that cards lie
  // 30 pt apart and the rows' tops 15 and 145 pt below the grid's top.
  // The list wraps only when a row has room to spare: a few points more.
  const QRect grid((w - 2 * SelectionItem::kCell.width()) / 2, kTopBarHeight,
                   2 * SelectionItem::kCell.width() + 4, h - kTopBarHeight - kBottomBarHeight);
  collectionView_->setGeometry(grid);
  const int centre = grid.left() + SelectionItem::kCell.width();
  const std::array<QPoint, kQuadTileCount> marks{
      QPoint(centre - 15 - kPlaceholder.width(), grid.top() + 15), QPoint(centre + 15, grid.top() + 15),
      QPoint(centre - 15 - kPlaceholder.width(), grid.top() + 145), QPoint(centre + 15, grid.top() + 145)};
  for (std::size_t i = 0; i < seps_.size(); ++i)
    if (seps_[i]) seps_[i]->move(marks[i]);
  // Raised so the top bar and its shadow lie over the grid's first row.
  topBar_->raise();
}

}  // namespace norvale::ui
