#pragma once
// A transient popover: a borderless pop-up window holding one content view,
// shown beside a rectangle of another view and closed by a click anywhere
// else. Made once by its owner and shown again on later clicks.
// Main thread only.
#include <QPointer>
#include <QWidget>

namespace norvale::ui {

class Popover : public QWidget {
  Q_OBJECT

 public:
  explicit Popover(QWidget* parent = nullptr);

  QWidget* contentViewController() const { return content_; }
  // Takes `content` as the popover's content (the popover sizes itself to
  // the content's size hint).
  void setContentViewController(QWidget* content);

  // Shows the popover on the side `edge` of `rect` in `view`'s coordinates
  // (right by default), centred along that side.
  void showRelativeToRect(const QRect& rect, QWidget* view, Qt::Edge edge = Qt::RightEdge);
  bool isShown() const { return isVisible(); }

 signals:
  void closed();

 protected:
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<QWidget> content_;
};

}  // namespace norvale::ui
