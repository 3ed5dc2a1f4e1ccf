#pragma once
// The per-frame work of one engine instance, in this order:
//   decoded frame -> video processing -> motion analyzer (sees no overlay)
//   -> target display -1 overlays burnt in -> published frame
//   -> published-frame sinks (recorder...), the frame scaled to each display size a view asked
//      for (DisplayScaler), latest-frame and display slots, coalesced "frame available".
//
// Threads and ownership:
// - process() and audio() run on the engine's frame thread only.
// - Settings, overlays and hooks are changed on the owner (GUI) thread. Settings are copied
//   under settingsMutex_ and picked up by the frame thread at the start of the next frame, so a
//   change never lands in the middle of one.
// - hooksMutex_ is held while the analyzer and sinks run; removing a hook therefore returns only
//   once the frame thread no longer uses it. Hooks must not wait for the owner thread.
// - The latest-frame slot holds the last published frame (an implicitly shared QImage that is
//   never written after publication). Any thread may copy it; views read it when they paint.
//   The display slots hold that same frame scaled to the requested sizes; they are replaced
//   together with it, so a view never pairs a picture with another frame's.
#include "engine/DisplayScaler.h"
#include "engine/FrameAnalyzer.h"
#include "engine/MediaSinks.h"
#include "engine/processing/Overlays.h"
#include "engine/processing/VideoProcessing.h"

#include <QImage>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace qv {

class FramePath {
public:
  // `published` runs on the frame thread after every published frame.
  explicit FramePath(std::function<void()> published = {});

  // Owner thread.
  void setProcessing(const VideoProcessingSettings& settings);
  VideoProcessingSettings processing() const;
  void setOverlays(const OverlaySet& overlays);
  OverlaySet overlays() const;
  void setAnalyzer(FrameAnalyzer* analyzer);
  void addFrameSink(PublishedFrameSink* sink);
  void removeFrameSink(PublishedFrameSink* sink);
  void addAudioSink(AudioSink* sink);
  void removeAudioSink(AudioSink* sink);
  // Display sizes views paint at (device pixels), reference counted; see DisplayScaler.
  void requestDisplaySize(QSize size);
  void releaseDisplaySize(QSize size);
  bool displaySizeRequested(QSize size) const { return scaler_.isRequested(size); }

  // Frame thread.
  // `source` is the decoder's picture `decoded` was converted from, if any; sinks get it only
  // while the published frame is still that picture.
  void process(const QImage& decoded, qint64 frameTime100ns, const SourcePicture& source = {});
  void audio(const qint16* samples, int frameCount, int channels, int sampleRate, qint64 time100ns);
  bool wantsAudio() const { return audioSinkCount_ > 0; }

  // Any thread.
  QImage latestFrame() const;
  // The latest frame and, when the frame thread scaled it to `size`, that picture (else null).
  // Asking marks the size as painted, which keeps it scaled.
  struct DisplayFrame {
    QImage frame;
    QImage scaled;
  };
  DisplayFrame displayFrame(QSize size);
  // The frame thread's picture at `size` for the latest frame, null when there is none.
  QImage scaledFrame(QSize size) const;
  // Empties the latest-frame and display slots and tells the frame sinks that the pictures stopped, so that
  // nothing hands out a picture from before a loss or a stop as the current one.
  void clearLatestFrame();
  qint64 publishedCount() const { return published_; }

private:
  static bool hasBurnIn(const OverlaySet& overlays);

  std::function<void()> onPublished_;

  mutable std::mutex settingsMutex_;
  VideoProcessingSettings processing_;
  OverlaySet overlays_;
  std::atomic<quint64> settingsGeneration_{1};
  // Frame thread's copies.
  quint64 seenGeneration_ = 0;
  VideoProcessingSettings frameProcessing_;
  OverlaySet frameOverlays_;
  bool frameBurnIn_ = false;

  std::mutex hooksMutex_;
  FrameAnalyzer* analyzer_ = nullptr;
  std::vector<PublishedFrameSink*> frameSinks_;
  std::vector<AudioSink*> audioSinks_;
  std::atomic<int> audioSinkCount_{0};

  DisplayScaler scaler_;

  mutable std::mutex latestMutex_;
  QImage latest_;
  std::vector<std::pair<QSize, QImage>> displays_;
  std::atomic<qint64> published_{0};
};

}  // namespace qv
