#pragma once
// JPEG snapshots of a camera's latest published frame (privacy mask and time stamp burnt in),
// named like the recordings: <folder>/<prefix><six digits>.jpg. The capture is synchronous, so
// a caller (the snapshot series, the SMS "SHOT" command) gets the written path back at once.
// publishedFrame() runs on the frame thread; everything else may be called from any thread.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <mutex>

#include "engine/MediaSinks.h"

namespace qv {

class SnapshotWriter : public PublishedFrameSink {
public:
  void setStoragePath(const QString& folder);
  void setFilePrefix(const QString& prefix);
  void setJpegQuality(int quality);  // JPEGQuality: recording_SnapshotQuality x 10, 1 to 100
  int jpegQuality() const;

  // Writes the latest frame; returns the file's full path, or an empty string (with error())
  // when there is no frame since the start or the last interruption, or the file could not be
  // written.
  QString captureToFile();
  QString error() const;

  QImage latestFrame() const;
  void publishedFrame(const QImage& frame, qint64 frameTime100ns,
                      const SourcePicture& source = {}) override;
  // Forgets the kept frame: a snapshot taken after a loss or a stop needs a newer picture.
  void sourceInterrupted() override;

  // The JPEG bytes of `frame` (any QImage format) through TurboJPEG; empty on failure.
  static QByteArray encodeJpeg(const QImage& frame, int quality);

private:
  mutable std::mutex m_mutex;
  QImage m_latest;
  QString m_folder;
  QString m_prefix;
  int m_quality = 100;
  QString m_error;
};

}  // namespace qv
