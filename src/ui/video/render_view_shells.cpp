/*
 * Places the shell at the parent's origin at its 640 x 480 default.
 */
#include "ui/video/render_view_shells.h"

namespace norvale::ui {

VideoRenderView::VideoRenderView(QWidget* parent) : QWidget(parent) {
  setGeometry(QRect(QPoint(0, 0), kDefaultSize));
}

}  // namespace norvale::ui
