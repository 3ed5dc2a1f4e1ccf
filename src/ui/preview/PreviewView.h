#pragma once
// A live preview inside a dialog: paints an engine's display picture and reports the pointer in
// picture pixels, so editors drawn over the picture (masks) need not know the widget's size.
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <optional>

#include "engine/TVideoGrabber.h"

namespace qv {

class CameraEngine;

// Shows an engine's display picture, aspect kept and centred (black bars), black without a
// picture; maps the pointer into picture pixels. Repaints follow the engine's frameAvailable.
class PreviewView : public QWidget {
  Q_OBJECT
public:
  explicit PreviewView(QWidget* parent = nullptr);
  ~PreviewView() override;

  void setEngine(CameraEngine* engine);  // not owned; nullptr shows black
  CameraEngine* engine() const;
  QSize pictureSize() const;  // of the last picture painted; empty without one
  QRect pictureRect() const;  // where that picture sits in the widget
  // Widget position -> picture pixel, clamped into the picture; nullopt without a picture.
  std::optional<QPoint> toPicture(QPoint widgetPos) const;
  // Picture rectangle -> widget rectangle (for outlines drawn over the picture).
  QRect toWidget(const QRect& pictureArea) const;
  // Drawn over the picture, stretched to it (mask overlays); a null image draws nothing.
  // Black pixels of the overlay are transparent; `alpha` (0..255) is applied to the rest.
  void setOverlay(const QImage& overlay);
  QImage overlay() const;
  void setOverlayAlpha(int alpha);
  int overlayAlpha() const;
  // An outline in picture pixels drawn over everything (the mask editor's rubber band);
  // an empty pen width or a null rectangle hides it.
  void setRubberBand(const QRect& pictureArea, const QColor& colour, int penWidth);
  void hideRubberBand();
  bool rubberBandVisible() const;
  QRect rubberBand() const;

  // Takes the engine's current picture (normally driven by frameAvailable).
  void refreshPicture();

signals:
  void pointerPressed(QPoint picturePos, Qt::MouseButton button);
  void pointerMoved(QPoint picturePos, Qt::MouseButtons buttons);
  void pointerReleased(QPoint picturePos, Qt::MouseButton button);

protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void setPicture(const QImage& picture);
  QRect pictureRectFor(QSize picture) const;

  QPointer<CameraEngine> engine_;
  QMetaObject::Connection frameConnection_;
  QMetaObject::Connection destroyedConnection_;
  QImage picture_;
  QImage overlay_;
  QImage overlayPrepared_;  // overlay_ with black made transparent and the alpha applied
  int overlayAlpha_ = 255;
  QRect rubberBand_;
  QColor rubberColour_;
  int rubberPen_ = 0;
  // The picture area's size in device pixels, asked of the engine while shown.
  DisplaySizeRequest displayRequest_;
};

}  // namespace qv
