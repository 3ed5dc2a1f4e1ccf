#pragma once
// JPEG pictures from cameras to engine frames (QImage::Format_RGB32) through TurboJPEG.
// Pictures come from the network: sizes are bounded and a truncated picture is refused rather
// than shown half grey (it would look like motion).
#include "engine/FrameSource.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace qv {

class JpegDecoder {
public:
  static constexpr int kMaxDimension = 8192;

  JpegDecoder();
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // Decodes `data`; a null image on failure, with the reason in lastError(). The pictures come
  // from a small pool: one returned earlier never changes, but while it is held the next one
  // needs another buffer.
  QImage decode(const QByteArray& data);
  QString lastError() const { return error_; }

private:
  void renewHandle();

  void* handle_ = nullptr;  // tjhandle
  FramePool pool_;
  QString error_;
};

}  // namespace qv
