#include "engine/recording/AviFileWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/FfmpegHandles.h"
#include "engine/recording/AviSeal.h"
#include "engine/recording/RecordingFile.h"

namespace qv {

namespace {

constexpr int kAvioBufferSize = 1 << 16;
constexpr qint64 kTicksPerSecond = 10'000'000;  // frame times are in 100 ns units
constexpr int kMaxLeadingSilenceSeconds = 2;
// The MPEG-4 encoder picks intra coding for a macroblock of a predicted frame when the block's
// own variance is below its prediction error. On a still, flat background whose colour the intra
// DC step cannot hit exactly, that is true in every frame, so the same blocks are coded again
// and again (three times the size of a still recording at some quantisers). One unit per pixel
// of a 16 x 16 block lets them be skipped; moving content is hardly affected.
constexpr int kIntraPenalty = 256;

QString avError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return QString::fromUtf8(buf);
}

AVPixelFormat pixelFormatOf(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_BGR888: return AV_PIX_FMT_BGR24;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32: return AV_PIX_FMT_BGRA;  // bytes B,G,R,A on little-endian
    case QImage::Format_RGB888: return AV_PIX_FMT_RGB24;
    default: return AV_PIX_FMT_NONE;
  }
}

}  // namespace

struct AviFileWriter::Impl {
  std::unique_ptr<RecordingFile> file;
  qint64 pos = 0;
  qint64 end = 0;
  int writeErrno = 0;
  AVFormatContext* oc = nullptr;
  AVIOContext* pb = nullptr;
  ff::CodecContext enc;
  ff::Frame picture;
  ff::Packet packet;
  SwsContext* sws = nullptr;
  SwsContext* repack = nullptr;  // 32-bit frames to BGR24, see writeVideo
  QImage packed;
  AVStream* video = nullptr;
  AVStream* audio = nullptr;
  AviFileFormat format;
  qint64 t0 = 0;
  qint64 lastPts = -1;
  qint64 audioNext = 0;
  bool audioStarted = false;
  bool headerWritten = false;
  bool failed = false;
  QString error;
  QString path;

  ~Impl() { release(); }

  // Frees the muxer without writing anything more to the file.
  void release() {
    if (sws) {
      sws_freeContext(sws);
      sws = nullptr;
    }
    if (repack) {
      sws_freeContext(repack);
      repack = nullptr;
    }
    packed = QImage();
    if (oc) {
      avformat_free_context(oc);
      oc = nullptr;
      video = audio = nullptr;
    }
    if (pb) {
      av_freep(&pb->buffer);
      avio_context_free(&pb);
    }
    enc.reset();
    picture.reset();
    packet.reset();
  }

  bool fail(const QString& what, int code) {
    failed = true;
    if (error.isEmpty())
      error = writeErrno ? what + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(writeErrno))
                         : what + QStringLiteral(": ") + avError(code);
    return false;
  }

  static int writePacket(void* opaque, uint8_t* buf, int size) {
    auto* d = static_cast<Impl*>(opaque);
    if (d->writeErrno) return AVERROR(d->writeErrno);
    const int e = d->file->writeAt(d->pos, buf, size);
    if (e) {
      d->writeErrno = e;
      return AVERROR(e);
    }
    d->pos += size;
    d->end = qMax(d->end, d->pos);
    return size;
  }

  static int64_t seek(void* opaque, int64_t offset, int whence) {
    auto* d = static_cast<Impl*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE: return d->end;
      case SEEK_SET: d->pos = offset; break;
      case SEEK_CUR: d->pos += offset; break;
      case SEEK_END: d->pos = d->end + offset; break;
      default: return AVERROR(EINVAL);
    }
    return d->pos;
  }

  bool writePacketToMuxer(AVPacket* p, AVStream* st, AVRational from) {
    av_packet_rescale_ts(p, from, st->time_base);
    p->stream_index = st->index;
    const int r = av_interleaved_write_frame(oc, p);
    if (r < 0) return fail(QStringLiteral("Could not write to ") + path, r);
    return true;
  }

  bool drainEncoder() {
    for (;;) {
      const int r = avcodec_receive_packet(enc.get(), packet.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return fail(QStringLiteral("Video encoder failed"), r);
      if (!writePacketToMuxer(packet.get(), video, enc->time_base)) return false;
    }
  }
};

AviFileWriter::AviFileWriter() : d(std::make_unique<Impl>()) {}
AviFileWriter::~AviFileWriter() = default;

bool AviFileWriter::mpeg4EncoderAvailable() {
  return avcodec_find_encoder(AV_CODEC_ID_MPEG4) != nullptr;
}

bool AviFileWriter::open(std::unique_ptr<RecordingFile> file, const AviFileFormat& requested,
                         qint64 startTime100ns) {
  d = std::make_unique<Impl>();
  d->file = std::move(file);
  d->path = d->file ? d->file->path() : QString();
  d->format = requested;
  d->format.frameRate = qBound(1, requested.frameRate, 120);
  d->format.width = qMax(2, requested.width & ~1);
  d->format.height = qMax(2, requested.height & ~1);
  d->t0 = startTime100ns;
  if (!d->file) return d->fail(QStringLiteral("No file"), AVERROR(EINVAL));

  const AVCodec* codec =
      d->format.compress ? avcodec_find_encoder(AV_CODEC_ID_MPEG4) : nullptr;
  if (!codec) {
    d->format.compress = false;
    codec = avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
  }
  if (!codec) return d->fail(QStringLiteral("No video encoder"), AVERROR_ENCODER_NOT_FOUND);

  int r = avformat_alloc_output_context2(&d->oc, nullptr, "avi", nullptr);
  if (r < 0 || !d->oc) return d->fail(QStringLiteral("AVI muxer unavailable"), r);
  auto* buffer = static_cast<unsigned char*>(av_malloc(kAvioBufferSize));
  if (!buffer) return d->fail(QStringLiteral("Out of memory"), AVERROR(ENOMEM));
  d->pb = avio_alloc_context(buffer, kAvioBufferSize, 1, d.get(), nullptr, &Impl::writePacket,
                             &Impl::seek);
  if (!d->pb) {
    av_free(buffer);
    return d->fail(QStringLiteral("Out of memory"), AVERROR(ENOMEM));
  }
  d->oc->pb = d->pb;
  d->oc->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Sound and video are interleaved in memory; keep that short so a crash loses little.
  d->oc->max_interleave_delta = 2 * AV_TIME_BASE;

  d->enc.reset(avcodec_alloc_context3(codec));
  AVCodecContext* c = d->enc.get();
  c->width = d->format.width;
  c->height = d->format.height;
  c->time_base = AVRational{1, d->format.frameRate};
  c->framerate = AVRational{d->format.frameRate, 1};
  c->thread_count = 1;  // one core per camera at most; cameras run in parallel instead
  if (d->format.compress) {
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = d->format.frameRate;  // a key frame every second: quick seeking, short loss
    c->max_b_frames = 0;
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * qBound(2, d->format.videoQuality, 31);
  } else {
    c->pix_fmt = AV_PIX_FMT_BGR24;
  }
  if (d->oc->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  if (d->format.compress) av_dict_set_int(&options, "intra_penalty", kIntraPenalty, 0);
  r = avcodec_open2(c, codec, &options);  // an FFmpeg without the option ignores it
  av_dict_free(&options);
  if (r < 0) return d->fail(QStringLiteral("Could not open the video encoder"), r);

  d->video = avformat_new_stream(d->oc, nullptr);
  if (!d->video) return d->fail(QStringLiteral("Out of memory"), AVERROR(ENOMEM));
  avcodec_parameters_from_context(d->video->codecpar, c);
  d->video->time_base = c->time_base;
  d->video->avg_frame_rate = c->framerate;
  d->video->codecpar->codec_tag = d->format.compress ? MKTAG('X', 'V', 'I', 'D') : 0;

  if (d->format.audioChannels > 0 && d->format.audioSampleRate > 0) {
    d->format.audioChannels = qBound(1, d->format.audioChannels, 8);
    d->format.audioSampleRate = qBound(1000, d->format.audioSampleRate, 192000);
    d->audio = avformat_new_stream(d->oc, nullptr);
    if (!d->audio) return d->fail(QStringLiteral("Out of memory"), AVERROR(ENOMEM));
    AVCodecParameters* a = d->audio->codecpar;
    a->codec_type = AVMEDIA_TYPE_AUDIO;
    a->codec_id = AV_CODEC_ID_PCM_S16LE;
    a->format = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&a->ch_layout, d->format.audioChannels);
    a->sample_rate = d->format.audioSampleRate;
    a->bits_per_coded_sample = 16;
    a->block_align = 2 * d->format.audioChannels;
    a->bit_rate = qint64(a->block_align) * 8 * a->sample_rate;
    d->audio->time_base = AVRational{1, d->format.audioSampleRate};
  }

  r = avformat_write_header(d->oc, nullptr);
  if (r < 0) return d->fail(QStringLiteral("Could not write to ") + d->path, r);
  d->headerWritten = true;

  d->picture.reset(av_frame_alloc());
  d->packet.reset(av_packet_alloc());
  if (!d->picture || !d->packet) return d->fail(QStringLiteral("Out of memory"), AVERROR(ENOMEM));
  d->picture->format = c->pix_fmt;
  d->picture->width = c->width;
  d->picture->height = c->height;
  r = av_frame_get_buffer(d->picture.get(), 0);
  if (r < 0) return d->fail(QStringLiteral("Out of memory"), r);
  return true;
}

bool AviFileWriter::writeVideo(const QImage& input, qint64 time100ns, const AVFrame* source) {
  if (!d->headerWritten || d->failed) return false;
  const qint64 pts = llround(double(time100ns - d->t0) * d->format.frameRate / kTicksPerSecond);
  if (pts <= d->lastPts || time100ns < d->t0) return true;  // same slot as the previous frame

  if (source && source->format == d->enc->pix_fmt && source->width == d->format.width &&
      source->height == d->format.height && source->data[0] && source->data[1] &&
      source->data[2]) {
    // The decoder's picture as it is: a new reference, so the encoder may keep it as long as
    // it likes. Only its pixels count; the decoder's picture type would force frame types.
    ff::Frame picture(av_frame_alloc());
    if (!picture) return d->fail(QStringLiteral("Out of memory"), AVERROR(ENOMEM));
    int r = av_frame_ref(picture.get(), source);
    if (r < 0) return d->fail(QStringLiteral("Out of memory"), r);
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    picture->pts = pts;
    picture->quality = d->enc->global_quality;
    r = avcodec_send_frame(d->enc.get(), picture.get());
    if (r < 0) return d->fail(QStringLiteral("Video encoder failed"), r);
    d->lastPts = pts;
    return d->drainEncoder();
  }

  QImage converted;
  const QImage* frame = &input;
  AVPixelFormat srcFormat = pixelFormatOf(input);
  if (srcFormat == AV_PIX_FMT_NONE) {
    converted = input.convertToFormat(QImage::Format_BGR888);
    frame = &converted;
    srcFormat = AV_PIX_FMT_BGR24;
  }
  if (frame->isNull()) return true;
  if (srcFormat == AV_PIX_FMT_BGRA && d->enc->pix_fmt == AV_PIX_FMT_YUV420P) {
    // libswscale converts BGR24 to YUV 4:2:0 on a fast path that 32-bit pixels do not take
    // (0.29 against 0.68 ms for 640x480); repacking to BGR24 first costs 0.1 ms.
    if (d->packed.size() != frame->size()) d->packed = QImage(frame->size(), QImage::Format_BGR888);
    d->repack = sws_getCachedContext(d->repack, frame->width(), frame->height(), AV_PIX_FMT_BGRA,
                                     frame->width(), frame->height(), AV_PIX_FMT_BGR24, SWS_POINT,
                                     nullptr, nullptr, nullptr);
    if (d->repack && !d->packed.isNull()) {
      const uint8_t* in[4] = {frame->constBits(), nullptr, nullptr, nullptr};
      const int inStride[4] = {int(frame->bytesPerLine()), 0, 0, 0};
      uint8_t* out[4] = {d->packed.bits(), nullptr, nullptr, nullptr};
      const int outStride[4] = {int(d->packed.bytesPerLine()), 0, 0, 0};
      sws_scale(d->repack, in, inStride, 0, frame->height(), out, outStride);
      frame = &d->packed;
      srcFormat = AV_PIX_FMT_BGR24;
    }
  }

  int r = av_frame_make_writable(d->picture.get());
  if (r < 0) return d->fail(QStringLiteral("Out of memory"), r);
  d->sws = sws_getCachedContext(d->sws, frame->width(), frame->height(), srcFormat,
                                d->format.width, d->format.height, d->enc->pix_fmt,
                                SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!d->sws) return d->fail(QStringLiteral("Unsupported frame size"), AVERROR(EINVAL));
  const uint8_t* src[4] = {frame->constBits(), nullptr, nullptr, nullptr};
  const int srcStride[4] = {int(frame->bytesPerLine()), 0, 0, 0};
  // Raw pictures stay top row first: the muxer marks them so with a negative height.
  uint8_t* dst[4] = {d->picture->data[0], d->picture->data[1], d->picture->data[2], nullptr};
  const int dstStride[4] = {d->picture->linesize[0], d->picture->linesize[1],
                            d->picture->linesize[2], 0};
  sws_scale(d->sws, src, srcStride, 0, frame->height(), dst, dstStride);

  d->picture->pts = pts;
  // With a fixed quantiser the MPEG-4 encoder takes it from each picture; global_quality alone
  // leaves every file at the finest quantiser.
  d->picture->quality = d->enc->global_quality;
  r = avcodec_send_frame(d->enc.get(), d->picture.get());
  if (r < 0) return d->fail(QStringLiteral("Video encoder failed"), r);
  d->lastPts = pts;
  return d->drainEncoder();
}

bool AviFileWriter::writeAudio(const qint16* samples, int frameCount, int channels,
                               int sampleRate, qint64 time100ns) {
  if (!d->headerWritten || d->failed) return false;
  if (!d->audio || frameCount <= 0 || channels != d->format.audioChannels ||
      sampleRate != d->format.audioSampleRate)
    return true;
  const int rate = sampleRate;
  if (!d->audioStarted) {
    // The sound starts where the video starts: pad a late start with silence, cut an early one.
    const qint64 at = llround(double(time100ns - d->t0) * rate / kTicksPerSecond);
    if (at < 0) {
      if (-at >= frameCount) return true;
      samples += -at * channels;
      frameCount -= int(-at);
    } else if (at > 0) {
      const qint64 silence = qMin<qint64>(at, qint64(kMaxLeadingSilenceSeconds) * rate);
      ff::Packet p(av_packet_alloc());
      if (!p || av_new_packet(p.get(), int(silence * channels * 2)) < 0)
        return d->fail(QStringLiteral("Out of memory"), AVERROR(ENOMEM));
      std::memset(p->data, 0, size_t(p->size));
      p->pts = p->dts = 0;
      p->duration = silence;
      if (!d->writePacketToMuxer(p.get(), d->audio, AVRational{1, rate})) return false;
      d->audioNext = silence;
    }
    d->audioStarted = true;
  }
  ff::Packet p(av_packet_alloc());
  if (!p || av_new_packet(p.get(), frameCount * channels * 2) < 0)
    return d->fail(QStringLiteral("Out of memory"), AVERROR(ENOMEM));
  std::memcpy(p->data, samples, size_t(frameCount) * size_t(channels) * 2);
  p->pts = p->dts = d->audioNext;
  p->duration = frameCount;
  p->flags |= AV_PKT_FLAG_KEY;
  d->audioNext += frameCount;
  return d->writePacketToMuxer(p.get(), d->audio, AVRational{1, rate});
}

bool AviFileWriter::flush(bool toDisk) {
  if (!d->headerWritten || d->failed) return false;
  avio_flush(d->pb);
  if (d->writeErrno || d->pb->error < 0)
    return d->fail(QStringLiteral("Could not write to ") + d->path, d->pb->error);
  if (toDisk) d->file->sync();
  return true;
}

bool AviFileWriter::finish() {
  if (!d->file) return false;
  bool whole = false;
  if (d->headerWritten && !d->failed) {
    int r = avcodec_send_frame(d->enc.get(), nullptr);
    if (r >= 0 && d->drainEncoder()) {
      r = av_write_trailer(d->oc);
      if (r >= 0) avio_flush(d->pb);
      if (r < 0 || d->writeErrno || d->pb->error < 0)
        d->fail(QStringLiteral("Could not write to ") + d->path, r < 0 ? r : d->pb->error);
      else
        whole = true;
    }
  }
  d->release();
  if (whole) {
    d->file->sync();
  } else if (d->headerWritten) {
    // Whatever reached the disk becomes a complete file: partial chunk cut, index rebuilt.
    const AviSealResult sealed = sealAvi(*d->file);
    whole = sealed.status == AviSealResult::Sealed ||
            sealed.status == AviSealResult::AlreadyComplete;
  }
  d->headerWritten = false;
  d->file.reset();
  return whole;
}

bool AviFileWriter::isOpen() const { return d->headerWritten; }
QString AviFileWriter::path() const { return d->path; }
QString AviFileWriter::error() const { return d->error; }
int AviFileWriter::writeErrno() const { return d->writeErrno; }
qint64 AviFileWriter::framesWritten() const { return d->lastPts + 1; }
qint64 AviFileWriter::durationMs() const {
  return (d->lastPts + 1) * 1000 / qMax(1, d->format.frameRate);
}

}  // namespace qv
