#include "web/LiveJpeg.h"

#include "web/WebCameras.h"
#include "web/WebState.h"

#include <QPainter>

namespace qv {

LiveJpeg::LiveJpeg(WebState& state, WebCameras& cameras, QByteArray placeholder,
                   std::function<qint64()> nowMs)
    : m_state(state), m_cameras(cameras), m_placeholder(std::move(placeholder)),
      m_nowMs(std::move(nowMs)) {}

void drawStatusMarks(QImage& image, bool recording, bool monitoring) {
  if (image.width() <= 0 || (!recording && !monitoring)) return;
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  if (recording) {
    p.setPen(Qt::red);
    p.setBrush(Qt::red);
    p.drawEllipse(QRectF(10, 10, 40, 40));
  }
  if (monitoring) {
    const int h = image.height();
    const QRectF box(10, h - 50, 40, 40);
    const QColor dark(0, 128, 0);
    p.setPen(dark);
    p.setBrush(dark);
    p.drawEllipse(box);
    const QColor light(124, 206, 61);
    p.setPen(light);
    p.setBrush(light);
    // From the ray towards the box's bottom-right corner (-45 degrees) counter-clockwise to
    // the ray straight up (90 degrees).
    p.drawPie(box, -45 * 16, 135 * 16);
  }
}

QByteArray LiveJpeg::jpeg(int camera) const {
  const auto it = m_jpegs.find(camera);
  return it == m_jpegs.end() ? m_placeholder : it->second;
}

void LiveJpeg::tick() {
  if (m_busy) return;
  m_busy = true;
  const int count = m_cameras.count();
  // Pictures of cameras that left the list go with them.
  m_jpegs.erase(m_jpegs.lower_bound(count), m_jpegs.end());
  for (const int index : m_state.watchedCameras()) {
    if (index < 0 || index >= count) continue;
    QImage frame = m_cameras.lastFrame(index);
    if (frame.isNull() || frame.width() <= 0) continue;
    drawStatusMarks(frame, m_cameras.recording(index), m_cameras.monitoring(index));
    QByteArray encoded = m_encoder.encode(frame, kQuality);
    // A failed encoding keeps the previous picture.
    if (!encoded.isEmpty()) {
      m_jpegs[index] = std::move(encoded);
      ++m_encoded;
    }
  }
  m_state.stopIdleWatchers(m_nowMs(), kIdleAfter_ms + 999);
  m_busy = false;
}

}  // namespace qv
