#pragma once
// A text field whose text area is centred vertically on its frame: editing,
// selecting and drawing use adjustedFrameToVerticallyCenterText() in place of
// the frame. Main thread only.
#include <QLineEdit>
#include <QRectF>

namespace norvale::ui {

class BaseTextFieldCell : public QLineEdit {
  Q_OBJECT

 public:
  explicit BaseTextFieldCell(QWidget* parent = nullptr);

  // The frame inset vertically by dy = floor((height - ceil(h)) / 2) - 5,
  // h the height of the font's glyph box: about 10 points taller than the
  // text, larger than the frame when dy is negative.
  QRectF adjustedFrameToVerticallyCenterText(const QRectF& frame) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void centreText();
};

}  // namespace norvale::ui
