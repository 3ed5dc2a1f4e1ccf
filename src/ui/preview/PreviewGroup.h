#pragma once
// The camera dialog's live previews and the rule that only one of them runs at a time.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "engine/processing/VideoProcessing.h"
#include "setup/IPCamAddress.h"

namespace qv {

class CameraEngine;
class PreviewView;

struct PreviewSource {
  enum class Kind { Network, Webcam } kind = Kind::Network;
  IPCamConnection connection;  // Network
  QString deviceName;          // Webcam: capture device name
  int sizeIndex = 0;           // Webcam: resolution index
};

// The dialog's previews. Only one runs at a time: a webcam cannot be opened twice, so starting
// one stops every other first. Each view gets its own engine, made lazily by the factory.
class PreviewGroup : public QObject {
  Q_OBJECT
public:
  using EngineFactory = std::function<std::unique_ptr<CameraEngine>()>;
  explicit PreviewGroup(EngineFactory makeEngine, QObject* parent = nullptr);
  ~PreviewGroup() override;  // stops every preview
  // Stops the others, points `view` at its engine, sets the source and `processing`, starts
  // the preview. False when there was nothing to open (no device, empty address).
  bool start(PreviewView* view, const PreviewSource& source,
             const VideoProcessingSettings& processing = {});
  void stop(PreviewView* view);
  void stopAll();
  bool isRunning(PreviewView* view) const;
  CameraEngine* engineOf(PreviewView* view) const;  // for live effects; null when none yet

private:
  struct Entry {
    QPointer<PreviewView> view;
    std::unique_ptr<CameraEngine> engine;
    bool running = false;
  };
  Entry* entryOf(PreviewView* view);
  const Entry* entryOf(PreviewView* view) const;
  void stopEntry(Entry& entry);

  EngineFactory makeEngine_;
  std::map<PreviewView*, Entry> entries_;
};

}  // namespace qv
