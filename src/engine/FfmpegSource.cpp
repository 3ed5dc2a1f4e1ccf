#include "engine/FfmpegSource.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <QUrl>
#include <algorithm>
#include <thread>

namespace qv {

namespace {

constexpr qint64 kMs = 1000000;
constexpr int kMaxDimension = 8192;
constexpr int kMaxAudioChannels = 8;

void registerOnce() {
  static const bool done = [] {
    avformat_network_init();
    avdevice_register_all();
    av_log_set_level(AV_LOG_FATAL);  // failures reach the caller through lastError()
    return true;
  }();
  (void)done;
}

QString averrorText(int rc) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(rc, text, sizeof text);
  return QString::fromUtf8(text);
}

bool isAuthError(int rc) {
  return rc == AVERROR_HTTP_UNAUTHORIZED || rc == AVERROR(EACCES) || rc == AVERROR_HTTP_FORBIDDEN;
}

}  // namespace

FfmpegSource::FfmpegSource(SourceSettings settings) : settings_(std::move(settings)) {
  registerOnce();
}

FfmpegSource::~FfmpegSource() = default;

void FfmpegSource::abort() { abort_ = true; }

QString FfmpegSource::lastError() const {
  std::lock_guard lock(errorMutex_);
  return error_;
}

void FfmpegSource::setError(const QString& text) {
  std::lock_guard lock(errorMutex_);
  error_ = text;
}

int FfmpegSource::interrupted(void* self) {
  auto* me = static_cast<FfmpegSource*>(self);
  return me->abort_ || steadyNowNs() > me->deadlineNs_ ? 1 : 0;
}

QByteArray FfmpegSource::ffmpegUrl(const SourceSettings& settings) {
  const QString url = settings.address.url;
  if (settings.userName.isEmpty()) return url.toUtf8();
  QUrl u(url, QUrl::TolerantMode);
  if (!u.isValid() || !u.userInfo().isEmpty()) return url.toUtf8();
  u.setUserName(settings.userName);
  u.setPassword(settings.password);
  return u.toEncoded();
}

int FfmpegSource::openInput(const char* rtspTransport, ff::InputContext& out) {
  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) return AVERROR(ENOMEM);
  raw->interrupt_callback.callback = &FfmpegSource::interrupted;
  raw->interrupt_callback.opaque = this;

  ff::Dictionary options;
  const AVInputFormat* format = nullptr;
  QByteArray url;
  if (settings_.kind == VideoSourceKind::CaptureDevice) {
    format = av_find_input_format("v4l2");
    url = settings_.devicePath.toUtf8();
    if (settings_.deviceSize.isValid()) {
      const QByteArray size = QByteArray::number(settings_.deviceSize.width()) + "x" +
                              QByteArray::number(settings_.deviceSize.height());
      options.set("video_size", size.constData());
      // Compressed frames cost the USB bus far less than raw ones at the same size.
      if (settings_.deviceSizeHasMjpeg) options.set("input_format", "mjpeg");
    }
  } else {
    url = ffmpegUrl(settings_);
    // What a camera (or whatever answers at its address) sends must not make FFmpeg open
    // local files or devices.
    options.set("protocol_whitelist", "http,https,tcp,tls,udp,rtp,rtsp,rtsps,srtp,crypto,httpproxy");
    if (rtspTransport) options.set("rtsp_transport", rtspTransport);
    options.set("timeout", QByteArray::number(qint64(settings_.receiveTimeoutMs) * 1000).constData());
    if (!settings_.address.options.inputBuffering) {
      options.set("fflags", "nobuffer");
      options.set("analyzeduration", "1000000");
    }
  }
  deadlineNs_ = steadyNowNs() + qint64(settings_.connectionTimeoutMs) * kMs;
  int rc = avformat_open_input(&raw, url.constData(), format, options.get());  // frees raw on failure
  if (rc < 0) return rc;
  out.reset(raw);
  rc = avformat_find_stream_info(raw, nullptr);
  return rc < 0 ? rc : 0;
}

bool FfmpegSource::openVideoDecoder(AVFormatContext* input) {
  const AVCodec* codec = nullptr;
  videoIndex_ = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (videoIndex_ < 0 || !codec) {
    setError(QStringLiteral("no video stream"));
    return false;
  }
  video_.reset(avcodec_alloc_context3(codec));
  if (!video_ ||
      avcodec_parameters_to_context(video_.get(), input->streams[videoIndex_]->codecpar) < 0) {
    setError(QStringLiteral("cannot set up the video decoder"));
    return false;
  }
  if (settings_.address.options.lowDelay) {
    // Frame threading holds frames back; slice threading does not.
    video_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    video_->thread_type = FF_THREAD_SLICE;
  }
  // A picture coded on its own (MJPEG) decodes fastest on the calling thread: a second thread
  // only adds hand-overs and a decoder context of its own.
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec->id);
  const bool intraOnly = descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
  video_->thread_count = intraOnly ? 1 : 2;
  if (avcodec_open2(video_.get(), codec, nullptr) < 0) {
    setError(QStringLiteral("cannot open the video decoder"));
    return false;
  }
  return true;
}

bool FfmpegSource::openAudioDecoder(AVFormatContext* input) {
  if (audioFailed_) return false;
  if (audio_) return true;
  audioFailed_ = true;  // until it is open
  if (audioIndex_ < 0) return false;
  const AVCodecParameters* par = input->streams[audioIndex_]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (!codec) return false;
  audio_.reset(avcodec_alloc_context3(codec));
  if (!audio_ || avcodec_parameters_to_context(audio_.get(), par) < 0 ||
      avcodec_open2(audio_.get(), codec, nullptr) < 0) {
    audio_.reset();
    return false;
  }
  audioFailed_ = false;
  return true;
}

void FfmpegSource::pace(AVFrame* frame, const AVStream* stream) {
  if (!settings_.address.options.videoSync || frame->best_effort_timestamp == AV_NOPTS_VALUE)
    return;
  const qint64 ptsUs = av_rescale_q(frame->best_effort_timestamp, stream->time_base, {1, 1000000});
  const qint64 now = steadyNowNs();
  // (Re)start the clock at the first frame, after a jump back, or when far ahead. The first
  // frame is checked before any arithmetic on the unset origin.
  const qint64 target = firstPtsUs_ == AV_NOPTS_VALUE
                            ? now
                            : firstPtsSteadyNs_ + (ptsUs - firstPtsUs_) * 1000;
  if (firstPtsUs_ == AV_NOPTS_VALUE || target < now - 1000 * kMs || target > now + 1000 * kMs) {
    firstPtsUs_ = ptsUs;
    firstPtsSteadyNs_ = now;
    return;
  }
  while (!abort_) {
    const qint64 wait = target - steadyNowNs();
    if (wait <= 0) break;
    std::this_thread::sleep_for(std::chrono::nanoseconds(std::min<qint64>(wait, 50 * kMs)));
  }
}

void FfmpegSource::deliverVideo(AVFrame* frame, const AVStream* stream, qint64 arrival,
                                const SourceCallbacks& cb) {
  if (frame->width < ff::kMinRgbWidth || frame->height <= 0 || frame->width > kMaxDimension ||
      frame->height > kMaxDimension)
    return;
  // Frames are Format_RGB32 (AV_PIX_FMT_RGB32 is its native-endian 0xAARRGGBB word), which is
  // what a view paints, so a view of the frame's own size needs no conversion. A picture with
  // transparency of its own (PNG, a palette) would carry it into the alpha byte, which must stay
  // opaque: those few become BGR888.
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
  const bool transparent = !desc || (desc->flags & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL));
  const AVPixelFormat packed = transparent ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_RGB32;
  scaler_.reset(sws_getCachedContext(scaler_.release(), frame->width, frame->height,
                                     AVPixelFormat(frame->format), frame->width, frame->height,
                                     packed, ff::sameSizeRgbFlags(frame->width, SWS_BILINEAR),
                                     nullptr, nullptr, nullptr));
  if (!scaler_) return;
  QImage* image = pool_.acquire(frame->width, frame->height,
                                transparent ? QImage::Format_BGR888 : QImage::Format_RGB32);
  if (!image) return;
  uint8_t* dst[4] = {image->bits(), nullptr, nullptr, nullptr};
  int dstStride[4] = {int(image->bytesPerLine()), 0, 0, 0};
  sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
  pace(frame, stream);
  ++frames_;
  if (!cb.videoFrame) return;
  // The decoder's picture goes back to its pool when the last holder lets go.
  cb.videoFrame(*image, arrival, ff::sharePicture(frame));
}

void FfmpegSource::deliverAudio(AVFrame* frame, const SourceCallbacks& cb) {
  const int channels = std::min(frame->ch_layout.nb_channels, kMaxAudioChannels);
  if (channels <= 0 || frame->sample_rate <= 0 || frame->nb_samples <= 0) return;
  if (!resampler_) {
    SwrContext* swr = nullptr;
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, channels);
    if (swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, frame->sample_rate,
                            &frame->ch_layout, AVSampleFormat(frame->format), frame->sample_rate,
                            0, nullptr) < 0 ||
        swr_init(swr) < 0) {
      swr_free(&swr);
      audioFailed_ = true;
      return;
    }
    resampler_.reset(swr);
  }
  const int maxOut = swr_get_out_samples(resampler_.get(), frame->nb_samples);
  if (maxOut <= 0) return;
  audioBuffer_.resize(size_t(maxOut) * size_t(channels));
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(audioBuffer_.data())};
  const int got = swr_convert(resampler_.get(), out, maxOut,
                              const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  if (got > 0 && cb.audio)
    cb.audio(audioBuffer_.data(), got, channels, frame->sample_rate, steadyNowNs());
}

SourceEnd FfmpegSource::run(const SourceCallbacks& cb) {
  const bool rtsp = settings_.kind == VideoSourceKind::IPCamera &&
                    settings_.address.url.startsWith(QLatin1String("rtsp"), Qt::CaseInsensitive);
  ff::InputContext input;
  int rc = 0;
  // RTSP: interleaved TCP first, then UDP for cameras that refuse TCP.
  const std::vector<const char*> transports =
      rtsp ? std::vector<const char*>{"tcp", "udp"} : std::vector<const char*>{nullptr};
  for (const char* transport : transports) {
    rc = openInput(transport, input);
    if (rc >= 0 || abort_) break;
    if (settings_.kind == VideoSourceKind::IPCamera && isAuthError(rc)) {
      setError(QStringLiteral("authentication needed"));
      return SourceEnd::AuthenticationNeeded;
    }
    input.reset();
  }
  if (abort_) return SourceEnd::Aborted;
  if (rc < 0) {
    setError(averrorText(rc));
    return SourceEnd::ConnectFailed;
  }
  if (!openVideoDecoder(input.get())) return SourceEnd::ConnectFailed;
  audioIndex_ = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);

  ff::Packet packet(av_packet_alloc());
  ff::Frame frame(av_frame_alloc());
  if (!packet || !frame) return SourceEnd::ConnectFailed;
  const AVStream* videoStream = input->streams[videoIndex_];
  // The first picture must follow the opening within the connection time-out as well.
  deadlineNs_ = steadyNowNs() + qint64(settings_.connectionTimeoutMs) * kMs;
  for (;;) {
    if (frames_ > 0) deadlineNs_ = steadyNowNs() + qint64(settings_.receiveTimeoutMs) * kMs;
    rc = av_read_frame(input.get(), packet.get());
    const qint64 arrival = steadyNowNs();
    if (abort_) return SourceEnd::Aborted;
    if (rc == AVERROR(EAGAIN)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (rc < 0) {
      setError(rc == AVERROR_EXIT ? QStringLiteral("no picture received in time") : averrorText(rc));
      return frames_ > 0 ? SourceEnd::Lost : SourceEnd::ConnectFailed;
    }
    if (packet->stream_index == videoIndex_) {
      if (avcodec_send_packet(video_.get(), packet.get()) >= 0) {
        while (avcodec_receive_frame(video_.get(), frame.get()) >= 0) {
          deliverVideo(frame.get(), videoStream, arrival, cb);
          av_frame_unref(frame.get());
          if (abort_) return SourceEnd::Aborted;
        }
      }
    } else if (packet->stream_index == audioIndex_ && cb.wantsAudio && cb.wantsAudio() &&
               openAudioDecoder(input.get())) {
      if (avcodec_send_packet(audio_.get(), packet.get()) >= 0) {
        while (avcodec_receive_frame(audio_.get(), frame.get()) >= 0) {
          if (!audioFailed_) deliverAudio(frame.get(), cb);
          av_frame_unref(frame.get());
        }
      }
    }
    av_packet_unref(packet.get());
  }
}

}  // namespace qv
