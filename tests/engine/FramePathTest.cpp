#include "engine/FramePath.h"

#include <gtest/gtest.h>

#include <QList>

#include "engine/FfmpegHandles.h"

namespace {

struct RecordingAnalyzer : qv::FrameAnalyzer {
  QList<QImage> frames;
  QList<qint64> times;
  void analyzeFrame(const QImage& frame, qint64 t) override {
    frames << frame.copy();
    times << t;
  }
};

struct RecordingSink : qv::PublishedFrameSink {
  QList<QImage> frames;
  QList<bool> withSource;
  void publishedFrame(const QImage& frame, qint64, const qv::SourcePicture& source) override {
    frames << frame.copy();
    withSource << bool(source);
  }
};

QImage uniform(QSize size, uchar b, uchar g, uchar r) {
  QImage img(size, QImage::Format_BGR888);
  for (int y = 0; y < img.height(); ++y) {
    uchar* p = img.scanLine(y);
    for (int x = 0; x < img.width(); ++x) {
      p[3 * x] = b;
      p[3 * x + 1] = g;
      p[3 * x + 2] = r;
    }
  }
  return img;
}

std::array<int, 3> bgrAt(const QImage& img, int x, int y) {
  const uchar* p = img.constScanLine(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

// Privacy mask: left half grey 17 (drawn), right half black (transparent), stretched.
qv::OverlaySet privacyMask() {
  QImage mask(2, 1, QImage::Format_RGB32);
  mask.setPixel(0, 0, qRgb(17, 17, 17));
  mask.setPixel(1, 0, qRgb(0, 0, 0));
  qv::OverlaySet set;
  qv::ImageOverlay& slot = set.images[4];
  slot.image = mask;
  slot.visible = true;
  slot.alphaBlend = false;
  slot.blackTransparent = true;
  slot.stretch = true;
  slot.targetDisplay = -1;
  return set;
}

}  // namespace

TEST(FramePath, EffectsComeBeforeTheAnalyzerAndBurnInAfterIt) {
  qv::FramePath path;
  RecordingAnalyzer analyzer;
  RecordingSink sink;
  path.setAnalyzer(&analyzer);
  path.addFrameSink(&sink);
  qv::VideoProcessingSettings effects;
  effects.invertColors = true;
  path.setProcessing(effects);
  path.setOverlays(privacyMask());

  const QImage decoded = uniform({16, 4}, 10, 20, 30);
  path.process(decoded, 1234);

  ASSERT_EQ(analyzer.frames.size(), 1);
  ASSERT_EQ(sink.frames.size(), 1);
  EXPECT_EQ(analyzer.times.value(0), 1234);
  const std::array<int, 3> inverted{245, 235, 225};
  // The analyzer sees the effect but no overlay, on both halves.
  EXPECT_EQ(bgrAt(analyzer.frames[0], 0, 1), inverted);
  EXPECT_EQ(bgrAt(analyzer.frames[0], 15, 1), inverted);
  // The published frame carries the mask where it is drawn, the effect elsewhere.
  EXPECT_EQ(bgrAt(sink.frames[0], 0, 1), (std::array<int, 3>{17, 17, 17}));
  EXPECT_EQ(bgrAt(sink.frames[0], 15, 1), inverted);
  // The slot holds the same published picture; the decoded input is untouched.
  EXPECT_EQ(path.latestFrame(), sink.frames[0]);
  EXPECT_EQ(bgrAt(decoded, 0, 1), (std::array<int, 3>{10, 20, 30}));
}

TEST(FramePath, HooksAndSettingsChangeBetweenFrames) {
  int notified = 0;
  qv::FramePath path([&] { ++notified; });
  RecordingAnalyzer analyzer;
  RecordingSink sink;
  path.setAnalyzer(&analyzer);
  path.addFrameSink(&sink);
  path.addFrameSink(&sink);  // attaching twice feeds once
  path.process(uniform({4, 4}, 1, 2, 3), 1);
  path.setAnalyzer(nullptr);
  path.removeFrameSink(&sink);
  qv::VideoProcessingSettings effects;
  effects.invertColors = true;
  path.setProcessing(effects);
  path.process(uniform({4, 4}, 1, 2, 3), 2);

  EXPECT_EQ(analyzer.frames.size(), 1);
  EXPECT_EQ(sink.frames.size(), 1);
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(bgrAt(path.latestFrame(), 0, 0), (std::array<int, 3>{254, 253, 252}));
  // Frames of another layout never enter the path.
  path.process(QImage(4, 4, QImage::Format_Grayscale8), 3);
  EXPECT_EQ(path.publishedCount(), 2);
  path.clearLatestFrame();
  EXPECT_TRUE(path.latestFrame().isNull());
}

// The recorder encodes the decoder's picture instead of the published frame when it gets one,
// so it may get one only while the two are the same picture.
TEST(FramePath, HandsTheDecodersPictureOnOnlyWhileThePublishedFrameIsThatPicture) {
  AVFrame* picture = av_frame_alloc();
  picture->format = AV_PIX_FMT_YUV420P;
  picture->width = 16;
  picture->height = 4;
  ASSERT_GE(av_frame_get_buffer(picture, 0), 0);
  const qv::SourcePicture source = qv::ff::sharePicture(picture);
  av_frame_free(&picture);
  qv::VideoProcessingSettings inverted;
  inverted.invertColors = true;
  struct Case {
    const char* what;
    bool effect;
    bool mask;
    bool expected;
  } cases[] = {
      {"unchanged", false, false, true},
      {"video effect", true, false, false},
      {"burnt-in overlay", false, true, false},
  };
  for (const Case& c : cases) {
    qv::FramePath path;
    RecordingSink sink;
    path.addFrameSink(&sink);
    if (c.effect) path.setProcessing(inverted);
    if (c.mask) path.setOverlays(privacyMask());
    path.process(uniform({16, 4}, 10, 20, 30), 1, source);
    path.process(uniform({16, 4}, 10, 20, 30), 2);  // a source without one
    EXPECT_EQ(sink.withSource, (QList<bool>{c.expected, false})) << c.what;
  }
}

TEST(FramePath, AudioReachesSinksOnlyWhileOneIsAttached) {
  struct Sink : qv::AudioSink {
    int calls = 0;
    void audioSamples(const qint16*, int, int, int, qint64) override { ++calls; }
  } sink;
  qv::FramePath path;
  EXPECT_FALSE(path.wantsAudio());
  path.addAudioSink(&sink);
  EXPECT_TRUE(path.wantsAudio());
  const qint16 samples[4] = {1, 2, 3, 4};
  path.audio(samples, 2, 2, 8000, 0);
  path.removeAudioSink(&sink);
  EXPECT_FALSE(path.wantsAudio());
  path.audio(samples, 2, 2, 8000, 0);
  EXPECT_EQ(sink.calls, 1);
}
