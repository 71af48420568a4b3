/*
 * Maps camera state codes to a badge colour and text key through a fixed table, and draws that
 * badge. The badge widget keeps its last known code, so an unknown code leaves it unchanged.
 */
#include "ui/camera_status_view.h"

#include <QPainter>
#include <array>

#include "foundation/localization.h"
#include "ui/color.h"
#include "ui/painting.h"
#include "ui/system_font.h"

namespace norvale::ui {
namespace {

constexpr std::array<CameraStatusBadge, 7> kBadges{{{0x68BF39, "home_online"},
                                                    {0x95A5AD, "home_offline"},
                                                    {0x61727A, "set_off"},
                                                    {0xFBB507, "set_upgrading"},
                                                    {0x95A5AD, "home_connecting"},
                                                    {0x95A5AD, "common_deleted"},
                                                    {0xFFB74D, "home_connecting"}}};

}  // namespace

std::optional<CameraStatusBadge> cameraStatusBadge(std::uint64_t status) {
  // Codes are 1-based: status 4 reads kBadges[3], while 0 and anything above 7 have no badge.
  if (status < 1 || status > kBadges.size()) return std::nullopt;
  return kBadges[status - 1];
}

CameraStatusView::CameraStatusView(QWidget* parent) : QWidget(parent) {
  resize(kWidth, kHeight);
  // Clicks pass through to the widget beneath the badge.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Fills the text and colour; status_ alone starts at 5 but both stay empty until this call.
  updateStatus(5);
}

void CameraStatusView::updateStatus(std::uint64_t status) {
  const auto badge = cameraStatusBadge(status);
  // Returns before touching any state, so status_, colour and text keep their last values.
  if (!badge) return;
  status_ = status;
  colour_ = colorWithRGB(badge->rgb);
  text_ = QString::fromStdString(CameraLocalizedString(badge->key));
  update();
}

void CameraStatusView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  fillRoundedRect(painter, QRectF(rect()), 2, colour_);
  painter.setPen(Qt::white);
  painter.setFont(systemFont(10, true));
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace norvale::ui
