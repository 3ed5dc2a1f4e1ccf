#include "engine/recording/SnapshotWriter.h"

#include <turbojpeg.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/recording/RecordingFile.h"
#include "engine/recording/SequentialFileNames.h"

namespace qv {

namespace {

struct TjHandleDeleter {
  void operator()(void* h) const { tjDestroy(h); }
};
struct TjBufferDeleter {
  void operator()(unsigned char* b) const { tjFree(b); }
};
constexpr int kMaxNameAttempts = 1000;

}  // namespace

void SnapshotWriter::setStoragePath(const QString& folder) {
  std::lock_guard lock(m_mutex);
  m_folder = folder;
}

void SnapshotWriter::setFilePrefix(const QString& prefix) {
  std::lock_guard lock(m_mutex);
  m_prefix = prefix;
}

void SnapshotWriter::setJpegQuality(int quality) {
  std::lock_guard lock(m_mutex);
  m_quality = qBound(1, quality, 100);
}

int SnapshotWriter::jpegQuality() const {
  std::lock_guard lock(m_mutex);
  return m_quality;
}

QString SnapshotWriter::error() const {
  std::lock_guard lock(m_mutex);
  return m_error;
}

QImage SnapshotWriter::latestFrame() const {
  std::lock_guard lock(m_mutex);
  return m_latest;
}

void SnapshotWriter::publishedFrame(const QImage& frame, qint64, const SourcePicture&) {
  std::lock_guard lock(m_mutex);
  m_latest = frame;  // shares the pixels; the engine's next frame is a new image
}

void SnapshotWriter::sourceInterrupted() {
  std::lock_guard lock(m_mutex);
  m_latest = QImage();
}

QByteArray SnapshotWriter::encodeJpeg(const QImage& input, int quality) {
  if (input.isNull()) return {};
  QImage frame = input;
  int pixelFormat = TJPF_BGR;
  if (frame.format() == QImage::Format_RGB32 || frame.format() == QImage::Format_ARGB32) {
    pixelFormat = TJPF_BGRX;  // bytes B,G,R,X on little-endian
  } else if (frame.format() != QImage::Format_BGR888) {
    frame = frame.convertToFormat(QImage::Format_BGR888);
  }
  std::unique_ptr<void, TjHandleDeleter> tj(tjInitCompress());
  if (!tj) return {};
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int r = tjCompress2(tj.get(), frame.constBits(), frame.width(), int(frame.bytesPerLine()),
                            frame.height(), pixelFormat, &out, &size, TJSAMP_420,
                            qBound(1, quality, 100), 0);
  std::unique_ptr<unsigned char, TjBufferDeleter> owned(out);
  if (r != 0 || !out) return {};
  return QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
}

QString SnapshotWriter::captureToFile() {
  QImage frame;
  QString folder, prefix;
  int quality;
  {
    std::lock_guard lock(m_mutex);
    frame = m_latest;
    folder = m_folder;
    prefix = m_prefix;
    quality = m_quality;
    m_error.clear();
  }
  auto failWith = [this](const QString& message) {
    std::lock_guard lock(m_mutex);
    m_error = message;
    return QString();
  };
  if (frame.isNull()) return failWith(QStringLiteral("No picture from the camera yet"));
  if (folder.isEmpty()) return failWith(QStringLiteral("No output folder is set"));
  if (!QDir().mkpath(folder))
    return failWith(QStringLiteral("Could not create the output folder ") + folder);
  const QByteArray jpeg = encodeJpeg(frame, quality);
  if (jpeg.isEmpty()) return failWith(QStringLiteral("Could not encode the picture"));

  std::unique_ptr<RecordingFile> file;
  QString path;
  int err = 0;
  for (int attempt = 0; attempt < kMaxNameAttempts && !file; ++attempt) {
    path = SequentialFileNames::instance().nextPath(folder, prefix, QStringLiteral(".jpg"));
    file = RecordingFile::createNew(path, &err);
    if (!file && err != EEXIST) break;
  }
  if (!file)
    return failWith(QStringLiteral("Could not create ") + path + QStringLiteral(": ") +
                    QString::fromLocal8Bit(strerror(err)));
  err = file->writeAt(0, jpeg.constData(), jpeg.size());
  file.reset();
  if (err) {
    QFile::remove(path);  // a cut JPEG would be mailed as a broken picture
    return failWith(QStringLiteral("Could not write ") + path + QStringLiteral(": ") +
                    QString::fromLocal8Bit(strerror(err)));
  }
  return path;
}

}  // namespace qv
