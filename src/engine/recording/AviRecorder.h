#pragma once
// The recording side of a camera's engine: takes every published frame (and the sound) on the
// frame thread, queues it, and writes AVI files on its own encoder thread with sequential names,
// splitting long recordings into several files.
//
// Threads and ownership: publishedFrame() and audioSamples() are called on the engine's frame
// thread and only copy (QImage shares its pixels) into the queue; when the queue holds
// `queueFrames` frames the newest frame is dropped and counted, so a slow disk never stalls
// detection. The control calls (settings, start, stop, continue) come from the owner's thread
// and travel through the same queue, so frames published before a stop end up in the file. The
// encoder thread owns the open file. Signals are emitted from the encoder thread and therefore
// reach receivers living in other threads as queued calls.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "engine/MediaSinks.h"
#include "engine/recording/RecordingSettings.h"

namespace qv {

class RecordingFile;

class AviRecorder : public QObject, public PublishedFrameSink, public AudioSink {
  Q_OBJECT
public:
  using FileFactory =
      std::function<std::unique_ptr<RecordingFile>(const QString& path, int* error)>;

  explicit AviRecorder(QObject* parent = nullptr);
  ~AviRecorder() override;  // completes the file being written

  // The settings the next file is made with (StoragePath, prefix, split interval, compression,
  // sound). A running file keeps the ones it was started with.
  void setSettings(const RecordingSettings& settings);
  RecordingSettings settings() const;

  // Starts recording into a new file (opened with the first frame that follows). While a
  // recording runs, this continues at once in a new file with the current settings, e.g. an
  // alert that interrupts a scheduled recording with the "_alert_" prefix.
  void startRecording();
  void continueInNewFile();
  void stopRecording();
  bool isRecording() const;

  // Waits until every queued frame and command has been handled; true when that happened
  // within `timeoutMs`.
  bool waitForIdle(int timeoutMs);
  quint64 droppedFrames() const;
  QString currentFile() const;  // the file being written, empty when none

  // How files are created; tests put a layer under the recorder that fails like a full disk.
  void setFileFactory(FileFactory factory);

  static bool mpeg4EncoderAvailable();
  // Completes the files of every live recorder. Installed as an exit handler so that ending the
  // program without its shutdown steps still leaves complete files; also callable directly.
  static void finishAllRecordings();

  // With `source` (a YUV 4:2:0 picture of the frame's size) the encoder takes it as it is.
  void publishedFrame(const QImage& frame, qint64 frameTime100ns,
                      const SourcePicture& source = {}) override;
  void audioSamples(const qint16* samples, int frameCount, int channels, int sampleRate,
                    qint64 time100ns) override;

signals:
  void recordingStarted(const QString& path);
  void recordingCompleted(const QString& path);
  // The recording ended or could not start; `message` is also in the event log. A file that
  // was written in part is still completed (and announced by recordingCompleted).
  void recordingFailed(const QString& message);

private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace qv
