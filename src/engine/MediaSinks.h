#pragma once
// Consumers of an engine's published output: each published frame (overlays of target display
// -1 burnt in) and, when the source has sound, its decoded audio. The recorder is one; the
// engine calls them on its frame thread, so implementations hand heavy work to their own thread.
#include <QImage>
#include <QtGlobal>
#include <memory>

struct AVFrame;

namespace qv {

// The decoder's own planar picture (an FFmpeg frame reference) that a published frame was
// converted from. It travels with the frame only while the frame is exactly that picture: no
// video processing and nothing burnt in. A consumer that wants YUV 4:2:0 (the recorder) then
// encodes it directly instead of converting the frame back. Null for sources without one.
using SourcePicture = std::shared_ptr<const AVFrame>;

class PublishedFrameSink {
public:
  virtual ~PublishedFrameSink() = default;
  // `frame` is QImage::Format_BGR888 or Format_RGB32; `frameTime100ns` in 100 ns units on the
  // engine's monotonic clock (starts near 0 when the stream starts). `source`, when set, is the
  // same picture as the decoder delivered it.
  virtual void publishedFrame(const QImage& frame, qint64 frameTime100ns,
                              const SourcePicture& source = {}) = 0;
  // The pictures stopped (stream lost, connection failed, preview stopped or restarted): a
  // frame kept from before is no longer the camera's current picture.
  virtual void sourceInterrupted() {}
};

class AudioSink {
public:
  virtual ~AudioSink() = default;
  // Interleaved signed 16-bit samples.
  virtual void audioSamples(const qint16* samples, int frameCount, int channels, int sampleRate,
                            qint64 time100ns) = 0;
};

}  // namespace qv
