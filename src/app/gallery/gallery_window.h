#pragma once
// The control gallery: every common control of the windows in each of its
// states, the overlays, the view bases, the animations, the colours and
// every bundled image, side by side in one window. It is what the
// screenshots of the controls show.
#include <QList>
#include <QPointer>
#include <QWidget>

#include "ui/popover.h"
#include "ui/swst_answer_button.h"

namespace norvale::ui {
class LottieAnimationView;
}  // namespace norvale::ui

namespace norvale::gallery {

class GalleryWindow : public QWidget {
  Q_OBJECT

 public:
  explicit GalleryWindow(QWidget* parent = nullptr);

  // The animations shown, to know when each has drawn a frame.
  const QList<ui::LottieAnimationView*>& animations() const { return animations_; }
  // Opens the sample popover beside its button.
  void openPopover();
  ui::Popover* popover() const { return popover_; }

 private:
  QWidget* buildButtons();
  QWidget* buildVariants();
  QWidget* buildTabsAndPad();
  QWidget* buildOverlays();
  QWidget* buildViews();
  QWidget* buildAnimationsAndColours();
  QWidget* buildImages();

  QList<ui::LottieAnimationView*> animations_;
  QPointer<ui::SWSTAnswerButton> popoverButton_;
  QPointer<ui::Popover> popover_;
};

}  // namespace norvale::gallery
