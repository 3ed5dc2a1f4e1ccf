#pragma once
// Owning handles for the FFmpeg objects the engine's sources use, so that every early return
// and every exception frees them.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <memory>

#include "engine/MediaSinks.h"

namespace qv::ff {

struct FormatInputDeleter {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrDeleter {
  void operator()(SwrContext* s) const { swr_free(&s); }
};

using InputContext = std::unique_ptr<AVFormatContext, FormatInputDeleter>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Scaler = std::unique_ptr<SwsContext, SwsDeleter>;
using Resampler = std::unique_ptr<SwrContext, SwrDeleter>;

// Scaling flags for converting a decoded picture `width` pixels wide to packed RGB of the same
// size. libswscale's x86 SIMD conversion from YUV to packed RGB works in steps of 16 pixels: at
// other widths it leaves the last pixels of each row unwritten or writes up to 8 pixels past the
// row, which on the last row is past the picture's memory. Those widths take the exact path
// (about 4x slower; cameras nearly always send widths in steps of 16).
inline int sameSizeRgbFlags(int width, int flags) {
  return width % 16 == 0 ? flags : flags | SWS_ACCURATE_RND;
}
// Even the exact path writes past rows narrower than this; such pictures are refused.
constexpr int kMinRgbWidth = 8;

// A second reference to `frame`'s picture (not a copy), released with the last holder; null
// when out of memory.
inline SourcePicture sharePicture(const AVFrame* frame) {
  return SourcePicture(av_frame_clone(frame), [](const AVFrame* f) {
    AVFrame* owned = const_cast<AVFrame*>(f);
    av_frame_free(&owned);
  });
}

// An options dictionary that frees itself.
class Dictionary {
public:
  Dictionary() = default;
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;
  ~Dictionary() { av_dict_free(&dict_); }
  void set(const char* key, const char* value) { av_dict_set(&dict_, key, value, 0); }
  AVDictionary** get() { return &dict_; }

private:
  AVDictionary* dict_ = nullptr;
};

}  // namespace qv::ff
