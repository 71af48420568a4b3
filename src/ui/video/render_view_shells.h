#pragma once
// Two plain view shells a video view can be put in; they only give a
// default size (VideoRenderView: 640 x 480). Main thread.
#include <QWidget>

namespace norvale::ui {

class VideoRenderView : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize kDefaultSize{640, 480};
  explicit VideoRenderView(QWidget* parent = nullptr);
};

class RenderView : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
};

}  // namespace norvale::ui
