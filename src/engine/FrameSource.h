#pragma once
// A source of decoded pictures (and sound) for one engine session. A source runs on the
// session's frame thread: run() opens the source, delivers everything it decodes through the
// callbacks on that same thread, and returns why it ended. abort() is the one call made from
// another thread; it makes run() return promptly, whatever it is waiting for.
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>

#include "engine/MediaSinks.h"

namespace qv {

enum class SourceEnd {
  Aborted,               // abort() was called
  ConnectFailed,         // no picture arrived before the connection time-out or an error
  Lost,                  // pictures arrived, then the stream ended, failed or stalled
  AuthenticationNeeded,  // the camera refused the credentials (or asked for some)
  NotMjpeg,              // an HTTP answer that is neither MJPEG nor a JPEG: hand it to FFmpeg
};

struct SourceCallbacks {
  // A decoded picture, QImage::Format_RGB32 (Format_BGR888 for the few with transparency of
  // their own). `arrivalNs` is the steady-clock time at which its
  // last byte arrived (std::chrono::steady_clock, nanoseconds). `source` is the decoder's planar
  // picture the frame was converted from, when the source has one.
  std::function<void(const QImage& frame, qint64 arrivalNs, const SourcePicture& source)> videoFrame;
  // Interleaved signed 16-bit sound; only called while wantsAudio() is true.
  std::function<void(const qint16* samples, int frameCount, int channels, int sampleRate,
                     qint64 arrivalNs)>
      audio;
  std::function<bool()> wantsAudio;
};

class FrameSource {
public:
  virtual ~FrameSource() = default;
  virtual SourceEnd run(const SourceCallbacks& callbacks) = 0;
  virtual void abort() = 0;
  // A short description of the last failure, without credentials.
  virtual QString lastError() const = 0;
};

qint64 steadyNowNs();

// The pictures a source decodes into, reused instead of allocated per frame: a fresh picture of a
// megabyte or more costs page faults on every frame once the allocator hands its memory back.
// A slot is written only while nobody else holds it (the frame path, the detector and views keep
// implicitly shared copies), so a picture once delivered never changes. Frame thread only.
class FramePool {
public:
  static constexpr int kSlots = 3;

  // A picture of this size and layout that only the pool holds, to be written and then
  // delivered; null when out of memory. Slots still in use elsewhere are left to their holders.
  QImage* acquire(int width, int height, QImage::Format format) {
    for (QImage& slot : slots_)
      if (slot.width() == width && slot.height() == height && slot.format() == format &&
          slot.isDetached())
        return &slot;
    // Replace an empty slot, one of another size, or else the next in turn: its holders keep
    // their copy, the pool forgets it.
    QImage* slot = nullptr;
    for (QImage& s : slots_)
      if (!slot && (s.isNull() || s.width() != width || s.height() != height || s.format() != format))
        slot = &s;
    if (!slot) {
      slot = &slots_[size_t(next_)];
      next_ = (next_ + 1) % kSlots;
    }
    *slot = QImage();  // before allocating, so a replaced picture's memory is not held twice
    *slot = QImage(width, height, format);
    return slot->isNull() ? nullptr : slot;
  }

private:
  std::array<QImage, kSlots> slots_;
  int next_ = 0;
};

}  // namespace qv
