#include "engine/filereader/VideoFileReader.h"

#include "engine/FfmpegHandles.h"
#include "engine/filereader/DecoderPump.h"

#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace qv {

namespace {

struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScalerFreer {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// A damaged file may hold long runs of undecodable packets; past this many in a row it is
// treated as not decodable rather than walked to its end.
constexpr int MaxConsecutiveDecodeErrors = 500;
constexpr AVRational Time100ns{1, 10000000};

}  // namespace

struct VideoFileReader::Impl {
  std::unique_ptr<AVFormatContext, FormatCloser> format;
  std::unique_ptr<AVCodecContext, CodecFreer> codec;
  std::unique_ptr<AVFrame, FrameFreer> frame;
  std::unique_ptr<AVPacket, PacketFreer> packet;
  std::unique_ptr<SwsContext, ScalerFreer> scaler;
  int streamIndex = -1;
  bool flushing = false;
  bool finished = false;
  qint64 framesRead = 0;
  QString error;

  AVStream* stream() const { return format ? format->streams[streamIndex] : nullptr; }
  bool convert(QImage& out);
  qint64 frameTime() const;
};

VideoFileReader::VideoFileReader() : d(std::make_unique<Impl>()) {}
VideoFileReader::~VideoFileReader() = default;

void VideoFileReader::close() { d = std::make_unique<Impl>(); }

bool VideoFileReader::isOpen() const { return d->codec != nullptr; }

QString VideoFileReader::lastError() const { return d->error; }

QString VideoFileReader::open(const QString& path) {
  close();
  auto fail = [this](const QString& text) {
    close();
    d->error = text;
    return text;
  };
  if (path.isEmpty()) return fail(QStringLiteral("no file name given"));
  // An absolute path never reads as "scheme:..."; the whitelist keeps nested opens local too.
  const QString absolute = QFileInfo(path).absoluteFilePath();
  const AVInputFormat* forced = nullptr;
  if (path.contains(u'%') && !QFileInfo::exists(path)) forced = av_find_input_format("image2");
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* raw = nullptr;
  int rc = avformat_open_input(&raw, absolute.toUtf8().constData(), forced, &options);
  av_dict_free(&options);
  if (rc < 0) return fail(QStringLiteral("cannot open %1: %2").arg(path, ffmpegErrorText(rc)));
  d->format.reset(raw);
  rc = avformat_find_stream_info(d->format.get(), nullptr);
  if (rc < 0) return fail(QStringLiteral("cannot read %1: %2").arg(path, ffmpegErrorText(rc)));
  const AVCodec* decoder = nullptr;
  rc = av_find_best_stream(d->format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (rc < 0 || !decoder) return fail(QStringLiteral("%1 holds no decodable video").arg(path));
  d->streamIndex = rc;
  AVStream* stream = d->stream();
  const AVCodecParameters* par = stream->codecpar;
  if (par->width > MaxFrameSide || par->height > MaxFrameSide)
    return fail(QStringLiteral("%1: the picture is too large").arg(path));
  d->codec.reset(avcodec_alloc_context3(decoder));
  if (!d->codec) return fail(QStringLiteral("out of memory"));
  rc = avcodec_parameters_to_context(d->codec.get(), par);
  if (rc >= 0) {
    d->codec->pkt_timebase = stream->time_base;
    rc = avcodec_open2(d->codec.get(), decoder, nullptr);
  }
  if (rc < 0) return fail(QStringLiteral("cannot decode %1: %2").arg(path, ffmpegErrorText(rc)));
  d->frame.reset(av_frame_alloc());
  d->packet.reset(av_packet_alloc());
  if (!d->frame || !d->packet) return fail(QStringLiteral("out of memory"));
  d->error.clear();
  return QString();
}

qint64 VideoFileReader::Impl::frameTime() const {
  const AVStream* s = stream();
  qint64 pts = frame->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) {
    const AVRational rate = av_guess_frame_rate(format.get(), const_cast<AVStream*>(s), nullptr);
    if (rate.num <= 0 || rate.den <= 0) return framesRead * 400000;  // 25 frames per second
    return av_rescale_q(framesRead, av_inv_q(rate), Time100ns);
  }
  if (s->start_time != AV_NOPTS_VALUE && pts >= s->start_time) pts -= s->start_time;
  return av_rescale_q(pts, s->time_base, Time100ns);
}

bool VideoFileReader::Impl::convert(QImage& out) {
  const int w = frame->width, h = frame->height;
  if (w < ff::kMinRgbWidth || h <= 0 || w > MaxFrameSide || h > MaxFrameSide) {
    error = QStringLiteral("a decoded picture has an unusable size");
    return false;
  }
  scaler.reset(sws_getCachedContext(scaler.release(), w, h, AVPixelFormat(frame->format), w, h,
                                    AV_PIX_FMT_BGR24, ff::sameSizeRgbFlags(w, SWS_POINT), nullptr,
                                    nullptr, nullptr));
  if (!scaler) {
    error = QStringLiteral("cannot convert the decoded pictures");
    return false;
  }
  if (out.width() != w || out.height() != h || out.format() != QImage::Format_BGR888)
    out = QImage(w, h, QImage::Format_BGR888);
  if (out.isNull()) {
    error = QStringLiteral("out of memory");
    return false;
  }
  uint8_t* planes[4] = {out.bits(), nullptr, nullptr, nullptr};
  int strides[4] = {int(out.bytesPerLine()), 0, 0, 0};
  sws_scale(scaler.get(), frame->data, frame->linesize, 0, h, planes, strides);
  return true;
}

bool VideoFileReader::readFrame(QImage& bgr888, qint64& time100ns) {
  if (!isOpen() || d->finished) return false;
  DecoderPump pump{d->format.get(), d->codec.get(), d->packet.get(), d->frame.get(), d->streamIndex,
                   MaxConsecutiveDecodeErrors, QStringLiteral("video"), d->flushing};
  int decodeErrors = 0;
  const DecoderPump::Result r = pump.next(decodeErrors, d->error);
  d->flushing = pump.flushing;
  if (r != DecoderPump::Result::Frame) {
    d->finished = true;
    return false;
  }
  const bool ok = d->convert(bgr888);
  if (ok) {
    time100ns = d->frameTime();
    ++d->framesRead;
  }
  av_frame_unref(d->frame.get());
  if (!ok) d->finished = true;
  return ok;
}

QSize VideoFileReader::frameSize() const {
  if (!isOpen()) return QSize();
  return QSize(d->codec->width, d->codec->height);
}

double VideoFileReader::frameRate() const {
  if (!isOpen()) return 0;
  const AVRational rate = av_guess_frame_rate(d->format.get(), d->stream(), nullptr);
  return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
}

qint64 VideoFileReader::duration100ns() const {
  if (!isOpen() || d->format->duration == AV_NOPTS_VALUE) return -1;
  return av_rescale_q(d->format->duration, AVRational{1, AV_TIME_BASE}, Time100ns);
}

bool VideoFileReader::seek(qint64 time100ns) {
  if (!isOpen()) return false;
  AVStream* s = d->stream();
  qint64 target = av_rescale_q_rnd(qMax<qint64>(0, time100ns), Time100ns, s->time_base,
                                  AV_ROUND_DOWN);
  if (s->start_time != AV_NOPTS_VALUE) target += s->start_time;
  if (av_seek_frame(d->format.get(), d->streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
  avcodec_flush_buffers(d->codec.get());
  d->flushing = false;
  d->finished = false;
  return true;
}

}  // namespace qv
