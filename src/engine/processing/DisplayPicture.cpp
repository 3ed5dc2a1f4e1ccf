#include "engine/processing/OverlayPicture.h"
#include "engine/processing/OverlayText.h"
#include "engine/processing/Overlays.h"

#include <QPainter>
#include <algorithm>
#include <optional>
#include <utility>

namespace qv {

namespace {

// Far beyond any screen; keeps a bogus view size from asking for gigabytes.
constexpr int kMaxTargetSide = 16384;
constexpr qint64 kMaxZoom = 1000000;

struct PreparedKey {
  qint64 cacheKey = 0;
  bool alphaBlend = true;
  int alpha = 0;
  bool blackTransparent = true;
  bool operator==(const PreparedKey&) const = default;
};

// The prepared picture of every image slot on this thread (usually the GUI thread).
struct DisplayCache {
  std::array<std::optional<std::pair<PreparedKey, QImage>>, 5> pictures;
};

const QImage& preparedPicture(DisplayCache& cache, std::size_t slot, const ImageOverlay& o) {
  const PreparedKey key{o.image.cacheKey(), o.alphaBlend, o.alpha, o.blackTransparent};
  auto& entry = cache.pictures[slot];
  if (!entry || entry->first != key) entry.emplace(key, prepareOverlayPicture(o));
  return entry->second;
}

QRect zoomCrop(const QSize& size, int zoomCoeff) {
  const qint64 zoom = std::clamp<qint64>(zoomCoeff, 1000, kMaxZoom);
  const int w = int(std::max<qint64>(1, size.width() * 1000 / zoom));
  const int h = int(std::max<qint64>(1, size.height() * 1000 / zoom));
  return QRect((size.width() - w) / 2, (size.height() - h) / 2, w, h);
}

}  // namespace

bool hasDisplayOverlays(const OverlaySet& overlays) {
  for (const ImageOverlay& o : overlays.images)
    if (o.visible && o.targetDisplay == -2 && !o.image.isNull()) return true;
  if (!canRenderOverlayText()) return false;
  for (const TextOverlay& t : overlays.texts)
    if (t.visible && t.targetDisplay == -2 && !t.text.isEmpty()) return true;
  return false;
}

QImage composeDisplayPicture(const QImage& published, const OverlaySet& overlays, const QSize& target,
                             int zoomCoeff, const QColor& background, const QDateTime& now,
                             const QImage& prescaled) {
  if (target.isEmpty()) return {};
  const QSize size(std::min(target.width(), kMaxTargetSide), std::min(target.height(), kMaxTargetSide));
  if (published.isNull()) {
    QImage empty(size, QImage::Format_RGB32);
    empty.fill(background);
    return empty;
  }

  const QRect crop = zoomCrop(published.size(), zoomCoeff);
  const bool whole = crop.size() == published.size();
  QImage picture;
  if (whole && prescaled.size() == size && prescaled.format() == QImage::Format_RGB32) {
    // Scaled once on the frame thread for every view of this size; shared until drawn on.
    if (!hasDisplayOverlays(overlays)) return prescaled;
    picture = prescaled;
  } else {
    const QImage part = whole ? published : published.copy(crop);
    picture = (part.size() == size ? part : part.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
                  .convertToFormat(QImage::Format_RGB32);
  }
  if (picture.isNull()) return picture;

  // Overlays follow the view's scale of the whole video, not the zoom: icons and texts keep their
  // size while zooming; the stretched masks follow the picture's content.
  const double sx = double(size.width()) / published.width();
  const double sy = double(size.height()) / published.height();
  thread_local DisplayCache cache;

  QPainter painter(&picture);
  for (int pass = 0; pass < 2; ++pass) {  // stretched pictures first, the icons over them
    for (std::size_t i = 0; i < overlays.images.size(); ++i) {
      const ImageOverlay& o = overlays.images[i];
      if (!o.visible || o.targetDisplay != -2 || o.image.isNull() || o.stretch != (pass == 0)) continue;
      const QImage& prepared = preparedPicture(cache, i, o);
      if (prepared.isNull()) continue;
      if (o.stretch) {
        const double px = double(prepared.width()) / published.width();
        const double py = double(prepared.height()) / published.height();
        const QRectF source(crop.x() * px, crop.y() * py, crop.width() * px, crop.height() * py);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);  // mask cells stay crisp
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), prepared, source);
      } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(overlayPictureRect(o, size, sx, sy), prepared);
      }
    }
  }

  if (canRenderOverlayText()) {
    for (const TextOverlay& t : overlays.texts) {
      if (!t.visible || t.targetDisplay != -2 || t.text.isEmpty()) continue;
      const QFont font = overlayFont(t, sy);
      const PlacedText placed = placeOverlayText(t, expandTimePlaceholders(t.text, now), font, size, sy);
      paintOverlayText(painter, t, font, placed);
    }
  }
  painter.end();
  return picture;
}

}  // namespace qv
