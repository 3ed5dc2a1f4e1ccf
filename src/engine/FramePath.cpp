#include "engine/FramePath.h"

#include <QDateTime>
#include <algorithm>

namespace qv {

FramePath::FramePath(std::function<void()> published) : onPublished_(std::move(published)) {}

void FramePath::setProcessing(const VideoProcessingSettings& settings) {
  std::lock_guard lock(settingsMutex_);
  processing_ = settings;
  ++settingsGeneration_;
}

VideoProcessingSettings FramePath::processing() const {
  std::lock_guard lock(settingsMutex_);
  return processing_;
}

void FramePath::setOverlays(const OverlaySet& overlays) {
  std::lock_guard lock(settingsMutex_);
  overlays_ = overlays;
  ++settingsGeneration_;
}

OverlaySet FramePath::overlays() const {
  std::lock_guard lock(settingsMutex_);
  return overlays_;
}

void FramePath::setAnalyzer(FrameAnalyzer* analyzer) {
  std::lock_guard lock(hooksMutex_);
  analyzer_ = analyzer;
}

void FramePath::addFrameSink(PublishedFrameSink* sink) {
  std::lock_guard lock(hooksMutex_);
  if (sink && std::find(frameSinks_.begin(), frameSinks_.end(), sink) == frameSinks_.end())
    frameSinks_.push_back(sink);
}

void FramePath::removeFrameSink(PublishedFrameSink* sink) {
  std::lock_guard lock(hooksMutex_);
  std::erase(frameSinks_, sink);
}

void FramePath::addAudioSink(AudioSink* sink) {
  std::lock_guard lock(hooksMutex_);
  if (sink && std::find(audioSinks_.begin(), audioSinks_.end(), sink) == audioSinks_.end())
    audioSinks_.push_back(sink);
  audioSinkCount_ = int(audioSinks_.size());
}

void FramePath::removeAudioSink(AudioSink* sink) {
  std::lock_guard lock(hooksMutex_);
  std::erase(audioSinks_, sink);
  audioSinkCount_ = int(audioSinks_.size());
}

bool FramePath::hasBurnIn(const OverlaySet& overlays) {
  for (const ImageOverlay& o : overlays.images)
    if (o.visible && o.targetDisplay == -1 && !o.image.isNull()) return true;
  for (const TextOverlay& t : overlays.texts)
    if (t.visible && t.targetDisplay == -1 && !t.text.isEmpty()) return true;
  return false;
}

void FramePath::process(const QImage& decoded, qint64 frameTime100ns,
                        const SourcePicture& source) {
  if (!isEngineFrameFormat(decoded)) return;
  if (settingsGeneration_ != seenGeneration_) {
    std::lock_guard lock(settingsMutex_);
    seenGeneration_ = settingsGeneration_;
    frameProcessing_ = processing_;
    frameOverlays_ = overlays_;
    frameBurnIn_ = hasBurnIn(frameOverlays_);
  }
  QImage frame = applyVideoProcessing(decoded, frameProcessing_);
  {
    std::lock_guard lock(hooksMutex_);
    if (analyzer_) analyzer_->analyzeFrame(frame, frameTime100ns);
  }
  // Painting detaches the frame from any copy the analyzer kept, so it keeps the clean one.
  if (frameBurnIn_) burnInOverlays(frame, frameOverlays_, QDateTime::currentDateTime());
  {
    // Processing and burnt-in overlays write into a copy, so the same pixels mean an unchanged
    // picture.
    const SourcePicture unchanged =
        frame.constBits() == decoded.constBits() ? source : SourcePicture();
    std::lock_guard lock(hooksMutex_);
    for (PublishedFrameSink* sink : frameSinks_)
      sink->publishedFrame(frame, frameTime100ns, unchanged);
  }
  // Only the sizes views asked for, so a headless engine scales nothing.
  const std::vector<QSize> sizes = scaler_.activeSizes(published_);
  std::vector<std::pair<QSize, QImage>> displays;
  displays.reserve(sizes.size());
  for (const QSize& size : sizes) {
    QImage scaled = scaler_.scale(frame, size);
    if (!scaled.isNull()) displays.emplace_back(size, std::move(scaled));
  }
  scaler_.forgetContextsExcept(sizes);
  {
    std::lock_guard lock(latestMutex_);
    latest_ = frame;
    displays_.swap(displays);
  }
  ++published_;
  if (onPublished_) onPublished_();
}

void FramePath::audio(const qint16* samples, int frameCount, int channels, int sampleRate,
                      qint64 time100ns) {
  std::lock_guard lock(hooksMutex_);
  for (AudioSink* sink : audioSinks_)
    sink->audioSamples(samples, frameCount, channels, sampleRate, time100ns);
}

QImage FramePath::latestFrame() const {
  std::lock_guard lock(latestMutex_);
  return latest_;
}

FramePath::DisplayFrame FramePath::displayFrame(QSize size) {
  scaler_.markUsed(size, published_);
  std::lock_guard lock(latestMutex_);
  DisplayFrame out{latest_, {}};
  for (const auto& [s, picture] : displays_)
    if (s == size) out.scaled = picture;
  return out;
}

QImage FramePath::scaledFrame(QSize size) const {
  std::lock_guard lock(latestMutex_);
  for (const auto& [s, picture] : displays_)
    if (s == size) return picture;
  return {};
}

void FramePath::requestDisplaySize(QSize size) { scaler_.request(size, published_); }

void FramePath::releaseDisplaySize(QSize size) { scaler_.release(size); }

void FramePath::clearLatestFrame() {
  {
    std::lock_guard lock(latestMutex_);
    latest_ = QImage();
    displays_.clear();
  }
  std::lock_guard lock(hooksMutex_);
  for (PublishedFrameSink* sink : frameSinks_) sink->sourceInterrupted();
}

}  // namespace qv
