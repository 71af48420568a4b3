#pragma once
// The side tab bar's button: one named image while not selected, another
// while pressed or selected, and the title in the theme colour when
// selected (0x95A5AD otherwise). The owner selects it; the button never
// changes its own selection. Its click is the framework's (clicked()).
// Main thread only.
#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <cstdint>

namespace norvale::ui {

class TabbarBtn : public QAbstractButton {
  Q_OBJECT

 public:
  explicit TabbarBtn(QWidget* parent = nullptr);

  bool selected() const { return selected_; }
  void setSelected(bool flag);
  QString normalImageName() const { return normalImageName_; }
  void setNormalImageName(const QString& name) { normalImageName_ = name; }
  QString downImageName() const { return downImageName_; }
  void setDownImageName(const QString& name) { downImageName_ = name; }
  std::int64_t tag() const { return tag_; }
  void setTag(std::int64_t tag) { tag_ = tag; }

  // Colours the title; nothing happens for an empty title.
  void setFontColor(const QColor& colour);
  QColor fontColor() const { return fontColor_; }
  // The name of the image shown now (empty before any is shown).
  QString shownImageName() const { return shownImageName_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void showImage(const QString& name);

  bool selected_ = false;
  QString normalImageName_;
  QString downImageName_;
  std::int64_t tag_ = 0;
  QColor fontColor_;
  QString shownImageName_;
  QIcon shownImage_;
};

}  // namespace norvale::ui
