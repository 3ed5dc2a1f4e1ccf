#include "engine/recording/AviRecorder.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/recording/AviFileWriter.h"
#include "engine/recording/RecordingFile.h"
#include "engine/recording/SequentialFileNames.h"
#include "engine/recording/VideoQuality.h"
#include "platform/Log.h"

namespace qv {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFlushEvery = std::chrono::seconds(1);
constexpr auto kSyncEvery = std::chrono::seconds(5);
constexpr int kFallbackFrameRate = 25;
constexpr int kMaxQueuedAudioSeconds = 10;
constexpr int kMaxNameAttempts = 1000;
constexpr int kExitWaitMs = 30000;

struct Item {
  enum Kind { Frame, Audio, Start, Split, Stop, Quit } kind = Frame;
  QImage image;
  SourcePicture source;
  qint64 time = 0;
  std::vector<qint16> samples;
  int frameCount = 0;
  int channels = 0;
  int rate = 0;
  RecordingSettings settings;
  quint64 generation = 0;
};

std::mutex g_liveMutex;
std::set<AviRecorder*>& liveRecorders() {
  static std::set<AviRecorder*> live;
  return live;
}

}  // namespace

struct AviRecorder::Impl {
  AviRecorder* q = nullptr;

  // Shared between the threads, under `mutex`.
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<Item> queue;
  int queuedFrames = 0;
  qint64 queuedAudioFrames = 0;
  bool busy = false;
  RecordingSettings settings;
  quint64 generation = 0;
  bool recording = false;
  std::array<qint64, 16> recentTimes{};
  qint64 recentCount = 0;
  int audioChannels = 0;
  int audioRate = 0;
  QString currentFile;
  FileFactory factory = [](const QString& path, int* error) {
    return RecordingFile::createNew(path, error);
  };
  std::atomic<quint64> dropped{0};
  std::atomic<bool> quiet{false};

  // Encoder thread only.
  AviFileWriter writer;
  RecordingSettings active;
  quint64 activeGeneration = 0;
  bool waitingForFrame = false;
  qint64 fileStart = 0;
  int fileRate = kFallbackFrameRate;
  Clock::time_point lastFlush;
  Clock::time_point lastSync;

  std::thread thread;

  void push(Item item) {
    {
      std::lock_guard lock(mutex);
      queue.push_back(std::move(item));
    }
    wake.notify_one();
  }

  int measuredFrameRate() const {
    std::lock_guard lock(mutex);
    if (recentCount < 4) return kFallbackFrameRate;
    const qint64 n = std::min<qint64>(recentCount, qint64(recentTimes.size()));
    std::vector<qint64> deltas;
    for (qint64 i = 1; i < n; ++i) {
      const qint64 a = recentTimes[size_t((recentCount - i) % recentTimes.size())];
      const qint64 b = recentTimes[size_t((recentCount - i - 1) % recentTimes.size())];
      if (a > b) deltas.push_back(a - b);
    }
    if (deltas.size() < 3) return kFallbackFrameRate;
    std::nth_element(deltas.begin(), deltas.begin() + qsizetype(deltas.size() / 2), deltas.end());
    const qint64 median = deltas[deltas.size() / 2];
    return qBound(1, int((10'000'000 + median / 2) / median), 60);
  }

  void report(const QString& message) {
    if (quiet) return;
    logLine(LogLevel::Error, message);
    emit q->recordingFailed(message);
  }

  // Ends the current recording because of an error; a later start begins afresh.
  void abandon(const QString& message) {
    const bool reported = finishFile();
    waitingForFrame = false;
    {
      std::lock_guard lock(mutex);
      if (generation == activeGeneration) recording = false;
    }
    if (!reported) report(message);
  }

  // Completes the open file. Returns true when a write error was reported on the way.
  bool finishFile() {
    if (!writer.isOpen()) return false;
    const QString path = writer.path();
    const bool whole = writer.finish();
    const int err = writer.writeErrno();
    {
      std::lock_guard lock(mutex);
      currentFile.clear();
    }
    if (err) {
      report(err == ENOSPC || err == EDQUOT
                 ? QStringLiteral("ERROR: Recording stopped, the disk is full: ") + path
                 : QStringLiteral("ERROR: Recording stopped, could not write ") + path + ": " +
                       QString::fromLocal8Bit(strerror(err)));
    }
    if (whole && !quiet) emit q->recordingCompleted(path);
    return err != 0;
  }

  bool openFile(const QImage& frame, qint64 time) {
    const QString folder = active.storagePath;
    if (folder.isEmpty()) {
      abandon(QStringLiteral("ERROR: No output folder is set for the recording"));
      return false;
    }
    if (!QDir().mkpath(folder)) {
      abandon(QStringLiteral("ERROR: Could not create the output folder ") + folder);
      return false;
    }
    std::unique_ptr<RecordingFile> file;
    QString path;
    int err = 0;
    for (int attempt = 0; attempt < kMaxNameAttempts && !file; ++attempt) {
      path = SequentialFileNames::instance().nextPath(folder, active.filePrefix,
                                                      QStringLiteral(".avi"));
      file = factory(path, &err);
      if (!file && err != EEXIST) break;
    }
    if (!file) {
      abandon(QStringLiteral("ERROR: Could not create the file ") + path + QStringLiteral(": ") +
              QString::fromLocal8Bit(strerror(err ? err : EEXIST)));
      return false;
    }

    AviFileFormat format;
    format.width = frame.width();
    format.height = frame.height();
    format.frameRate = active.frameRate > 0 ? active.frameRate : measuredFrameRate();
    format.compress = active.compress;
    format.videoQuality =
        active.videoQuality > 0 ? active.videoQuality : recordingVideoQuality();
    if (active.recordSound) {
      std::lock_guard lock(mutex);
      format.audioChannels = audioChannels;
      format.audioSampleRate = audioRate;
    }
    if (!writer.open(std::move(file), format, time)) {
      const QString error = writer.error();
      writer.finish();
      QFile::remove(path);  // the header never made it: nothing worth keeping
      abandon(QStringLiteral("ERROR: Could not start the recording ") + path + QStringLiteral(": ") +
              error);
      return false;
    }
    fileStart = time;
    fileRate = format.frameRate;
    waitingForFrame = false;
    lastFlush = lastSync = Clock::now();
    {
      std::lock_guard lock(mutex);
      currentFile = path;
    }
    if (!quiet) emit q->recordingStarted(path);
    return true;
  }

  void handleFrame(const Item& item) {
    if (!writer.isOpen() && !waitingForFrame) return;
    if (writer.isOpen() && active.splitIntervalMs > 0 &&
        item.time - fileStart >= active.splitIntervalMs * 10'000) {
      // Seamless continuation: this frame is the first of the next file.
      finishFile();
      waitingForFrame = true;
    }
    if (waitingForFrame && !openFile(item.image, item.time)) return;
    if (!writer.writeVideo(item.image, item.time, item.source.get())) {
      abandon(QStringLiteral("ERROR: Recording stopped: ") + writer.error());
      return;
    }
    const auto now = Clock::now();
    if (now - lastFlush >= kFlushEvery) {
      const bool toDisk = now - lastSync >= kSyncEvery;
      if (!writer.flush(toDisk)) {
        abandon(QStringLiteral("ERROR: Recording stopped: ") + writer.error());
        return;
      }
      lastFlush = now;
      if (toDisk) lastSync = now;
    }
  }

  void handleAudio(const Item& item) {
    if (!writer.isOpen()) return;
    if (!writer.writeAudio(item.samples.data(), item.frameCount, item.channels, item.rate,
                           item.time))
      abandon(QStringLiteral("ERROR: Recording stopped: ") + writer.error());
  }

  void run() {
    for (;;) {
      Item item;
      {
        std::unique_lock lock(mutex);
        busy = false;
        if (queue.empty()) idle.notify_all();
        wake.wait(lock, [this] { return !queue.empty(); });
        item = std::move(queue.front());
        queue.pop_front();
        busy = true;
        if (item.kind == Item::Frame) --queuedFrames;
        if (item.kind == Item::Audio) queuedAudioFrames -= item.frameCount;
      }
      switch (item.kind) {
        case Item::Frame: handleFrame(item); break;
        case Item::Audio: handleAudio(item); break;
        case Item::Start:
        case Item::Split:
          if (item.kind == Item::Split && !writer.isOpen() && !waitingForFrame) break;
          finishFile();
          active = item.settings;
          activeGeneration = item.generation;
          waitingForFrame = true;
          break;
        case Item::Stop:
          finishFile();
          waitingForFrame = false;
          break;
        case Item::Quit:
          finishFile();
          std::lock_guard lock(mutex);
          busy = false;
          idle.notify_all();
          return;
      }
    }
  }
};

AviRecorder::AviRecorder(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {
  d->q = this;
  d->thread = std::thread([this] { d->run(); });
  static std::once_flag exitHook;
  std::call_once(exitHook, [] { std::atexit(&AviRecorder::finishAllRecordings); });
  std::lock_guard lock(g_liveMutex);
  liveRecorders().insert(this);
}

AviRecorder::~AviRecorder() {
  {
    std::lock_guard lock(g_liveMutex);
    liveRecorders().erase(this);
  }
  stopRecording();
  Item quit;
  quit.kind = Item::Quit;
  d->push(std::move(quit));
  if (d->thread.joinable()) d->thread.join();
}

void AviRecorder::setSettings(const RecordingSettings& settings) {
  std::lock_guard lock(d->mutex);
  d->settings = settings;
}

RecordingSettings AviRecorder::settings() const {
  std::lock_guard lock(d->mutex);
  return d->settings;
}

void AviRecorder::startRecording() {
  Item item;
  {
    std::lock_guard lock(d->mutex);
    item.kind = Item::Start;
    item.settings = d->settings;
    item.generation = ++d->generation;
    d->recording = true;
  }
  d->push(std::move(item));
}

void AviRecorder::continueInNewFile() {
  Item item;
  {
    std::lock_guard lock(d->mutex);
    if (!d->recording) return;
    item.kind = Item::Split;
    item.settings = d->settings;
    item.generation = d->generation;
  }
  d->push(std::move(item));
}

void AviRecorder::stopRecording() {
  {
    std::lock_guard lock(d->mutex);
    if (!d->recording) return;
    d->recording = false;
    ++d->generation;
  }
  Item item;
  item.kind = Item::Stop;
  d->push(std::move(item));
}

bool AviRecorder::isRecording() const {
  std::lock_guard lock(d->mutex);
  return d->recording;
}

bool AviRecorder::waitForIdle(int timeoutMs) {
  std::unique_lock lock(d->mutex);
  return d->idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return d->queue.empty() && !d->busy; });
}

quint64 AviRecorder::droppedFrames() const { return d->dropped; }

QString AviRecorder::currentFile() const {
  std::lock_guard lock(d->mutex);
  return d->currentFile;
}

void AviRecorder::setFileFactory(FileFactory factory) {
  std::lock_guard lock(d->mutex);
  if (factory) d->factory = std::move(factory);
}

bool AviRecorder::mpeg4EncoderAvailable() { return AviFileWriter::mpeg4EncoderAvailable(); }

void AviRecorder::finishAllRecordings() {
  std::lock_guard lock(g_liveMutex);
  for (AviRecorder* r : liveRecorders()) {
    r->d->quiet = true;
    r->stopRecording();
  }
  for (AviRecorder* r : liveRecorders()) r->waitForIdle(kExitWaitMs);
}

void AviRecorder::publishedFrame(const QImage& frame, qint64 frameTime100ns,
                                 const SourcePicture& source) {
  {
    std::lock_guard lock(d->mutex);
    d->recentTimes[size_t(d->recentCount % qint64(d->recentTimes.size()))] = frameTime100ns;
    ++d->recentCount;
    if (!d->recording || frame.isNull()) return;
    if (d->queuedFrames >= qMax(1, d->settings.queueFrames)) {
      ++d->dropped;
      return;
    }
    Item item;
    item.kind = Item::Frame;
    item.image = frame;
    item.source = source;
    item.time = frameTime100ns;
    d->queue.push_back(std::move(item));
    ++d->queuedFrames;
  }
  d->wake.notify_one();
}

void AviRecorder::audioSamples(const qint16* samples, int frameCount, int channels,
                               int sampleRate, qint64 time100ns) {
  if (!samples || frameCount <= 0 || channels <= 0 || channels > 8 || sampleRate <= 0) return;
  {
    std::lock_guard lock(d->mutex);
    const bool formatChanged = channels != d->audioChannels || sampleRate != d->audioRate;
    d->audioChannels = channels;
    d->audioRate = sampleRate;
    // A file keeps the sound format it was opened with; other blocks are left out.
    if (!d->recording || formatChanged) return;
    if (d->queuedAudioFrames + frameCount > qint64(kMaxQueuedAudioSeconds) * sampleRate) return;
    Item item;
    item.kind = Item::Audio;
    item.samples.assign(samples, samples + qsizetype(frameCount) * channels);
    item.frameCount = frameCount;
    item.channels = channels;
    item.rate = sampleRate;
    item.time = time100ns;
    d->queue.push_back(std::move(item));
    d->queuedAudioFrames += frameCount;
  }
  d->wake.notify_one();
}

}  // namespace qv
