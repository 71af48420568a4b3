#pragma once
// The viewing-time banner over a live picture: "Stop after" and the seconds
// left while a relayed view runs out, "Have stopped" at the end, with an
// information button (a popover explaining the limit) and a Continue button.
// It only shows what its owner sets and reports Continue; counting, stopping
// and what Continue does are the owner's.
//
// Main thread only.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/player/overlay_parts.h"

class QLabel;

namespace norvale::ui {

class Popover;
class SWSTAnswerButton;

// The information popover's content: one multi-line text.
class WhyStopVC : public QWidget {
  Q_OBJECT
 public:
  explicit WhyStopVC(QWidget* parent = nullptr);
  QLabel* content() const { return content_; }

 private:
  QLabel* content_ = nullptr;
};

class CountDownView : public SlateStrip {
  Q_OBJECT
 public:
  using Callback = std::function<void()>;

  explicit CountDownView(QWidget* parent = nullptr);

  // The seconds left as text; anything that is not a positive number reads
  // as stopped.
  void setCountMsg(const QString& msg);
  const QString& countMsg() const { return countMsg_; }

  const Callback& btnPressed() const { return btnPressed_; }
  void setBtnPressed(Callback callback) { btnPressed_ = std::move(callback); }
  void btnAction();
  void infoAction(SWSTAnswerButton* sender);
  // Made on first use and kept.
  Popover* popOver();

  QLabel* stopLabel() const { return stopLabel_; }
  QLabel* timeLabel() const { return timeLabel_; }
  SWSTAnswerButton* infoButton() const { return infoButton_; }
  SWSTAnswerButton* continueButton() const { return continueButton_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutChildren();

  Callback btnPressed_;
  QString countMsg_;
  QPointer<Popover> popOver_;
  QLabel* stopLabel_ = nullptr;
  QLabel* timeLabel_ = nullptr;
  SWSTAnswerButton* infoButton_ = nullptr;
  SWSTAnswerButton* continueButton_ = nullptr;
};

}  // namespace norvale::ui
