#pragma once
// The two-tab switch at the top of the sign-in window: e-mail or phone
// number. Exactly one tab is selected (state 3) with its bar shown; picking
// the other tab calls the host's handler first, before anything changes on
// screen, so a handler still sees the previous selection. The switch knows
// nothing of what the modes mean. Main thread only.
#include <QWidget>
#include <functional>

namespace norvale::ui {

class SWSTAnswerButton;

class LoginTypeView : public QWidget {
  Q_OBJECT
 public:
  explicit LoginTypeView(QWidget* parent = nullptr);

  void setEmail(std::function<void()> handler) { email_ = std::move(handler); }
  void setPhoneNum(std::function<void()> handler) { phoneNum_ = std::move(handler); }

  void EmailBtnPress(SWSTAnswerButton* sender);
  void PhoneBtnPress(SWSTAnswerButton* sender);
  // As if the user had clicked the phone-number tab.
  void phoneType();

  SWSTAnswerButton* emailBtn() const { return emailBtn_; }
  SWSTAnswerButton* phoneBtn() const { return phoneBtn_; }
  QWidget* indicatorView() const { return indicatorView_; }
  QWidget* indicatorViewRight() const { return indicatorViewRight_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void makeBtns();
  void select(SWSTAnswerButton* chosen, SWSTAnswerButton* other, QWidget* bar, QWidget* otherBar);

  std::function<void()> email_;
  std::function<void()> phoneNum_;
  SWSTAnswerButton* emailBtn_ = nullptr;
  SWSTAnswerButton* phoneBtn_ = nullptr;
  QWidget* indicatorView_ = nullptr;
  QWidget* indicatorViewRight_ = nullptr;
};

}  // namespace norvale::ui
