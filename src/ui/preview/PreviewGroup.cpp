#include "ui/preview/PreviewGroup.h"

#include "camera/runtime/CameraEngine.h"
#include "ui/preview/PreviewView.h"

namespace qv {

PreviewGroup::PreviewGroup(EngineFactory makeEngine, QObject* parent)
    : QObject(parent), makeEngine_(std::move(makeEngine)) {}

PreviewGroup::~PreviewGroup() {
  stopAll();
  // Views may outlive the group: they must not keep pointing at engines that go now.
  for (auto& [key, entry] : entries_)
    if (entry.view && entry.view->engine() == entry.engine.get()) entry.view->setEngine(nullptr);
}

PreviewGroup::Entry* PreviewGroup::entryOf(PreviewView* view) {
  const auto it = entries_.find(view);
  return it == entries_.end() ? nullptr : &it->second;
}

const PreviewGroup::Entry* PreviewGroup::entryOf(PreviewView* view) const {
  const auto it = entries_.find(view);
  return it == entries_.end() ? nullptr : &it->second;
}

void PreviewGroup::stopEntry(Entry& entry) {
  entry.running = false;
  if (entry.engine && !entry.engine->isStopped()) entry.engine->Stop();
}

bool PreviewGroup::start(PreviewView* view, const PreviewSource& source,
                         const VideoProcessingSettings& processing) {
  if (!view) return false;
  // A webcam opens only once: every other preview lets go of its source first, even when this
  // one turns out to have nothing to open.
  for (auto& [key, entry] : entries_)
    if (key != view) stopEntry(entry);

  Entry* entry = entryOf(view);
  if (!entry) {
    if (!makeEngine_) return false;
    std::unique_ptr<CameraEngine> engine = makeEngine_();
    if (!engine) return false;
    Entry fresh;
    fresh.view = view;
    fresh.engine = std::move(engine);
    entry = &entries_.emplace(view, std::move(fresh)).first->second;
    // A view that goes away takes its engine with it; a new view at the same address must not
    // inherit it.
    connect(view, &QObject::destroyed, this, [this, view] {
      if (Entry* gone = entryOf(view)) {
        stopEntry(*gone);
        entries_.erase(view);
      }
    });
  }
  CameraEngine& engine = *entry->engine;
  // The engine keeps a running session on StartPreview; a new source needs a fresh one.
  stopEntry(*entry);
  view->setEngine(&engine);

  bool openable = false;
  if (source.kind == PreviewSource::Kind::Webcam) {
    openable = !source.deviceName.isEmpty() &&
               engine.setCaptureDevice(source.deviceName, qMax(0, source.sizeIndex));
  } else {
    openable = !source.connection.url.isEmpty();
    if (openable) engine.setNetworkSource(source.connection);
  }
  if (!openable) {
    engine.setNoSource();
    view->refreshPicture();
    return false;
  }
  engine.setVideoProcessing(normalizedSettings(processing));
  // Returns at once: the engine opens the stream on its own thread and reports the first
  // picture through frameAvailable.
  entry->running = engine.StartPreview();
  return entry->running;
}

void PreviewGroup::stop(PreviewView* view) {
  if (Entry* entry = entryOf(view)) stopEntry(*entry);
}

void PreviewGroup::stopAll() {
  for (auto& [key, entry] : entries_) stopEntry(entry);
}

bool PreviewGroup::isRunning(PreviewView* view) const {
  const Entry* entry = entryOf(view);
  return entry && entry->running && entry->engine && !entry->engine->isStopped();
}

CameraEngine* PreviewGroup::engineOf(PreviewView* view) const {
  const Entry* entry = entryOf(view);
  return entry ? entry->engine.get() : nullptr;
}

}  // namespace qv
