#include "engine/JpegDecoder.h"

#include <turbojpeg.h>

namespace qv {

JpegDecoder::JpegDecoder() : handle_(tjInitDecompress()) {}

JpegDecoder::~JpegDecoder() {
  if (handle_) tjDestroy(handle_);
}

// After a failed picture TurboJPEG's handle may keep the broken state (a damaged Huffman table
// makes every later header "bogus"): one bad picture from a camera would refuse all that follow.
void JpegDecoder::renewHandle() {
  if (handle_) tjDestroy(handle_);
  handle_ = tjInitDecompress();
}

QImage JpegDecoder::decode(const QByteArray& data) {
  error_.clear();
  if (!handle_) {
    error_ = QStringLiteral("JPEG decoder unavailable");
    return {};
  }
  if (data.size() < 4 || uchar(data[0]) != 0xFF || uchar(data[1]) != 0xD8) {
    error_ = QStringLiteral("not a JPEG picture");
    return {};
  }
  // A picture cut short has no end-of-image marker. Cameras (and a length-less multipart part)
  // may leave bytes after it; those are not part of the picture.
  const qsizetype end = data.lastIndexOf("\xFF\xD9");
  if (end < 2) {
    error_ = QStringLiteral("truncated JPEG picture");
    return {};
  }
  const unsigned long size = static_cast<unsigned long>(end + 2);
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  auto* src = reinterpret_cast<const unsigned char*>(data.constData());
  if (tjDecompressHeader3(handle_, src, size, &width, &height,
                          &subsampling, &colorspace) != 0) {
    error_ = QString::fromLatin1(tjGetErrorStr2(handle_));
    renewHandle();
    return {};
  }
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) {
    error_ = QStringLiteral("JPEG picture size out of range");
    return {};
  }
  QImage* frame = pool_.acquire(width, height, QImage::Format_RGB32);
  if (!frame) {
    error_ = QStringLiteral("out of memory");
    return {};
  }
  // Format_RGB32 holds the word 0xffRRGGBB in host order: bytes B,G,R,A on little-endian.
  // TurboJPEG writes 0xff into the alpha byte when it decompresses, as Qt requires.
  const int pixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRA : TJPF_ARGB;
  const int rc = tjDecompress2(handle_, src, size, frame->bits(), width,
                               int(frame->bytesPerLine()), height, pixelFormat, TJFLAG_FASTDCT);
  if (rc != 0 && tjGetErrorCode(handle_) == TJERR_FATAL) {
    error_ = QString::fromLatin1(tjGetErrorStr2(handle_));
    renewHandle();
    return {};
  }
  return *frame;
}

}  // namespace qv
