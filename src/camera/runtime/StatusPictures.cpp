#include "camera/runtime/StatusPictures.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include "platform/AppPaths.h"

namespace qv {

namespace {
constexpr int kSide = 64;

QString fileName(StatusPicture which) {
  switch (which) {
    case StatusPicture::Radar: return QStringLiteral("radar.png");
    case StatusPicture::Timer: return QStringLiteral("timer.png");
    case StatusPicture::Rec: break;
  }
  return QStringLiteral("rec.png");
}

// Black is the transparent colour of these slots, so the symbols are drawn on black.
QImage drawn(StatusPicture which) {
  QImage img(kSide, kSide, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  switch (which) {
    case StatusPicture::Radar:
      p.setPen(QPen(QColor(40, 220, 40), 4));
      for (int r = 10; r <= 28; r += 9) p.drawEllipse(QPoint(32, 32), r, r);
      p.drawLine(32, 32, 56, 14);
      break;
    case StatusPicture::Timer:
      p.setPen(QPen(QColor(250, 200, 30), 5));
      p.drawEllipse(QPoint(32, 32), 26, 26);
      p.drawLine(32, 32, 32, 14);
      p.drawLine(32, 32, 46, 38);
      break;
    case StatusPicture::Rec:
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(230, 20, 20));
      p.drawEllipse(QPoint(32, 32), 24, 24);
      break;
  }
  return img;
}
}  // namespace

QImage loadStatusPicture(const QString& programFolder, StatusPicture which) {
  // Beside the program, or in the installed layout's share folder.
  const QString path = findDataFile(fileName(which), dataFileFolders(programFolder));
  if (!path.isEmpty()) {
    QImageReader reader(path);
    // Pictures beside the program are small; anything huge is not one of ours.
    if (reader.size().isValid() && reader.size().width() <= 4096 && reader.size().height() <= 4096) {
      QImage img = reader.read();
      if (!img.isNull()) return img;
    }
  }
  return drawn(which);
}

}  // namespace qv
