#pragma once
// A stand-in for the speakers: opens with a chosen format (or refuses, like a box without a
// sound device), and lets the test pull what reached it, or pull nothing at all.
#include "engine/LiveSound.h"

#include <QIODevice>
#include <cmath>
#include <memory>
#include <vector>

namespace qvtest {

struct SpeakerState {
  bool refuse = false;  // no usable output
  int rate = 22050;
  int channels = 2;
  int opened = 0;
  int stopped = 0;
  QIODevice* source = nullptr;  // while started
  std::vector<qint16> heard;    // interleaved, what drain() pulled

  // Reads everything the output holds now, as a sound card would; returns the frames read.
  qsizetype drain() {
    if (!source) return 0;
    const QByteArray bytes = source->readAll();
    const auto* s = reinterpret_cast<const qint16*>(bytes.constData());
    heard.insert(heard.end(), s, s + bytes.size() / qsizetype(sizeof(qint16)));
    return bytes.size() / qsizetype(sizeof(qint16)) / channels;
  }
  qsizetype heardFrames() const { return qsizetype(heard.size()) / channels; }
  // The tone's frequency on `channel`, from its rising zero crossings; 0 without sound.
  double frequency(int channel) const {
    int crossings = 0;
    qsizetype first = -1, last = -1;
    for (qsizetype i = 1; i < heardFrames(); ++i) {
      if (heard[size_t((i - 1) * channels + channel)] < 0 && heard[size_t(i * channels + channel)] >= 0) {
        if (first < 0) first = i;
        last = i;
        ++crossings;
      }
    }
    if (crossings < 2) return 0;
    return double(crossings - 1) * rate / double(last - first);
  }
};

class FakeSpeakers : public qv::SoundOutputDevice {
public:
  explicit FakeSpeakers(SpeakerState& state) : state_(state) {}
  bool open(int& sampleRate, int& channels) override {
    if (state_.refuse) return false;
    ++state_.opened;
    sampleRate = state_.rate;
    channels = state_.channels;
    return true;
  }
  void start(QIODevice& source) override { state_.source = &source; }
  void stop() override {
    ++state_.stopped;
    state_.source = nullptr;
  }

private:
  SpeakerState& state_;
};

inline qv::SoundOutputFactory fakeSpeakers(SpeakerState& state) {
  return [&state] { return std::make_unique<FakeSpeakers>(state); };
}

}  // namespace qvtest
