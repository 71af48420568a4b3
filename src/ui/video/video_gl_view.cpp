/*
 * Carries YUV pictures from any thread to an OpenGL widget and draws them. The sink keeps only the
 * latest picture under its mutex and posts one queued wake-up until the view takes it. On paint
 * the view takes that picture and copies it through a rotating pixel buffer into a luma texture
 * and one or two chroma textures, which are rebuilt on a size or layout change. It then draws a
 * quad that keeps the picture's aspect. On destruction the view detaches the sink, so later
 * presents return false. A setup failure leaves no program, and the view shows a status text
 * instead.
 */
#include "ui/video/video_gl_view.h"

#include <QFile>
#include <QOpenGLShaderProgram>
#include <QPainter>
#include <QSurfaceFormat>
#include <algorithm>
#include <cstring>

#include "foundation/dlog.h"
#include "foundation/localization.h"
#include "media/video/yuv_convert.h"

namespace norvale::ui {
namespace {

// Keeps the aspect division in paintGL away from zero.
constexpr int kViewSizeWhenZero = 200;

using media::I420Layout;
using media::i420Layout;

// Offsets into the bound pixel buffer travel as pointers.
const void* offset(std::uint64_t bytes) {
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(bytes));
}

}  // namespace

std::uint64_t pictureBytes(int width, int height) {
  // A width or height under 2 gives 0, which every caller treats as a refusal.
  if (width < 2 || height < 2) return 0;
  return i420Layout(width, height).total();
}

bool VideoPictureSink::present(media::ByteBuffer data, int width, int height, PictureLayout layout) {
  const std::uint64_t need = pictureBytes(width, height);
  std::lock_guard lock(mutex_);
  // A detached sink refuses without counting.
  if (!view_) return false;
  if (need == 0 || !data || data->size() < need) {
    ++counters_.refused;
    return false;
  }
  // Three presents before one paint count 3 presented and 2 replaced.
  if (latest_) ++counters_.replaced;
  latest_ = Picture{std::move(data), width, height, layout};
  ++counters_.presented;
  // Only one wake-up is queued until take() clears the flag.
  if (!wake_pending_) {
    wake_pending_ = true;
    // Posted under the lock: the view detaches under it before it goes, and
    // Qt drops calls queued for an object that is destroyed.
    QMetaObject::invokeMethod(view_, &VideoGLView::pictureArrived, Qt::QueuedConnection);
  }
  return true;
}

VideoPictureSink::Counters VideoPictureSink::counters() const {
  std::lock_guard lock(mutex_);
  return counters_;
}

std::optional<VideoPictureSink::Picture> VideoPictureSink::take() {
  std::lock_guard lock(mutex_);
  // Clearing the flag here lets the next present post a new wake-up.
  wake_pending_ = false;
  std::optional<Picture> picture = std::move(latest_);
  latest_.reset();
  return picture;
}

void VideoPictureSink::detach() {
  std::lock_guard lock(mutex_);
  view_ = nullptr;
  latest_.reset();
}

// A resource that cannot be opened yields empty source, which buildProgram reports.
VideoGLView::ShaderSources VideoGLView::bundleShaders() {
  const auto read = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  return {read(QStringLiteral(":/shaders/Shader3.vs")), read(QStringLiteral(":/shaders/Shader3.frag"))};
}

VideoGLView::VideoGLView(QWidget* parent) : VideoGLView(bundleShaders(), parent) {}

VideoGLView::VideoGLView(ShaderSources shaders, QWidget* parent)
    : QOpenGLWidget(parent),
      sink_(std::shared_ptr<VideoPictureSink>(new VideoPictureSink(this))),
      shaders_(std::move(shaders)) {
  QSurfaceFormat format = QSurfaceFormat::defaultFormat();
  // Requests a 3.3 core context, which provides the vertex arrays and the GL_R8/GL_RG8 textures
  // used here.
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  setFormat(format);
  setAutoFillBackground(false);
}

VideoGLView::~VideoGLView() {
  // Detaching first stops any further wake-ups before the GL objects are freed.
  sink_->detach();
  releaseGL();
}

void VideoGLView::releaseGL() {
  // Without a context, initializeGL never ran and there is nothing to free.
  if (!context()) return;
  makeCurrent();
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vertex_buffer_) glDeleteBuffers(1, &vertex_buffer_);
  // All textures and all pixel buffers are generated together, so the first name stands for the
  // set.
  if (textures_[0]) glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
  if (pixel_buffers_[0]) glDeleteBuffers(static_cast<GLsizei>(pixel_buffers_.size()), pixel_buffers_.data());
  // Zeroed so a later initializeGL starts from nothing.
  vao_ = vertex_buffer_ = 0;
  textures_ = {};
  pixel_buffers_ = {};
  program_.reset();
  doneCurrent();
}

void VideoGLView::pictureArrived() { update(); }

void VideoGLView::failSetUp(const QString& what, const QString& log) {
  DLOG_ERROR("video view: ", what.toStdString(), ": ", log.toStdString());
  // With no program, paintGL draws the status text instead of video.
  program_.reset();
  status_text_ = QString::fromStdString(CameraLocalizedString("play_msg_not_play"));
}

bool VideoGLView::buildProgram() {
  if (shaders_.vertex.isEmpty() || shaders_.fragment.isEmpty()) {
    failSetUp(QStringLiteral("shader files missing"), QStringLiteral("Shader3.vs / Shader3.frag"));
    return false;
  }
  program_ = std::make_unique<QOpenGLShaderProgram>();
  if (!program_->addShaderFromSourceCode(QOpenGLShader::Vertex, shaders_.vertex)) {
    failSetUp(QStringLiteral("Shader compile log"), program_->log());
    return false;
  }
  if (!program_->addShaderFromSourceCode(QOpenGLShader::Fragment, shaders_.fragment)) {
    failSetUp(QStringLiteral("Shader compile log"), program_->log());
    return false;
  }
  // These locations must be bound before linking to match attributes 0 and 1 set up in
  // initializeGL.
  program_->bindAttributeLocation("vertexIn", 0);
  program_->bindAttributeLocation("textureIn", 1);
  if (!program_->link()) {
    failSetUp(QStringLiteral("Shader program failed to link"), program_->log());
    return false;
  }
  program_->bind();
  // Samplers 0 to 2 match the units paintGL binds textures_[unit] to.
  program_->setUniformValue("tex_y", 0);
  program_->setUniformValue("tex_u", 1);
  program_->setUniformValue("tex_v", 2);
  bi_planar_uniform_ = program_->uniformLocation("biPlanar");
  program_->release();
  return true;
}

void VideoGLView::initializeGL() {
  initializeOpenGLFunctions();
  // A context lost and made again (the widget moved to another window)
  // starts from nothing.
  texture_width_ = texture_height_ = 0;
  has_picture_ = false;
  DLOG_INFO("Render: ", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
            "; Version:", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  // On failure no vertex array or textures are made; paintGL stops at the missing program.
  if (!buildProgram()) return;

  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vertex_buffer_);
  glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
  // Four corners in strip order as x, y, u, v. The top edge gets v = 0, so the picture's first row
  // is drawn at the top.
  const GLfloat whole[] = {-1, -1, 0, 1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 1, 1, 0};
  // Dynamic because paintGL rewrites the positions on every frame.
  glBufferData(GL_ARRAY_BUFFER, sizeof whole, whole, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  // Stride 16 bytes; the texture coordinates start 8 bytes in.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), offset(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), offset(2 * sizeof(GLfloat)));
  glBindVertexArray(0);

  glGenTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
  for (unsigned texture : textures_) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  // The buffers get no storage here; rebuild allocates it to the picture's size.
  glGenBuffers(static_cast<GLsizei>(pixel_buffers_.size()), pixel_buffers_.data());
}

void VideoGLView::resizeGL(int w, int h) {
  // Sizes in device pixels; only their ratio enters the draw.
  view_width_ = w > 0 ? w : kViewSizeWhenZero;
  view_height_ = h > 0 ? h : kViewSizeWhenZero;
}

void VideoGLView::rebuild(int width, int height, PictureLayout layout) {
  const I420Layout p = i420Layout(width, height);
  glBindTexture(GL_TEXTURE_2D, textures_[0]);
  // For 640 x 360, luma is 640 x 360 and each chroma plane 320 x 180. NV12 uses one two-channel
  // chroma texture and leaves textures_[2] untouched.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, textures_[1]);
  if (layout == PictureLayout::kNV12) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, p.chroma_width, p.chroma_height, 0, GL_RG, GL_UNSIGNED_BYTE,
                 nullptr);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, p.chroma_width, p.chroma_height, 0, GL_RED, GL_UNSIGNED_BYTE,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, textures_[2]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, p.chroma_width, p.chroma_height, 0, GL_RED, GL_UNSIGNED_BYTE,
                 nullptr);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  const auto bytes = static_cast<GLsizeiptr>(pictureBytes(width, height));
  for (unsigned buffer : pixel_buffers_) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    // Each pixel buffer is sized to a whole picture.
    glBufferData(GL_PIXEL_UNPACK_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
  }
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  texture_width_ = width;
  texture_height_ = height;
  texture_layout_ = layout;
  ++rebuilds_;
}

bool VideoGLView::upload(const VideoPictureSink::Picture& picture) {
  const int w = picture.width;
  const int h = picture.height;
  // Any mismatch in width, height or layout reallocates every texture and buffer first.
  if (w != texture_width_ || h != texture_height_ || picture.layout != texture_layout_)
    rebuild(w, h, picture.layout);
  // The sink checked the data against this size; the copy is bounded by it.
  const std::uint64_t bytes = pictureBytes(w, h);
  const I420Layout p = i420Layout(w, h);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pixel_buffers_[next_pixel_buffer_]);
  // Rotating the buffers lets the next write avoid a buffer the GPU may still be reading.
  next_pixel_buffer_ = (next_pixel_buffer_ + 1) % pixel_buffers_.size();
  void* mapped = glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes),
                                  GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
  // On failure the caller keeps its previous has_picture_, so the last uploaded picture is drawn
  // again.
  if (!mapped) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    DLOG_WARNING("video view: a pixel buffer could not be mapped; picture dropped");
    return false;
  }
  std::memcpy(mapped, picture.data->data(), bytes);
  glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
  // Chroma rows of odd width, such as 161 bytes for a 322-wide picture, are not 4-byte aligned.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glBindTexture(GL_TEXTURE_2D, textures_[0]);
  // With an unpack buffer bound, offset(0) is a position in that buffer, not a client pointer.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RED, GL_UNSIGNED_BYTE, offset(0));
  glBindTexture(GL_TEXTURE_2D, textures_[1]);
  if (picture.layout == PictureLayout::kNV12) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.chroma_width, p.chroma_height, GL_RG, GL_UNSIGNED_BYTE,
                    offset(p.luma));
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.chroma_width, p.chroma_height, GL_RED, GL_UNSIGNED_BYTE,
                    offset(p.luma));
    glBindTexture(GL_TEXTURE_2D, textures_[2]);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.chroma_width, p.chroma_height, GL_RED, GL_UNSIGNED_BYTE,
                    offset(p.luma + p.chroma));
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  ++uploads_;
  return true;
}

void VideoGLView::paintGL() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!program_) {
    if (!status_text_.isEmpty()) {
      QPainter painter(this);
      painter.setPen(Qt::white);
      painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, status_text_);
    }
    return;
  }
  if (std::optional<VideoPictureSink::Picture> picture = sink_->take())
    has_picture_ = upload(*picture) || has_picture_;
  if (!has_picture_ || texture_width_ <= 0 || texture_height_ <= 0) return;

  // Aspect kept: the picture fills the view along one side, bars on the other.
  const float scale = std::min(static_cast<float>(view_width_) / static_cast<float>(texture_width_),
                               static_cast<float>(view_height_) / static_cast<float>(texture_height_));
  const float sx = static_cast<float>(texture_width_) * scale / static_cast<float>(view_width_);
  const float sy = static_cast<float>(texture_height_) * scale / static_cast<float>(view_height_);
  const GLfloat vertices[] = {-sx, -sy, 0, 1, sx, -sy, 1, 1, -sx, sy, 0, 0, sx, sy, 1, 0};

  program_->bind();
  // 1 for NV12, so the shader reads the interleaved chroma texture.
  program_->setUniformValue(bi_planar_uniform_, texture_layout_ == PictureLayout::kNV12 ? 1 : 0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof vertices, vertices);
  for (unsigned unit = 0; unit < textures_.size(); ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, textures_[unit]);
  }
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  // Leaves unit 0 active, as the upload code assumes.
  glActiveTexture(GL_TEXTURE0);
  program_->release();
}

}  // namespace norvale::ui
