/*
 * Builds the e-mail and phone-number tabs, each with a short coloured bar beneath it. Both press
 * methods share select, which swaps the two tabs' flags, states and bars. resizeEvent splits the
 * width in half and centres each bar under its tab.
 */
#include "ui/signin/login_type_view.h"

#include "foundation/localization.h"
#include "ui/color.h"
#include "ui/swst_answer_button.h"

namespace norvale::ui {
namespace {

// Each bar is 40 by 2 px; the tabs stop 10 px above the bottom so the bars fit below them.
constexpr int kBarWidth = 40;
constexpr int kBarHeight = 2;
constexpr int kTabBottomInset = 10;

SWSTAnswerButton* makeTab(QWidget* parent, const char* key) {
  auto* tab = new SWSTAnswerButton(parent);
  tab->setHasBorder(false);
  tab->setCanSelected(false);
  tab->setBackgroundNormalColor(Qt::transparent);
  tab->setBackgroundHoverColor(Qt::transparent);
  tab->setBackgroundHighlightColor(Qt::transparent);
  tab->setBackgroundSelectedColor(Qt::transparent);
  tab->setNormalColor(QColor(Qt::lightGray));
  tab->setHoverColor(mainColorWithAlpha(0.4));
  tab->setHighlightColor(mainColor());
  tab->setSelectedColor(mainColor());
  tab->setTitleFontSize(13);
  tab->setTitle(QString::fromStdString(CameraLocalizedString(key)));
  return tab;
}

QWidget* makeBar(QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setAutoFillBackground(true);
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Window, mainColor());
  bar->setPalette(palette);
  bar->resize(kBarWidth, kBarHeight);
  return bar;
}

}  // namespace

LoginTypeView::LoginTypeView(QWidget* parent) : QWidget(parent) { makeBtns(); }

void LoginTypeView::makeBtns() {
  emailBtn_ = makeTab(this, "login_email");
  phoneBtn_ = makeTab(this, "login_phone_number");
  connect(emailBtn_, &SWSTAnswerButton::actionTriggered, this,
          [this](SWSTAnswerButton* b) { EmailBtnPress(b); });
  connect(phoneBtn_, &SWSTAnswerButton::actionTriggered, this,
          [this](SWSTAnswerButton* b) { PhoneBtnPress(b); });
  indicatorView_ = makeBar(this);
  indicatorViewRight_ = makeBar(this);
  // Starts in e-mail mode without calling any handler, with only the e-mail bar visible.
  emailBtn_->setIsSelected(true);
  emailBtn_->setButtonState(SWSTAnswerButton::kSelected);
  phoneBtn_->setButtonState(SWSTAnswerButton::kNormal);
  indicatorViewRight_->hide();
}

void LoginTypeView::select(SWSTAnswerButton* chosen, SWSTAnswerButton* other, QWidget* bar,
                           QWidget* otherBar) {
  chosen->setIsSelected(true);
  chosen->setButtonState(SWSTAnswerButton::kSelected);
  other->setIsSelected(false);
  other->setButtonState(SWSTAnswerButton::kNormal);
  bar->show();
  otherBar->hide();
}

void LoginTypeView::EmailBtnPress(SWSTAnswerButton* sender) {
  // A null sender, or a click on the tab already chosen, returns at once, so a repeated click
  // never calls the handler twice.
  if (!sender || sender->isSelected()) return;
  if (email_) email_();
  select(sender, phoneBtn_, indicatorView_, indicatorViewRight_);
}

void LoginTypeView::PhoneBtnPress(SWSTAnswerButton* sender) {
  if (!sender || sender->isSelected()) return;
  if (phoneNum_) phoneNum_();
  select(sender, emailBtn_, indicatorViewRight_, indicatorView_);
}

// Does nothing when phone is already chosen; otherwise the phone handler runs just as it would for
// a click.
void LoginTypeView::phoneType() { PhoneBtnPress(phoneBtn_); }

void LoginTypeView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int half = width() / 2;
  const int tabHeight = std::max(0, height() - kTabBottomInset);
  emailBtn_->setGeometry(0, 0, half, tabHeight);
  phoneBtn_->setGeometry(half, 0, width() - half, tabHeight);
  // At 300 by 44 each tab is 150 wide and 34 tall, and the bars sit at x 55 and 205, y 36. An odd
  // width gives the extra pixel to the phone tab.
  indicatorView_->move((half - kBarWidth) / 2, tabHeight + 2);
  indicatorViewRight_->move(half + (width() - half - kBarWidth) / 2, tabHeight + 2);
}

}  // namespace norvale::ui
