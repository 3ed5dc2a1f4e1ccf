#include "engine/LiveSound.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include "engine/player/AudioRing.h"

namespace qv {

namespace {

constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
constexpr int kMaxInChannels = 8;
constexpr int kMaxOutChannels = 2;
constexpr int kMaxFramesPerCall = 1 << 20;  // more in one piece is damage, not sound

class SpeakerOutput : public SoundOutputDevice {
public:
  bool open(int& sampleRate, int& channels) override {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return false;
    const QAudioFormat preferred = device.preferredFormat();
    QAudioFormat format;
    format.setSampleFormat(QAudioFormat::Int16);
    format.setSampleRate(qBound(kMinRate, preferred.sampleRate() > 0 ? preferred.sampleRate() : 48000,
                                kMaxRate));
    format.setChannelCount(qBound(1, preferred.channelCount(), kMaxOutChannels));
    if (!device.isFormatSupported(format)) return false;
    sink_ = std::make_unique<QAudioSink>(device, format);
    sampleRate = format.sampleRate();
    channels = format.channelCount();
    return true;
  }
  void start(QIODevice& source) override {
    if (sink_) sink_->start(&source);
  }
  void stop() override {
    if (sink_) sink_->stop();
    sink_.reset();
  }
  ~SpeakerOutput() override { stop(); }

private:
  std::unique_ptr<QAudioSink> sink_;
};

}  // namespace

std::unique_ptr<SoundOutputDevice> makeSpeakerOutput() { return std::make_unique<SpeakerOutput>(); }

LiveSound::LiveSound(SoundOutputFactory factory) : factory_(std::move(factory)) {}

LiveSound::~LiveSound() { stop(); }

void LiveSound::setOutputFactory(SoundOutputFactory factory) { factory_ = std::move(factory); }

bool LiveSound::start() {
  if (device_) return true;
  if (!factory_) return false;
  std::unique_ptr<SoundOutputDevice> device = factory_();
  int rate = 0, channels = 0;
  if (!device || !device->open(rate, channels)) return false;
  if (rate < kMinRate || rate > kMaxRate || channels < 1 || channels > kMaxOutChannels) {
    device->stop();
    return false;
  }
  outRate_ = rate;
  outChannels_ = channels;
  ring_ = std::make_unique<AudioRing>(qsizetype(rate) * channels * qsizetype(sizeof(qint16)) *
                                      kBufferMs / 1000);
  ring_->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  converter_.reset();
  inChannels_ = inRate_ = 0;
  device_ = std::move(device);
  device_->start(*ring_);
  return true;
}

void LiveSound::stop() {
  if (device_) device_->stop();
  device_.reset();
  ring_.reset();
  converter_.reset();
  inChannels_ = inRate_ = 0;
  outRate_ = outChannels_ = 0;
}

bool LiveSound::ensureConverter(int channels, int sampleRate) {
  if (converter_ && channels == inChannels_ && sampleRate == inRate_) return true;
  converter_.reset();
  inChannels_ = channels;
  inRate_ = sampleRate;
  AVChannelLayout inLayout, outLayout;
  av_channel_layout_default(&inLayout, channels);
  av_channel_layout_default(&outLayout, outChannels_);
  SwrContext* swr = nullptr;
  const bool ok = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, outRate_, &inLayout,
                                      AV_SAMPLE_FMT_S16, sampleRate, 0, nullptr) >= 0 &&
                  swr_init(swr) >= 0;
  av_channel_layout_uninit(&inLayout);
  av_channel_layout_uninit(&outLayout);
  if (!ok) {
    swr_free(&swr);
    return false;
  }
  converter_.reset(swr);
  return true;
}

void LiveSound::audioSamples(const qint16* samples, int frameCount, int channels, int sampleRate,
                             qint64) {
  if (!ring_ || !samples || frameCount <= 0 || frameCount > kMaxFramesPerCall || channels < 1 ||
      channels > kMaxInChannels || sampleRate < kMinRate || sampleRate > kMaxRate)
    return;
  if (!ensureConverter(channels, sampleRate)) return;
  const int room = swr_get_out_samples(converter_.get(), frameCount);
  if (room <= 0) return;
  converted_.resize(size_t(room) * size_t(outChannels_));
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(converted_.data())};
  const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
  const int got = swr_convert(converter_.get(), out, room, in, frameCount);
  if (got <= 0) return;
  const qsizetype frameBytes = qsizetype(outChannels_) * qsizetype(sizeof(qint16));
  // Whole sample frames only, so that the channels never swap places after a partial push.
  const qsizetype fits = qMin<qsizetype>(got, ring_->free() / frameBytes);
  if (fits > 0) ring_->push(reinterpret_cast<const char*>(converted_.data()), fits * frameBytes);
  if (fits < got) dropped_ += got - fits;
}

}  // namespace qv
