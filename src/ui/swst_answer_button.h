#pragma once
// The common button of every window: it draws its own look for four states
// (normal, hover, pressed, selected): per state a title colour, a background,
// a border colour and width, a corner radius and an image. It follows the
// pointer itself, can toggle a selected state on click, and fires its action
// after the mouse-up that makes it, on the next turn of the event loop.
//
// Per-state setters only store; the new look shows at the next state change
// or at updateButtonApperaceWithState(). setHasBorder and setCanSelected
// apply the current state's look at once.
//
// The action is the signal actionTriggered; nothing is sent when nobody is
// connected. Main thread only.
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <array>
#include <cstdint>

namespace norvale::ui {

// A button title with its own colour, font and letter spacing. A title as
// set by setTitle has no colour of its own until it is styled.
struct StyledTitle {
  QString text;
  QColor color;  // invalid: not styled
  QFont font;
  double letterSpacing = 0;
};

class SWSTAnswerButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum ButtonState : std::uint64_t { kNormal = 0, kHover = 1, kHighlight = 2, kSelected = 3 };

  // The looks of one state.
  struct StateLook {
    double cornerRadius = 0;
    double borderWidth = 0;
    QColor borderColor;
    QColor titleColor;
    QColor backgroundColor;
    QIcon image;
  };

  explicit SWSTAnswerButton(QWidget* parent = nullptr);
  ~SWSTAnswerButton() override;

  std::uint64_t buttonState() const { return buttonState_; }
  // Applies the look of `state` (0 to 3) when it is not the current one.
  void setButtonState(std::uint64_t state);
  // Applies the look of `state` now.
  void updateButtonApperaceWithState(std::uint64_t state);

  bool canSelected() const { return canSelected_; }
  void setCanSelected(bool flag);
  bool hasBorder() const { return hasBorder_; }
  void setHasBorder(bool flag);
  bool cannotHover() const { return cannotHover_; }
  void setCannotHover(bool flag) { cannotHover_ = flag; }
  bool noSep() const { return noSep_; }
  void setNoSep(bool flag) { noSep_ = flag; }
  // A flag for the owner; the button never reads it.
  bool isSelected() const { return isSelected_; }
  void setIsSelected(bool flag) { isSelected_ = flag; }
  // 0: bold 16-point title; above 0: regular title of this size.
  double titleFontSize() const { return titleFontSize_; }
  void setTitleFontSize(double points) { titleFontSize_ = points; }

  // The integer that tells a host's buttons apart.
  std::int64_t tag() const { return tag_; }
  void setTag(std::int64_t tag) { tag_ = tag; }

  const StateLook& look(std::uint64_t state) const { return looks_[index(state)]; }
  void setCornerNormalRadius(double r) { looks_[kNormal].cornerRadius = r; }
  void setCornerHoverRadius(double r) { looks_[kHover].cornerRadius = r; }
  void setCornerHighlightRadius(double r) { looks_[kHighlight].cornerRadius = r; }
  void setCornerSelectedRadius(double r) { looks_[kSelected].cornerRadius = r; }
  void setBorderNormalWidth(double w) { looks_[kNormal].borderWidth = w; }
  void setBorderHoverWidth(double w) { looks_[kHover].borderWidth = w; }
  void setBorderHighlightWidth(double w) { looks_[kHighlight].borderWidth = w; }
  void setBorderSelectedWidth(double w) { looks_[kSelected].borderWidth = w; }
  void setBorderNormalColor(const QColor& c) { looks_[kNormal].borderColor = c; }
  void setBorderHoverColor(const QColor& c) { looks_[kHover].borderColor = c; }
  void setBorderHighlightColor(const QColor& c) { looks_[kHighlight].borderColor = c; }
  void setBorderSelectedColor(const QColor& c) { looks_[kSelected].borderColor = c; }
  void setNormalColor(const QColor& c) { looks_[kNormal].titleColor = c; }
  void setHoverColor(const QColor& c) { looks_[kHover].titleColor = c; }
  void setHighlightColor(const QColor& c) { looks_[kHighlight].titleColor = c; }
  void setSelectedColor(const QColor& c) { looks_[kSelected].titleColor = c; }
  void setBackgroundNormalColor(const QColor& c) { looks_[kNormal].backgroundColor = c; }
  void setBackgroundHoverColor(const QColor& c) { looks_[kHover].backgroundColor = c; }
  void setBackgroundHighlightColor(const QColor& c) { looks_[kHighlight].backgroundColor = c; }
  void setBackgroundSelectedColor(const QColor& c) { looks_[kSelected].backgroundColor = c; }
  void setNormalImage(const QIcon& i) { looks_[kNormal].image = i; }
  void setHoverImage(const QIcon& i) { looks_[kHover].image = i; }
  void setHighlightImage(const QIcon& i) { looks_[kHighlight].image = i; }
  void setSelectedImage(const QIcon& i) { looks_[kSelected].image = i; }

  // The image drawn now (the last state image taken, or one set directly).
  QIcon image() const { return image_; }
  void setImage(const QIcon& image);

  // Sets the title and draws it in the normal title colour.
  void setTitle(const QString& text);
  QString title() const { return title_.text; }
  // Restyles the title in `colour`: nothing happens for an empty title or
  // one whose colour is already `colour`.
  void setFontColor(const QColor& colour);
  const StyledTitle& styledTitle() const { return title_; }

  QSize sizeHint() const override;

 signals:
  // The click's action, sent after the mouse-up handling has returned.
  void actionTriggered(norvale::ui::SWSTAnswerButton* sender);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

  // The pointer came over or left the button (also while a press drags).
  virtual void pointerEntered();
  virtual void pointerExited();
  // Sends the action on the next turn of the event loop.
  void fireAction();

 private:
  static std::size_t index(std::uint64_t state) { return state < 4 ? state : 0; }
  // Follows the pointer during a press, as enter and exit events would.
  void trackPointer(const QPointF& position);

  std::array<StateLook, 4> looks_;
  std::uint64_t buttonState_ = kNormal;
  bool canSelected_ = true;
  bool hasBorder_ = false;
  bool cannotHover_ = false;
  bool noSep_ = false;
  bool isSelected_ = false;
  double titleFontSize_ = 0;
  std::int64_t tag_ = 0;

  bool selected_ = false;
  bool hover_ = false;
  bool pressed_ = false;
  QIcon defaultImage_;
  QIcon image_;
  StyledTitle title_;
  // What the backing layer shows: the applied state's border and background.
  double layerRadius_ = 0;
  double layerBorderWidth_ = 0;
  QColor layerBorderColor_ = Qt::transparent;
  QColor layerBackground_ = Qt::transparent;
};

}  // namespace norvale::ui
