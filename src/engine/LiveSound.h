#pragma once
// The camera's sound on the speakers ("Turn on sound"): the frame thread hands decoded 16-bit
// samples to LiveSound, which converts them to the output's rate and channel count with
// libswresample and puts them into a bounded ring that the output pulls from.
//
// Threads:
// - start(), stop() and isRunning() run on the owner thread (QAudioSink needs its event loop).
// - audioSamples() runs on the frame thread. The engine registers LiveSound with its frame path
//   only between start() and stop(), and removing a sink waits for a running call, so the two
//   sides never touch the converter at the same time.
// - The ring is the only shared state; a full ring drops new sound instead of waiting, so the
//   frame thread is never held up by the output.
#include "engine/FfmpegHandles.h"
#include "engine/MediaSinks.h"

#include <QIODevice>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace qv {

class AudioRing;

// Where the sound goes: the speakers, or a stand-in in tests. Owner thread.
class SoundOutputDevice {
public:
  virtual ~SoundOutputDevice() = default;
  // Opens the output for interleaved signed 16-bit samples and tells its rate and channels.
  // False when there is no usable output (no sound device, a box without sound).
  virtual bool open(int& sampleRate, int& channels) = 0;
  // Starts pulling from `source` (opened for reading).
  virtual void start(QIODevice& source) = 0;
  virtual void stop() = 0;
};

using SoundOutputFactory = std::function<std::unique_ptr<SoundOutputDevice>()>;

// The default output device through QAudioSink.
std::unique_ptr<SoundOutputDevice> makeSpeakerOutput();

class LiveSound : public AudioSink {
public:
  // Sound kept waiting for the output at most, in milliseconds.
  static constexpr int kBufferMs = 500;

  explicit LiveSound(SoundOutputFactory factory = makeSpeakerOutput);
  ~LiveSound() override;
  LiveSound(const LiveSound&) = delete;
  LiveSound& operator=(const LiveSound&) = delete;

  void setOutputFactory(SoundOutputFactory factory);
  // Opens the output; false (and nothing plays) when there is none.
  bool start();
  void stop();
  bool isRunning() const { return device_ != nullptr; }
  int outputRate() const { return outRate_; }
  int outputChannels() const { return outChannels_; }
  // Sample frames dropped because the output did not keep up (any thread).
  qint64 droppedFrames() const { return dropped_; }

  void audioSamples(const qint16* samples, int frameCount, int channels, int sampleRate,
                    qint64 time100ns) override;

private:
  bool ensureConverter(int channels, int sampleRate);

  SoundOutputFactory factory_;
  std::unique_ptr<SoundOutputDevice> device_;
  std::unique_ptr<AudioRing> ring_;
  int outRate_ = 0;
  int outChannels_ = 0;
  // Frame thread only.
  ff::Resampler converter_;
  int inChannels_ = 0;
  int inRate_ = 0;
  std::vector<qint16> converted_;
  std::atomic<qint64> dropped_{0};
};

}  // namespace qv
