/*
 * Paints an engine's latest frame into a centred, aspect-kept area, converts positions between
 * widget and picture pixels, and draws a mask overlay and a rubber band on top. setEngine connects
 * frameAvailable to refreshPicture, which pulls LastFrame and schedules a repaint; paintEvent
 * pulls LastFrame again. For a TAdvancedVideoGrabber it also passes the area's device-pixel size
 * through displayRequest_, so the grabber can compose a picture already at that size. That request
 * is cleared on hide, on an engine change and in the destructor. The overlay is prepared once in
 * setOverlay, not at each paint.
 */
#include "ui/preview/PreviewView.h"

#include <QMouseEvent>
#include <QPainter>

#include "camera/runtime/CameraEngine.h"
#include "camera/runtime/TAdvancedVideoGrabber.h"

namespace qv {

PreviewView::PreviewView(QWidget* parent) : QWidget(parent) {
  // paintEvent fills the whole rectangle black before anything else, so Qt can skip erasing the
  // background.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  setMinimumSize(160, 120);
  setCursor(Qt::CrossCursor);
}

PreviewView::~PreviewView() {
  // Whoever owns the engine may delete it in reaction to this view's destruction; its signals
  // must not reach the half-destroyed view.
  disconnect(frameConnection_);
  disconnect(destroyedConnection_);
  displayRequest_.clear();
}

void PreviewView::setEngine(CameraEngine* engine) {
  // Calling again with the current engine keeps the existing connections instead of connecting
  // twice.
  if (engine == engine_) return;
  disconnect(frameConnection_);
  disconnect(destroyedConnection_);
  engine_ = engine;
  picture_ = QImage();
  displayRequest_.clear();  // the next paint asks the new engine
  if (engine) {
    frameConnection_ =
        connect(engine, &CameraEngine::frameAvailable, this, &PreviewView::refreshPicture);
    // An engine going away leaves the last picture behind, not a dangling one.
    destroyedConnection_ = connect(engine, &QObject::destroyed, this, [this] {
      picture_ = QImage();
      update();
    });
  }
  // Shows the new engine's last frame, or black for null, right away instead of waiting for the
  // next frameAvailable.
  refreshPicture();
}

CameraEngine* PreviewView::engine() const { return engine_.data(); }

void PreviewView::refreshPicture() {
  // engine_ is a QPointer, so an engine that has been deleted reads as null here and the view
  // turns black.
  setPicture(engine_ ? engine_->LastFrame() : QImage());
  update();
}

void PreviewView::setPicture(const QImage& picture) { picture_ = picture; }

QSize PreviewView::pictureSize() const { return picture_.isNull() ? QSize() : picture_.size(); }

QRect PreviewView::pictureRectFor(QSize picture) const {
  if (picture.isEmpty() || width() <= 0 || height() <= 0) return {};
  // Example: a 640x480 picture in a 400x400 widget scales to 400x300 and sits at (0,50), leaving
  // black bars above and below.
  const QSize fitted = picture.scaled(size(), Qt::KeepAspectRatio);
  // Extreme ratios can round one side to zero, e.g. 1000x1 in 100x100 gives 100x0, which is
  // treated as no picture.
  if (fitted.isEmpty()) return {};
  return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QRect PreviewView::pictureRect() const { return pictureRectFor(pictureSize()); }

std::optional<QPoint> PreviewView::toPicture(QPoint widgetPos) const {
  const QSize picture = pictureSize();
  const QRect area = pictureRect();
  if (picture.isEmpty() || area.isEmpty()) return std::nullopt;
  // Pixel centres: widget pixel i of the area covers picture pixels [i, i+1) * scale.
  const double sx = double(picture.width()) / area.width();
  const double sy = double(picture.height()) / area.height();
  // Example: 640x480 shown as 400x300 at (0,50) gives sx 1.6; widget x 0 maps to int(0.5*1.6) = 0
  // and x 399 to int(399.5*1.6) = 639. Positions past the area clamp to the border pixel.
  const int x = int((widgetPos.x() - area.left() + 0.5) * sx);
  const int y = int((widgetPos.y() - area.top() + 0.5) * sy);
  return QPoint(qBound(0, x, picture.width() - 1), qBound(0, y, picture.height() - 1));
}

QRect PreviewView::toWidget(const QRect& pictureArea) const {
  const QSize picture = pictureSize();
  const QRect area = pictureRect();
  if (picture.isEmpty() || area.isEmpty()) return {};
  const double sx = double(area.width()) / picture.width();
  const double sy = double(area.height()) / picture.height();
  const QRectF r(area.left() + pictureArea.x() * sx, area.top() + pictureArea.y() * sy,
                 pictureArea.width() * sx, pictureArea.height() * sy);
  // toAlignedRect rounds outwards, so the outline covers every widget pixel the picture rectangle
  // touches.
  return r.toAlignedRect();
}

void PreviewView::setOverlay(const QImage& overlay) {
  overlay_ = overlay;
  if (overlay.isNull()) {
    overlayPrepared_ = QImage();
  } else {
    // Black is the transparent colour; every other pixel carries the overlay's alpha.
    QImage prepared = overlay.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < prepared.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(prepared.scanLine(y));
      for (int x = 0; x < prepared.width(); ++x) {
        const QRgb c = line[x];
        // Only RGB is compared, so black is transparent whatever its alpha. Every other pixel
        // loses its own alpha and takes overlayAlpha_.
        line[x] = (qRgb(qRed(c), qGreen(c), qBlue(c)) == qRgb(0, 0, 0))
                      ? qRgba(0, 0, 0, 0)
                      : qRgba(qRed(c), qGreen(c), qBlue(c), overlayAlpha_);
      }
    }
    overlayPrepared_ = prepared;
  }
  update();
}

QImage PreviewView::overlay() const { return overlay_; }

void PreviewView::setOverlayAlpha(int alpha) {
  alpha = qBound(0, alpha, 255);
  if (alpha == overlayAlpha_) return;
  overlayAlpha_ = alpha;
  // The alpha is baked into overlayPrepared_, so the copy is rebuilt from the kept original.
  setOverlay(overlay_);
}

int PreviewView::overlayAlpha() const { return overlayAlpha_; }

void PreviewView::setRubberBand(const QRect& pictureArea, const QColor& colour, int penWidth) {
  rubberBand_ = pictureArea;
  rubberColour_ = colour;
  rubberPen_ = penWidth;
  update();
}

void PreviewView::hideRubberBand() {
  rubberBand_ = QRect();
  rubberPen_ = 0;
  update();
}

// hideRubberBand zeroes the pen and nulls the rectangle, and either one alone hides the band.
bool PreviewView::rubberBandVisible() const { return rubberPen_ > 0 && !rubberBand_.isNull(); }

QRect PreviewView::rubberBand() const { return rubberBandVisible() ? rubberBand_ : QRect(); }

void PreviewView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  // The picture is taken again at each paint, so a grab or an expose shows the latest frame.
  if (engine_) setPicture(engine_->LastFrame());
  const QRect area = pictureRect();
  if (picture_.isNull() || area.isEmpty()) return;

  const qreal dpr = devicePixelRatioF();
  // Example: a 400x300 area at a ratio of 1.5 asks for 600x450 device pixels.
  const QSize pixels = (QSizeF(area.size()) * dpr).toSize();
  QImage shown;
  if (auto* advanced = qobject_cast<TAdvancedVideoGrabber*>(engine_.data())) {
    // Scaled on the engine's frame thread from the next frame on.
    displayRequest_.set(isVisible() ? &advanced->videoGrabber() : nullptr, pixels);
    // A null result, when nothing is composed yet, falls back to the raw frame below.
    shown = advanced->videoGrabber().composeDisplay(pixels);
  }
  if (shown.isNull()) shown = picture_;
  if (shown.size() == pixels) {
    // At the exact device size, setting the ratio makes the image fill the logical area 1:1 with
    // no resampling.
    shown.setDevicePixelRatio(dpr);
    p.drawImage(area.topLeft(), shown);  // already the area's size: a plain copy
  } else {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(area, shown);
  }

  if (!overlayPrepared_.isNull()) {
    // Nearest pixel: one mask cell stays one crisp block over its share of the picture.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(area, overlayPrepared_);
  }
  if (rubberBandVisible()) {
    // The pen width is given in picture pixels and scales with the picture: a pen of 2 at scale
    // 0.625 draws 1.25 wide, never under 1.
    const double scale = double(area.width()) / picture_.width();
    QPen pen(rubberColour_);
    pen.setWidthF(qMax(1.0, rubberPen_ * scale));
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Clipping keeps the outline off the black bars when the band touches the picture's edge.
    p.setClipRect(area);
    // normalized() gives a positive size to bands dragged up or to the left.
    p.drawRect(toWidget(rubberBand_.normalized()));
  }
}

void PreviewView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  displayRequest_.clear();
}

void PreviewView::mousePressEvent(QMouseEvent* event) {
  // The event is accepted in every case, so it does not propagate to the parent. Because toPicture
  // clamps, nothing is emitted only when there is no picture.
  event->accept();
  if (const auto pos = toPicture(event->position().toPoint()))
    emit pointerPressed(*pos, event->button());
}

void PreviewView::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  // Moves report every held button, while press and release report the single button that changed.
  if (const auto pos = toPicture(event->position().toPoint()))
    emit pointerMoved(*pos, event->buttons());
}

void PreviewView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (const auto pos = toPicture(event->position().toPoint()))
    emit pointerReleased(*pos, event->button());
}

}  // namespace qv
