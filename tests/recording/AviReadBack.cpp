#include "AviReadBack.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "engine/FfmpegHandles.h"

namespace qvtest {

ReadBack readBack(const QString& path) {
  ReadBack r;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.toLocal8Bit().constData(), nullptr, nullptr) < 0) return r;
  qv::ff::InputContext ctx(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) return r;
  r.opened = true;
  int videoIndex = -1, audioIndex = -1;
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    const AVStream* st = raw->streams[i];
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0) {
      videoIndex = int(i);
      r.headerVideoFrames = st->nb_frames;
      r.codecTag = st->codecpar->codec_tag;
    }
    if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && audioIndex < 0) audioIndex = int(i);
  }
  r.hasAudio = audioIndex >= 0;
  if (raw->duration != AV_NOPTS_VALUE) r.durationSeconds = double(raw->duration) / AV_TIME_BASE;
  qv::ff::Packet pkt(av_packet_alloc());
  while (av_read_frame(raw, pkt.get()) >= 0) {
    if (pkt->stream_index == videoIndex) {
      ++r.videoPackets;
      if (!(pkt->flags & AV_PKT_FLAG_KEY))
        r.largestPredictedPacket = qMax<qint64>(r.largestPredictedPacket, pkt->size);
    }
    if (pkt->stream_index == audioIndex) r.audioBytes += pkt->size;
    av_packet_unref(pkt.get());
  }
  return r;
}

QImage decodedVideoFrame(const QString& path, int index) {
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.toLocal8Bit().constData(), nullptr, nullptr) < 0) return {};
  qv::ff::InputContext ctx(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) return {};
  const int vs = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (vs < 0) return {};
  const AVCodec* codec = avcodec_find_decoder(raw->streams[vs]->codecpar->codec_id);
  if (!codec) return {};
  qv::ff::CodecContext dec(avcodec_alloc_context3(codec));
  avcodec_parameters_to_context(dec.get(), raw->streams[vs]->codecpar);
  if (avcodec_open2(dec.get(), codec, nullptr) < 0) return {};
  qv::ff::Packet pkt(av_packet_alloc());
  qv::ff::Frame frame(av_frame_alloc());
  QImage last;
  int decoded = 0;
  auto drain = [&] {
    while (avcodec_receive_frame(dec.get(), frame.get()) >= 0) {
      QImage img(frame->width, frame->height, QImage::Format_BGR888);
      SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format),
                                       frame->width, frame->height, AV_PIX_FMT_BGR24,
                                       SWS_BILINEAR, nullptr, nullptr, nullptr);
      if (!sws) continue;
      uint8_t* dst[4] = {img.bits(), nullptr, nullptr, nullptr};
      const int stride[4] = {int(img.bytesPerLine()), 0, 0, 0};
      sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
      sws_freeContext(sws);
      if (index < 0 || decoded == index) last = img;
      ++decoded;
    }
  };
  while (av_read_frame(raw, pkt.get()) >= 0) {
    if (pkt->stream_index == vs && pkt->size > 0) {
      avcodec_send_packet(dec.get(), pkt.get());
      drain();
    }
    av_packet_unref(pkt.get());
  }
  avcodec_send_packet(dec.get(), nullptr);
  drain();
  return last;
}

}  // namespace qvtest
