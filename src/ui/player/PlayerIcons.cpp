/*
 * Paints the media player's control icons with QPainter at run time instead of loading image
 * files. Each icon is a 32-pixel square made of filled rectangles, triangles and ellipses on a
 * transparent background. It is painted twice: in a blue ink for the normal mode and in grey for
 * the disabled mode.
 */
#include "ui/player/PlayerIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qv {

namespace {

// Edge of the square pixmap every icon is drawn on; coordinates below assume it.
constexpr int kSize = 32;

// The triangle always spans y 7 to 25 with its tip at the vertical centre 16. For example,
// triangle(9, 25, true) has its base at x 9 and its tip at x 25.
QPainterPath triangle(double left, double right, bool pointsRight) {
  QPainterPath path;
  const double tip = pointsRight ? right : left;
  const double base = pointsRight ? left : right;
  path.moveTo(base, 7);
  path.lineTo(tip, 16);
  path.lineTo(base, 25);
  path.closeSubpath();
  return path;
}

// A single solid brush with no pen, so every shape is a filled silhouette in `ink`.
QPixmap draw(PlayerIcon which, const QColor& ink) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  switch (which) {
    case PlayerIcon::Stop:
      p.drawRect(QRectF(8, 8, 16, 16));
      break;
    case PlayerIcon::Play:
      p.drawPath(triangle(9, 25, true));
      break;
    case PlayerIcon::Pause:
      // Two bars 5 pixels wide with a 4-pixel gap, spanning the same height as the triangles.
      p.drawRect(QRectF(9, 7, 5, 18));
      p.drawRect(QRectF(18, 7, 5, 18));
      break;
    case PlayerIcon::Previous:
      // A bar at x 6 to 9 whose right edge meets the left-pointing triangle's tip at x 9.
      p.drawRect(QRectF(6, 7, 3, 18));
      p.drawPath(triangle(9, 25, false));
      break;
    case PlayerIcon::Next:
      p.drawPath(triangle(7, 23, true));
      p.drawRect(QRectF(23, 7, 3, 18));
      break;
    case PlayerIcon::StepBack:
      p.drawPath(triangle(4, 16, false));
      p.drawPath(triangle(16, 28, false));
      break;
    case PlayerIcon::StepForward:
      p.drawPath(triangle(4, 16, true));
      p.drawPath(triangle(16, 28, true));
      break;
    case PlayerIcon::Configure: {
      p.drawEllipse(QPointF(16, 16), 10, 10);
      p.setBrush(Qt::transparent);
      // Clear composition erases whatever the next shape covers, which punches a radius-4 hole
      // into the disc and leaves a ring.
      p.setCompositionMode(QPainter::CompositionMode_Clear);
      p.setBrush(Qt::black);
      p.drawEllipse(QPointF(16, 16), 4, 4);
      break;
    }
    case PlayerIcon::Folder: {
      QPainterPath path;
      path.moveTo(4, 9);
      path.lineTo(13, 9);
      path.lineTo(16, 12);
      path.lineTo(28, 12);
      path.lineTo(28, 25);
      path.lineTo(4, 25);
      path.closeSubpath();
      p.drawPath(path);
      break;
    }
  }
  return pixmap;
}

}  // namespace

// Only the Normal and Disabled modes get their own pixmap; the grey form is what a disabled button
// shows.
QIcon playerIcon(PlayerIcon which) {
  QIcon icon;
  icon.addPixmap(draw(which, QColor(40, 80, 160)), QIcon::Normal);
  icon.addPixmap(draw(which, QColor(160, 160, 160)), QIcon::Disabled);
  return icon;
}

}  // namespace qv
