/*
 * Shows a centred illustration and a localized one-line message on a white background. Children
 * are created in initUI and placed on each resize.
 */
#include "ui/kr_no_data_view.h"

#include <QLabel>
#include <QPainter>

#include "foundation/localization.h"
#include "ui/base_image_view.h"
#include "ui/bundle.h"
#include "ui/color.h"
#include "ui/system_font.h"

namespace norvale::ui {

KRNoDataView::KRNoDataView(QWidget* parent) : QWidget(parent) { initUI(); }

void KRNoDataView::initUI() {
  image_ = new BaseImageView(this);
  image_->setImage(bundlePicture(QStringLiteral("device_empty_")));

  text_ = new QLabel(this);
  text_->setAlignment(Qt::AlignCenter);
  text_->setFont(systemFont(12));
  QPalette palette = text_->palette();
  palette.setColor(QPalette::WindowText, colorWithRGB(0x263238));
  text_->setPalette(palette);
  text_->setText(QString::fromStdString(CameraLocalizedString("home_no_device_info")));
}

void KRNoDataView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // For a width of 320 the image sits at x 120, and the text line starts at y 120 + 80 + 32 = 232.
  image_->setGeometry((width() - kImageSide) / 2, kImageTop, kImageSide, kImageSide);
  text_->setGeometry(0, kImageTop + kImageSide + kTextGap, width(), kTextHeight);
}

void KRNoDataView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
}

}  // namespace norvale::ui
