// The camera's sound on its way to the speakers: conversion to the output's format, the bounded
// hand-over, and a box without a sound device.
#include "FakeSpeakers.h"
#include "engine/LiveSound.h"
#include "engine/TVideoGrabber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using qvtest::SpeakerState;

namespace {

// `seconds` of a `hz` tone, interleaved, the same on every channel.
std::vector<qint16> tone(int rate, int channels, double hz, double seconds) {
  const int frames = int(rate * seconds);
  std::vector<qint16> out(size_t(frames) * size_t(channels));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      out[size_t(i * channels + c)] =
          qint16(12000 * std::sin(2 * std::numbers::pi * hz * i / rate));
  return out;
}

// Hands `samples` over in pieces the size a decoder delivers, draining after each when asked.
void feed(qv::LiveSound& sound, const std::vector<qint16>& samples, int rate, int channels,
          SpeakerState* drainInto) {
  const int piece = 1024;
  const int frames = int(samples.size()) / channels;
  for (int at = 0; at < frames; at += piece) {
    sound.audioSamples(samples.data() + size_t(at) * size_t(channels), std::min(piece, frames - at),
                       channels, rate, 0);
    if (drainInto) drainInto->drain();
  }
}

}  // namespace

TEST(LiveSound, ReachesTheOutputInItsRateAndChannels) {
  const struct {
    int inRate, inChannels, outRate, outChannels;
  } cases[] = {{44100, 1, 22050, 2}, {48000, 2, 44100, 1}, {8000, 1, 48000, 2}, {44100, 6, 48000, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inRate << "/" << c.inChannels << " -> " << c.outRate << "/"
                                    << c.outChannels);
    SpeakerState speakers;
    speakers.rate = c.outRate;
    speakers.channels = c.outChannels;
    qv::LiveSound sound(qvtest::fakeSpeakers(speakers));
    ASSERT_TRUE(sound.start());
    feed(sound, tone(c.inRate, c.inChannels, 1000, 1.0), c.inRate, c.inChannels, &speakers);
    // One second in, about one second out (less the converter's short delay).
    EXPECT_GT(speakers.heardFrames(), c.outRate * 9 / 10);
    EXPECT_LE(speakers.heardFrames(), c.outRate + 64);
    for (int ch = 0; ch < c.outChannels; ++ch) EXPECT_NEAR(speakers.frequency(ch), 1000, 20) << ch;
    EXPECT_EQ(sound.droppedFrames(), 0);
    sound.stop();
    EXPECT_EQ(speakers.stopped, 1);
    EXPECT_EQ(speakers.source, nullptr);
  }
}

TEST(LiveSound, ASlowOutputNeverHoldsUpTheFrameThreadAndTheBufferStaysBounded) {
  SpeakerState speakers;
  speakers.rate = 48000;
  speakers.channels = 2;
  qv::LiveSound sound(qvtest::fakeSpeakers(speakers));
  ASSERT_TRUE(sound.start());
  const qint64 bound = qint64(48000) * 2 * 2 * qv::LiveSound::kBufferMs / 1000;
  // Five seconds while the output takes nothing: each call returns, the rest is dropped.
  feed(sound, tone(48000, 2, 440, 5.0), 48000, 2, nullptr);
  EXPECT_LE(speakers.source->bytesAvailable(), bound);
  EXPECT_GT(speakers.source->bytesAvailable(), bound / 2);
  EXPECT_GT(sound.droppedFrames(), 48000 * 4);
  // Whole sample frames only: the channels never swap places.
  EXPECT_EQ(speakers.source->bytesAvailable() % 4, 0);
  // Once the output reads again, sound flows again.
  speakers.drain();
  speakers.heard.clear();
  feed(sound, tone(48000, 2, 440, 0.2), 48000, 2, &speakers);
  EXPECT_GT(speakers.heardFrames(), 48000 / 10);
}

TEST(LiveSound, WithoutAnOutputDeviceNothingPlaysAndNothingBreaks) {
  SpeakerState speakers;
  speakers.refuse = true;
  qv::LiveSound sound(qvtest::fakeSpeakers(speakers));
  EXPECT_FALSE(sound.start());
  EXPECT_FALSE(sound.isRunning());
  const std::vector<qint16> samples = tone(44100, 1, 440, 0.1);
  sound.audioSamples(samples.data(), int(samples.size()), 1, 44100, 0);

  // The engine reports the real state.
  qv::TVideoGrabber g;
  g.setSoundOutputFactory(qvtest::fakeSpeakers(speakers));
  EXPECT_FALSE(g.setAudioRendering(true));
  EXPECT_FALSE(g.AudioRendering());
  speakers.refuse = false;
  EXPECT_TRUE(g.setAudioRendering(true));
  EXPECT_TRUE(g.AudioRendering());
  EXPECT_EQ(speakers.opened, 1);
  EXPECT_TRUE(g.setAudioRendering(true));  // already on: the output is not opened twice
  EXPECT_EQ(speakers.opened, 1);
  EXPECT_FALSE(g.setAudioRendering(false));
  EXPECT_FALSE(g.AudioRendering());
  EXPECT_EQ(speakers.stopped, 1);
}

TEST(LiveSound, DamagedSoundIsIgnored) {
  SpeakerState speakers;
  qv::LiveSound sound(qvtest::fakeSpeakers(speakers));
  ASSERT_TRUE(sound.start());
  const std::vector<qint16> samples(size_t(4096) * 16, 1000);
  const struct {
    const qint16* data;
    int frames, channels, rate;
  } cases[] = {{nullptr, 100, 1, 44100},        {samples.data(), 0, 1, 44100},
               {samples.data(), -5, 1, 44100},  {samples.data(), 100, 0, 44100},
               {samples.data(), 100, -2, 44100}, {samples.data(), 100, 9, 44100},
               {samples.data(), 100, 1, 0},      {samples.data(), 100, 1, -44100},
               {samples.data(), 100, 1, 100000000}, {samples.data(), 1 << 21, 1, 44100}};
  for (const auto& c : cases) sound.audioSamples(c.data, c.frames, c.channels, c.rate, 0);
  EXPECT_EQ(speakers.drain(), 0);
  // A good piece after the damaged ones still plays.
  sound.audioSamples(samples.data(), 4096, 1, 44100, 0);
  EXPECT_GT(speakers.drain(), 0);
}
