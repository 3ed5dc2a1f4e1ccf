#include "engine/DisplayScaler.h"

#include "engine/PictureShrink.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdint>
#include <utility>

namespace qv {

namespace {

// Bilinear filters over the whole source footprint when shrinking, so a view at half the
// video's size keeps thin lines readable (fast bilinear takes two taps and aliases); on single
// planes it costs about the same.
constexpr int kPlaneScaleFlags = SWS_BILINEAR;
// Pictures in flight per size: the slot's, one a view is painting, the one being written.
constexpr std::size_t kPoolSize = 3;

bool acceptable(QSize size) {
  return size.width() > 0 && size.height() > 0 && size.width() <= kMaxDisplaySide &&
         size.height() <= kMaxDisplaySide;
}

struct SwsFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using Sws = std::unique_ptr<SwsContext, SwsFree>;

// Reuses `context` when its parameters match.
bool prepare(Sws& context, int sw, int sh, AVPixelFormat in, int dw, int dh, AVPixelFormat out, int flags) {
  context.reset(sws_getCachedContext(context.release(), sw, sh, in, dw, dh, out, flags, nullptr,
                                     nullptr, nullptr));
  return context != nullptr;
}

}  // namespace

// libswscale scales packed RGB through YUV (chroma halved, colours rounded) and mostly in C;
// its 8-bit single-plane path is SIMD. So a picture is split into its B, G and R planes, each
// plane scaled, and the planes merged into RGB32: exact colours at a third of the cost. A
// picture that keeps its size is only converted.
struct DisplayScaler::Context {
  Sws convert;  // same size: frame -> RGB32
  Sws split;    // frame -> planar G, B, R
  Sws plane;    // one plane to the display size
  Sws merge;    // planar -> RGB32
  std::vector<uint8_t> source;  // the frame's planes
  std::vector<uint8_t> scaled;  // the display's planes
  std::vector<quint32> shrink;  // halved 32-bit pictures
  std::vector<quint32> rows;    // their rows averaged across
  std::vector<QImage> pool;     // output pictures, reused when no one else holds them

  // A picture of `size` that no one else holds any more, or a new one.
  QImage take(QSize size) {
    for (QImage& picture : pool)
      if (picture.size() == size && picture.isDetached()) return std::exchange(picture, QImage());
    return QImage(size, QImage::Format_RGB32);
  }
  void keep(const QImage& picture) {
    for (QImage& slot : pool)
      if (slot.isNull()) {
        slot = picture;
        return;
      }
    if (pool.size() >= kPoolSize) pool.erase(pool.begin());
    pool.push_back(picture);
  }
};

DisplayScaler::DisplayScaler() = default;
DisplayScaler::~DisplayScaler() = default;

void DisplayScaler::request(QSize size, qint64 frameSerial) {
  if (!acceptable(size)) return;
  std::lock_guard lock(mutex_);
  auto it = requests_.find(size);
  if (it == requests_.end()) {
    if (int(requests_.size()) >= kMaxRequests) {
      // Forget the oldest request; its views fall back to scaling the picture themselves.
      auto oldest = std::min_element(requests_.begin(), requests_.end(), [](const auto& a, const auto& b) {
        return a.second.order < b.second.order;
      });
      requests_.erase(oldest);
    }
    it = requests_.emplace(size, Request{}).first;
  }
  ++it->second.refs;
  it->second.order = nextOrder_++;
  it->second.lastUsed = frameSerial;
}

void DisplayScaler::release(QSize size) {
  std::lock_guard lock(mutex_);
  auto it = requests_.find(size);
  if (it == requests_.end()) return;
  if (--it->second.refs <= 0) requests_.erase(it);
}

void DisplayScaler::markUsed(QSize size, qint64 frameSerial) {
  std::lock_guard lock(mutex_);
  auto it = requests_.find(size);
  if (it != requests_.end()) it->second.lastUsed = std::max(it->second.lastUsed, frameSerial);
}

bool DisplayScaler::isRequested(QSize size) const {
  std::lock_guard lock(mutex_);
  return requests_.count(size) > 0;
}

std::vector<QSize> DisplayScaler::activeSizes(qint64 frameSerial) const {
  std::vector<std::pair<quint64, QSize>> recent;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [size, r] : requests_)
      if (frameSerial - r.lastUsed <= kIdleFrames) recent.emplace_back(r.order, size);
  }
  std::sort(recent.begin(), recent.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (recent.size() > std::size_t(kMaxScaledSizes)) recent.resize(kMaxScaledSizes);
  std::vector<QSize> sizes;
  sizes.reserve(recent.size());
  for (const auto& r : recent) sizes.push_back(r.second);
  return sizes;
}

QImage DisplayScaler::scale(const QImage& frame, QSize size) {
  if (!acceptable(size) || frame.isNull()) return {};
  AVPixelFormat in = AV_PIX_FMT_NONE;
  if (frame.format() == QImage::Format_BGR888) in = AV_PIX_FMT_BGR24;
  // Native-endian 0xffRRGGBB words; the fourth byte is ignored and written opaque.
  else if (frame.format() == QImage::Format_RGB32) in = AV_PIX_FMT_0RGB32;
  if (in == AV_PIX_FMT_NONE) return {};

  // Already what a view of its own size paints: shared, not copied.
  if (frame.format() == QImage::Format_RGB32 && frame.size() == size) return frame;

  std::unique_ptr<Context>& context = contexts_[size];
  if (!context) context = std::make_unique<Context>();
  Context& c = *context;
  QImage out = c.take(size);
  if (out.isNull()) return {};
  uint8_t* const outBits = out.bits();  // not shared: no copy, a new cache key
  const int sw = frame.width(), sh = frame.height(), dw = size.width(), dh = size.height();
  const uint8_t* const src[4] = {frame.constBits(), nullptr, nullptr, nullptr};
  const int srcStride[4] = {int(frame.bytesPerLine()), 0, 0, 0};
  uint8_t* const dst[4] = {outBits, nullptr, nullptr, nullptr};
  const int dstStride[4] = {int(out.bytesPerLine()), 0, 0, 0};

  if (frame.size() == size) {
    if (!prepare(c.convert, sw, sh, in, dw, dh, AV_PIX_FMT_RGB32, SWS_POINT)) return {};
    if (sws_scale(c.convert.get(), src, srcStride, 0, sh, dst, dstStride) != dh) return {};
    c.keep(out);
    return out;
  }

  // A 32-bit frame for a smaller view: halved and interpolated directly, several times cheaper
  // than going through planes.
  if (frame.format() == QImage::Format_RGB32 && dw <= sw && dh <= sh) {
    if (!shrinkRgb32(frame, out, c.shrink, c.rows)) return {};
    c.keep(out);
    return out;
  }

  if (!prepare(c.split, sw, sh, in, sw, sh, AV_PIX_FMT_GBRP, SWS_POINT) ||
      !prepare(c.plane, sw, sh, AV_PIX_FMT_GRAY8, dw, dh, AV_PIX_FMT_GRAY8, kPlaneScaleFlags) ||
      !prepare(c.merge, dw, dh, AV_PIX_FMT_GBRP, dw, dh, AV_PIX_FMT_RGB32, SWS_POINT))
    return {};
  const std::size_t sourcePlane = std::size_t(sw) * std::size_t(sh);
  const std::size_t scaledPlane = std::size_t(dw) * std::size_t(dh);
  c.source.resize(3 * sourcePlane);
  c.scaled.resize(3 * scaledPlane);
  uint8_t* const sourcePlanes[4] = {c.source.data(), c.source.data() + sourcePlane,
                                    c.source.data() + 2 * sourcePlane, nullptr};
  uint8_t* const scaledPlanes[4] = {c.scaled.data(), c.scaled.data() + scaledPlane,
                                    c.scaled.data() + 2 * scaledPlane, nullptr};
  const int sourceStrides[4] = {sw, sw, sw, 0};
  const int scaledStrides[4] = {dw, dw, dw, 0};
  if (sws_scale(c.split.get(), src, srcStride, 0, sh, sourcePlanes, sourceStrides) != sh) return {};
  for (int i = 0; i < 3; ++i) {
    const uint8_t* const planeIn[4] = {sourcePlanes[i], nullptr, nullptr, nullptr};
    uint8_t* const planeOut[4] = {scaledPlanes[i], nullptr, nullptr, nullptr};
    const int inStride[4] = {sw, 0, 0, 0};
    const int outStride[4] = {dw, 0, 0, 0};
    if (sws_scale(c.plane.get(), planeIn, inStride, 0, sh, planeOut, outStride) != dh) return {};
  }
  if (sws_scale(c.merge.get(), scaledPlanes, scaledStrides, 0, dh, dst, dstStride) != dh) return {};
  c.keep(out);
  return out;
}

void DisplayScaler::forgetContextsExcept(const std::vector<QSize>& keep) {
  for (auto it = contexts_.begin(); it != contexts_.end();) {
    if (std::find(keep.begin(), keep.end(), it->first) == keep.end()) it = contexts_.erase(it);
    else ++it;
  }
}

}  // namespace qv
