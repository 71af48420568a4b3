#pragma once
// The video view: one OpenGL widget per player that draws tight 4:2:0
// pictures, three-plane (Y, Cb, Cr) or bi-planar (Y, then Cb/Cr pairs),
// converted to RGB by the shader function "yuvToRGB" (BT.601, video range)
// from the bundle's "Shader3" program. The picture keeps its aspect ratio
// inside the view, on black.
//
// Pictures arrive through the view's sink from any thread, latest wins: a
// picture not drawn yet is replaced by the next one, so a slow main thread
// never holds up the thread that makes them. The main thread only uploads
// (into reused pixel buffers and textures, rebuilt when the picture's size
// or layout changes) and draws.
//
// When the shader program cannot be built the view logs the compiler's
// words and shows the status text "play_msg_not_play" instead of pictures.
//
// Threads: the widget on the main thread; the sink from any thread, also
// after the view is gone (its pictures are then dropped).
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "media/pipeline/frame_records.h"

class QOpenGLShaderProgram;

namespace norvale::ui {

enum class PictureLayout { kI420, kNV12 };

// The bytes a w x h picture takes, as the decoder lays it out
// (media::i420Layout): w*h luma bytes and two chroma planes of (w/2) x (h/2)
// samples (or one plane of that many pairs); 0 for a size below 2 x 2,
// which the view does not draw.
std::uint64_t pictureBytes(int width, int height);

class VideoGLView;

class VideoPictureSink {
 public:
  struct Counters {
    std::uint64_t presented = 0;  // kept for drawing
    std::uint64_t refused = 0;    // bad size or short data
    std::uint64_t replaced = 0;   // overtaken before they were drawn
  };

  // Keeps the picture for the next draw in place of one not drawn yet.
  // False, keeping nothing, when the size is below 2 x 2, `data` holds
  // fewer than pictureBytes(width, height) bytes, or the view is gone.
  bool present(media::ByteBuffer data, int width, int height, PictureLayout layout = PictureLayout::kI420);
  Counters counters() const;

 private:
  friend class VideoGLView;
  struct Picture {
    media::ByteBuffer data;
    int width = 0;
    int height = 0;
    PictureLayout layout = PictureLayout::kI420;
  };
  explicit VideoPictureSink(VideoGLView* view) : view_(view) {}
  std::optional<Picture> take();
  void detach();

  mutable std::mutex mutex_;
  VideoGLView* view_;
  bool wake_pending_ = false;
  std::optional<Picture> latest_;
  Counters counters_;
};

class VideoGLView : public QOpenGLWidget, protected QOpenGLExtraFunctions {
  Q_OBJECT

 public:
  struct ShaderSources {
    QByteArray vertex;
    QByteArray fragment;
  };
  // The bundle's "Shader3" program ("vs" and "frag").
  static ShaderSources bundleShaders();

  explicit VideoGLView(QWidget* parent = nullptr);
  VideoGLView(ShaderSources shaders, QWidget* parent = nullptr);
  ~VideoGLView() override;

  // Where pictures go; shared with the threads that make them.
  std::shared_ptr<VideoPictureSink> sink() const { return sink_; }
  bool presentYUVData(media::ByteBuffer data, int width, int height,
                      PictureLayout layout = PictureLayout::kI420) {
    return sink_->present(std::move(data), width, height, layout);
  }

  // Main thread. Empty while the view can draw.
  QString statusText() const { return status_text_; }
  std::uint64_t uploadCount() const { return uploads_; }
  // Times the textures and pixel buffers were made for a new size or layout.
  std::uint64_t rebuildCount() const { return rebuilds_; }
  QSize pictureSize() const { return {texture_width_, texture_height_}; }

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;

 private:
  friend class VideoPictureSink;
  void pictureArrived();
  bool buildProgram();
  void failSetUp(const QString& what, const QString& log);
  void rebuild(int width, int height, PictureLayout layout);
  bool upload(const VideoPictureSink::Picture& picture);
  void releaseGL();

  const std::shared_ptr<VideoPictureSink> sink_;
  ShaderSources shaders_;
  QString status_text_;
  std::unique_ptr<QOpenGLShaderProgram> program_;
  unsigned vao_ = 0;
  unsigned vertex_buffer_ = 0;
  std::array<unsigned, 3> textures_{};       // Y, Cb (or Cb/Cr pairs), Cr
  std::array<unsigned, 2> pixel_buffers_{};  // used in turn
  unsigned next_pixel_buffer_ = 0;
  int texture_width_ = 0;
  int texture_height_ = 0;
  PictureLayout texture_layout_ = PictureLayout::kI420;
  bool has_picture_ = false;
  int bi_planar_uniform_ = -1;
  int view_width_ = 200;
  int view_height_ = 200;
  std::uint64_t uploads_ = 0;
  std::uint64_t rebuilds_ = 0;
};

}  // namespace norvale::ui
