#pragma once
// Streams FFmpeg opens for the engine: RTSP (TCP first, UDP as fallback), HTTP answers that are
// not MJPEG, and V4L2 capture devices. The interrupt callback carries both the abort flag and
// the current time-out, so no FFmpeg call outlives an abort or a stall by more than a moment.
#include "engine/FfmpegHandles.h"
#include "engine/FrameSource.h"
#include "engine/SourceSettings.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace qv {

class FfmpegSource : public FrameSource {
public:
  explicit FfmpegSource(SourceSettings settings);
  ~FfmpegSource() override;

  SourceEnd run(const SourceCallbacks& callbacks) override;
  void abort() override;
  QString lastError() const override;

  // The URL FFmpeg is given for an IP camera: credentials put into it (percent-encoded) when
  // the address has none of its own.
  static QByteArray ffmpegUrl(const SourceSettings& settings);

private:
  static int interrupted(void* self);
  int openInput(const char* rtspTransport, ff::InputContext& out);
  bool openVideoDecoder(AVFormatContext* input);
  bool openAudioDecoder(AVFormatContext* input);
  void deliverVideo(AVFrame* frame, const AVStream* stream, qint64 arrivalNs, const SourceCallbacks& cb);
  void deliverAudio(AVFrame* frame, const SourceCallbacks& cb);
  void pace(AVFrame* frame, const AVStream* stream);
  void setError(const QString& text);

  SourceSettings settings_;
  std::atomic<bool> abort_{false};
  std::atomic<qint64> deadlineNs_{0};
  int videoIndex_ = -1;
  int audioIndex_ = -1;
  ff::CodecContext video_;
  ff::CodecContext audio_;
  bool audioFailed_ = false;
  ff::Scaler scaler_;
  FramePool pool_;
  ff::Resampler resampler_;
  std::vector<qint16> audioBuffer_;
  qint64 frames_ = 0;
  qint64 firstPtsUs_ = AV_NOPTS_VALUE;
  qint64 firstPtsSteadyNs_ = 0;
  mutable std::mutex errorMutex_;
  QString error_;
};

}  // namespace qv
