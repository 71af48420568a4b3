#pragma once
// The 64 x 20 state badge of a camera: a rounded rectangle in the state's
// colour with the state's text. Codes 1 online, 2 offline, 3 switched off,
// 4 upgrading, 5 no settings yet, 6 share revoked, 7 connecting; any other
// code leaves what is shown. Starts as code 5.
// Main thread only.
#include <QColor>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>

namespace norvale::ui {

// A state's badge colour and text key, for this view and the camera rows
// alike; none for codes outside 1 to 7.
struct CameraStatusBadge {
  std::uint32_t rgb;
  const char* key;
};
std::optional<CameraStatusBadge> cameraStatusBadge(std::uint64_t status);

class CameraStatusView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 20;

  explicit CameraStatusView(QWidget* parent = nullptr);

  void updateStatus(std::uint64_t status);

  std::uint64_t status() const { return status_; }
  const QString& text() const { return text_; }
  const QColor& colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::uint64_t status_ = 5;
  QString text_;
  QColor colour_;
};

}  // namespace norvale::ui
