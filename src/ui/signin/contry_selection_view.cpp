/*
 * Builds the country picker from the bundled country-code JSON and shows it through a Qt list
 * model and a painting delegate. readContryList turns each entry into a shared row object. The
 * view keeps the full list and a search-result list that holds the same objects, and the model
 * reads whichever one shownRows returns, so a model reset after each change is all the table
 * needs. Clicking a row marks it, typing filters by English name, and Done passes the first marked
 * row of the full list to the handler before the picker deletes itself.
 */
#include "ui/signin/contry_selection_view.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>

#include "foundation/dlog.h"
#include "foundation/localization.h"
#include "ui/base_table_view.h"
#include "ui/bundle.h"
#include "ui/color.h"
#include "ui/kr_button.h"
#include "ui/system_font.h"

namespace norvale::ui {
namespace {

// Height of the Done strip at the bottom, then the top and height of the search strip; resizeEvent
// fits the table into the space between them.
constexpr int kBottomHeight = 44;
constexpr int kSearchTop = 40;
constexpr int kSearchHeight = 48;

void fill(QWidget* view, const QColor& colour) {
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, colour);
  view->setPalette(palette);
}

QLabel* label(QWidget* parent, std::uint32_t rgb, const QFont& font, Qt::Alignment alignment) {
  auto* text = new QLabel(parent);
  text->setFont(font);
  text->setAlignment(alignment | Qt::AlignVCenter);
  QPalette palette = text->palette();
  palette.setColor(QPalette::WindowText, colorWithRGB(rgb));
  text->setPalette(palette);
  return text;
}

QString localized(const char* key) { return QString::fromStdString(CameraLocalizedString(key)); }

}  // namespace

// A number is truncated toward zero, so 44.0 gives 44. Text is cut after an optional sign and its
// leading digits: " +44 x" trims to "+44 x", keeps "+44" and gives 44. Text without digits, or a
// value that is neither a number nor a string, gives 0.
long contryCodeValue(const QJsonValue& code) {
  if (code.isDouble()) return static_cast<long>(code.toDouble());
  // As a text-to-integer conversion reads it: blanks, a sign, the leading digits.
  const QString text = code.toString().trimmed();
  int end = 0;
  if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
  while (end < text.size() && text[end].isDigit()) ++end;
  return text.left(end).toLong();
}

// Returns an empty list when the resource is missing or the JSON does not parse, and also when the
// "countrycodes" array is absent. An entry that is not an object still yields a row, with an empty
// name and locale and the code "+0".
std::vector<ContryRow> readContryList() {
  std::vector<ContryRow> rows;
  const auto bytes = bundleResource(QStringLiteral("countrycode"), QStringLiteral("json"));
  if (!bytes) return rows;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
  if (error.error != QJsonParseError::NoError) {
    DLOG_INFO("json解析失败：", error.errorString().toStdString());
    return rows;
  }
  for (const QJsonValue& entry : document.object().value(QStringLiteral("countrycodes")).toArray()) {
    const QJsonObject item = entry.toObject();
    auto row = std::make_shared<ContrySelectionModel>();
    row->ContryName = item.value(QStringLiteral("en")).toString();
    row->ContryCode = QStringLiteral("+%1").arg(contryCodeValue(item.value(QStringLiteral("code"))));
    row->locale = item.value(QStringLiteral("locale")).toString();
    rows.push_back(std::move(row));
  }
  return rows;
}

// ---- list model ----

int ContryListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(view_.shownRows().size());
}

QVariant ContryListModel::data(const QModelIndex& index, int role) const {
  const ContryRow item = row(index.row());
  if (!item) return {};
  if (role == Qt::DisplayRole) return item->ContryName;
  return {};
}

ContryRow ContryListModel::row(int index) const {
  const auto& rows = view_.shownRows();
  // Negative or past-the-end indexes give null, so callers such as paint must check the result.
  if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return nullptr;
  return rows[static_cast<std::size_t>(index)];
}

void ContryListModel::reload() {
  // The rows live in the view's vectors, not in the model, so an empty reset is enough to make the
  // table re-read the count and every row after a list or a mark changes.
  beginResetModel();
  endResetModel();
}

// ---- row painting ----

QSize ContrySelectionCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), kRowHeight};
}

void ContrySelectionCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  const auto* model = qobject_cast<const ContryListModel*>(index.model());
  const ContryRow item = model ? model->row(index.row()) : nullptr;
  if (!item) return;
  const QRect cell = option.rect;
  painter->save();
  painter->fillRect(cell, Qt::white);
  const bool marked = item->isSelected == QLatin1String("yes");
  painter->setFont(systemFont(14, marked));
  const int middle = cell.top() + (cell.height() - 20) / 2;
  painter->setPen(colorWithRGB(0x223239));
  painter->drawText(QRect(cell.left() + 20, middle, 190, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    item->ContryName);
  painter->setPen(colorWithRGB(0x5C737B));
  // Text boxes are 20 px tall and centred vertically, 14 px down in a 48 px row. The code is
  // right-aligned in a 60 px box that ends 50 px before the right edge: in a row from 0 to 300 it
  // spans 190 to 250, which leaves 266 to 284 for the check mark.
  painter->drawText(QRect(cell.right() + 1 - 50 - 60, middle, 60, 20), Qt::AlignRight | Qt::AlignVCenter,
                    item->ContryCode);
  if (marked)
    bundleImage("icon_selected")
        .paint(painter, QRect(cell.right() + 1 - 16 - 18, cell.top() + (cell.height() - 18) / 2, 18, 18));
  painter->restore();
}

// ---- picker ----

ContrySelectionView::ContrySelectionView(QWidget* parent) : QWidget(parent) {
  fill(this, Qt::white);
  build();
}

void ContrySelectionView::build() {
  title_ = label(this, 0x263238, systemFont(16), Qt::AlignHCenter);
  title_->setText(localized("login_phone_country"));
  // The list is read before the model exists, so loadContryCode skips its reset while model_ is
  // null; the table reads the rows once the model is set below.
  loadContryCode();

  bottomView_ = new QWidget(this);
  fill(bottomView_, Qt::white);
  doneButton_ = new KRButton(bottomView_);
  doneButton_->setCorRadis(2);
  doneButton_->setBgColor(mainColor());
  doneButton_->setTitleColor(Qt::white);
  doneButton_->setTitleFontSize(13);
  doneButton_->setTitle(localized("common_complete"));
  doneButton_->updateButtonApperaceWithState(doneButton_->buttonState());
  connect(doneButton_, &SWSTAnswerButton::actionTriggered, this, [this] { doneAction(); });
  contryLabel_ = label(bottomView_, 0x223239, systemFont(14), Qt::AlignLeft);

  searchHolder_ = new QWidget(this);
  fill(searchHolder_, Qt::white);
  searchBox_ = new QWidget(searchHolder_);
  fill(searchBox_, colorWithRGB(0xEDF1F2));
  searchIcon_ = new QLabel(searchBox_);
  searchIcon_->setPixmap(bundleImage("search").pixmap(18, 18));
  searchField_ = new QLineEdit(searchBox_);
  searchField_->setFrame(false);
  searchField_->setFont(systemFont(12));
  searchField_->setPlaceholderText(QStringLiteral("Search your country"));
  searchField_->setAttribute(Qt::WA_MacShowFocusRect, false);
  searchField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #223239; }"));
  connect(searchField_, &QLineEdit::textChanged, this,
          [this](const QString& text) { searchContryWithString(text); });

  cancelButton_ = new SWSTAnswerButton(searchHolder_);
  cancelButton_->setHasBorder(false);
  cancelButton_->setNoSep(true);
  cancelButton_->setCanSelected(false);
  cancelButton_->setTitleFontSize(12);
  cancelButton_->setNormalColor(colorWithRGB(0x223239));
  cancelButton_->setHoverColor(colorWithRGB(0x223239));
  cancelButton_->setHighlightColor(colorWithRGB(0x223239));
  cancelButton_->setBackgroundNormalColor(Qt::transparent);
  cancelButton_->setBackgroundHoverColor(Qt::transparent);
  cancelButton_->setBackgroundHighlightColor(Qt::transparent);
  cancelButton_->setTitle(localized("common_cancel"));
  connect(cancelButton_, &SWSTAnswerButton::actionTriggered, this, [this] { cancelAction(); });

  tableView_ = new BaseTableView(this);
  model_ = new ContryListModel(*this);
  model_->setParent(tableView_);
  tableView_->setModel(model_);
  tableView_->setItemDelegate(new ContrySelectionCell(tableView_));
  tableView_->setFrameShape(QFrame::NoFrame);
  tableView_->setUniformItemSizes(true);
  tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
  tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tableView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  tableView_->setFocusPolicy(Qt::NoFocus);
  QPalette palette = tableView_->viewport()->palette();
  palette.setColor(QPalette::Base, QColor::fromRgbF(0.94f, 0.95f, 0.95f));
  tableView_->viewport()->setPalette(palette);
  connect(tableView_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (index.row() >= 0) loadSelection(index.row());
  });
}

void ContrySelectionView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  const int h = height();
  title_->setGeometry(0, 15, w, 20);
  bottomView_->setGeometry(0, h - kBottomHeight, w, kBottomHeight);
  doneButton_->setGeometry(w - 16 - 100, (kBottomHeight - 28) / 2, 100, 28);
  contryLabel_->setGeometry(15, (kBottomHeight - 20) / 2, std::max(0, doneButton_->x() - 15), 20);
  searchHolder_->setGeometry(0, kSearchTop, w, kSearchHeight);
  searchBox_->setGeometry(16, (kSearchHeight - 28) / 2, 224, 28);
  searchIcon_->setGeometry(8, 5, 18, 18);
  searchField_->setGeometry(8 + 18 + 10, (28 - 20) / 2 + 3, 224 - 15 - (8 + 18 + 10), 20);
  cancelButton_->setGeometry(w - 10 - 50, (kSearchHeight - 20) / 2, 50, 20);
  const int top = kSearchTop + kSearchHeight;
  // The table takes what is left between the two strips. In a 400 px tall picker it starts at 88
  // and is 268 tall; a picker shorter than 132 px gives it zero height.
  tableView_->setGeometry(0, top, w, std::max(0, h - kBottomHeight - top));
}

void ContrySelectionView::loadContryCode() {
  contryList_ = readContryList();
  searchContryList_.clear();
  if (model_) model_->reload();
}

bool ContrySelectionView::searchMode() const {
  // Text that matches nothing still counts as search mode, so the table shows an empty list
  // instead of falling back to every country. A null field, before build creates it, counts as no
  // text.
  return !searchContryList_.empty() || (searchField_ && !searchField_->text().isEmpty());
}

void ContrySelectionView::searchContryWithString(const QString& text) {
  DLOG_DEBUG("searchValue", text.toStdString());
  searchContryList_.clear();
  // Matching is a case-insensitive substring test on the English name: "Sta" finds any name
  // containing "sta" in any letter case. Empty text leaves no results, which returns the table to
  // the full list.
  const QString wanted = text.toLower();
  if (!wanted.isEmpty())
    for (const auto& row : contryList_)
      if (row->ContryName.toLower().contains(wanted)) searchContryList_.push_back(row);
  model_->reload();
}

void ContrySelectionView::loadSelection(int index) {
  const bool filtered = searchMode();
  const auto& rows = filtered ? searchContryList_ : contryList_;
  if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return;
  const ContryRow chosen = rows[static_cast<std::size_t>(index)];
  for (const auto& row : rows) row->isSelected = QStringLiteral("no");
  chosen->isSelected = QStringLiteral("yes");
  contryLabel_->setText(chosen->ContryName);
  // Clearing only the shown rows would leave old marks set outside the filter. This pass rewrites
  // the whole list by locale, so every row that shares the chosen row's locale is marked and all
  // the others are cleared.
  if (filtered)
    for (const auto& row : contryList_)
      row->isSelected = row->locale == chosen->locale ? QStringLiteral("yes") : QStringLiteral("no");
  model_->reload();
}

void ContrySelectionView::doneAction() {
  // With no handler, or with no marked row, Done does nothing and the picker stays open.
  if (!didselContry_) return;
  for (const auto& row : contryList_) {
    if (row->isSelected != QLatin1String("yes")) continue;
    // Handler, code and name are copied before the picker hides and schedules its own deletion.
    // The handler runs last, once the picker is already hidden, and only the first marked row of
    // the full list is reported.
    const Handler handler = didselContry_;
    const QString code = row->ContryCode;
    const QString name = row->ContryName;
    hide();
    deleteLater();
    handler(code, name);
    return;
  }
}

void ContrySelectionView::cancelAction() {
  // Nothing goes to the handler. Deletion waits for the event loop, so the button's signal
  // handling returns before the picker goes away.
  hide();
  deleteLater();
}

}  // namespace norvale::ui
