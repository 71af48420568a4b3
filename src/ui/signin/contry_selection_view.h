#pragma once
// The country and dialling-code picker laid over the sign-in window: every
// country of the bundled "countrycode" list with its code, narrowed by a
// search of the English names, one country marked, Done hands its code and
// name to the host and removes the picker, Cancel removes it without a
// result. Marks live in the row objects, so a mark made in a filtered list
// shows in the full one and the other way round. Nothing is stored here.
// Main thread only.
#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;

namespace norvale::ui {

class BaseTableView;
class KRButton;
class SWSTAnswerButton;

struct ContrySelectionModel {
  QString ContryName;
  QString ContryCode;  // "+" and the decimal code
  QString locale;
  QString isSelected = QStringLiteral("no");
};
using ContryRow = std::shared_ptr<ContrySelectionModel>;

// The rows of the bundled list in file order; an unreadable list gives none.
std::vector<ContryRow> readContryList();
// The integer a code entry holds: a number, or the leading sign and digits of a text.
long contryCodeValue(const QJsonValue& code);

class ContrySelectionView;

// The rows the picker shows now.
class ContryListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit ContryListModel(ContrySelectionView& view) : view_(view) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void reload();
  ContryRow row(int index) const;

 private:
  ContrySelectionView& view_;
};

// Paints one row: name, code and the check mark of a marked row, bold when marked.
class ContrySelectionCell : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 48;
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class ContrySelectionView : public QWidget {
  Q_OBJECT
 public:
  using Handler = std::function<void(const QString& code, const QString& name)>;
  explicit ContrySelectionView(QWidget* parent = nullptr);

  void setDidselContry(Handler handler) { didselContry_ = std::move(handler); }
  void doneAction();
  void cancelAction();
  void loadContryCode();
  void searchContryWithString(const QString& text);
  void loadSelection(int row);
  // Search mode: a search text, or rows found by the last search.
  bool searchMode() const;
  const std::vector<ContryRow>& shownRows() const { return searchMode() ? searchContryList_ : contryList_; }

  const std::vector<ContryRow>& contryList() const { return contryList_; }
  const std::vector<ContryRow>& searchContryList() const { return searchContryList_; }
  QLineEdit* searchField() const { return searchField_; }
  QLabel* contryLabel() const { return contryLabel_; }
  BaseTableView* tableView() const { return tableView_; }
  KRButton* doneButton() const { return doneButton_; }
  SWSTAnswerButton* cancelButton() const { return cancelButton_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();

  Handler didselContry_;
  std::vector<ContryRow> contryList_;
  std::vector<ContryRow> searchContryList_;
  ContryListModel* model_ = nullptr;
  QLabel* title_ = nullptr;
  QWidget* bottomView_ = nullptr;
  QWidget* searchHolder_ = nullptr;
  QWidget* searchBox_ = nullptr;
  QLabel* searchIcon_ = nullptr;
  QLineEdit* searchField_ = nullptr;
  QLabel* contryLabel_ = nullptr;
  KRButton* doneButton_ = nullptr;
  SWSTAnswerButton* cancelButton_ = nullptr;
  BaseTableView* tableView_ = nullptr;
};

}  // namespace norvale::ui
