#pragma once
// The display sizes the views of one engine ask for, and the frame thread's scaling of the
// published frame to them. Scaling a frame once on the frame thread for every view of that size
// is far cheaper than each view scaling it smoothly on the GUI thread. A 32-bit frame for a
// smaller view is shrunk directly (PictureShrink: SIMD halving, then area averaging); anything
// else goes through libswscale.
//
// Threads: request() and release() on the owner thread; markUsed() and activeSizes() on any
// thread (a mutex guards the requests); scale() on the frame thread only (it keeps the
// scaling contexts).
#include <QImage>
#include <QSize>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace qv {

class DisplayScaler {
public:
  // At most this many sizes are scaled; the oldest requests beyond it are left to the views.
  static constexpr int kMaxScaledSizes = 4;
  // A requested size that no view painted (or asked for again) during this many published
  // frames is no longer scaled, until a view paints at that size again.
  static constexpr qint64 kIdleFrames = 50;
  // Requests kept at all (each view holds one or two).
  static constexpr int kMaxRequests = 64;

  DisplayScaler();
  ~DisplayScaler();
  DisplayScaler(const DisplayScaler&) = delete;
  DisplayScaler& operator=(const DisplayScaler&) = delete;

  // Reference counted per size; views of the same size share one scaled picture. `frameSerial`
  // is the engine's published count now. Empty or absurd sizes are ignored.
  void request(QSize size, qint64 frameSerial);
  void release(QSize size);
  // A view painted at `size` (normal zoom): keeps a requested size scaled.
  void markUsed(QSize size, qint64 frameSerial);
  // The sizes to scale the frame numbered `frameSerial` to: requested, used lately, the most
  // recent requests first, at most kMaxScaledSizes.
  std::vector<QSize> activeSizes(qint64 frameSerial) const;
  bool isRequested(QSize size) const;

  // Frame thread: `frame` (BGR888 or RGB32) scaled to `size` as Format_RGB32; null on failure.
  // Scaling contexts of sizes not in `keep` are freed.
  QImage scale(const QImage& frame, QSize size);
  void forgetContextsExcept(const std::vector<QSize>& keep);

private:
  struct Request {
    int refs = 0;
    quint64 order = 0;  // larger = requested more recently
    qint64 lastUsed = 0;
  };
  struct SizeLess {
    bool operator()(const QSize& a, const QSize& b) const {
      return a.width() != b.width() ? a.width() < b.width() : a.height() < b.height();
    }
  };
  struct Context;

  mutable std::mutex mutex_;
  std::map<QSize, Request, SizeLess> requests_;
  quint64 nextOrder_ = 1;

  // Frame thread only.
  std::map<QSize, std::unique_ptr<Context>, SizeLess> contexts_;
};

// Largest display side accepted (far beyond any screen).
constexpr int kMaxDisplaySide = 16384;

}  // namespace qv
