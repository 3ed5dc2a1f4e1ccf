#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "AviReadBack.h"
#include "MediaProbe.h"
#include "QuotaFile.h"
#include "RecorderEvents.h"
#include "SyntheticFrames.h"
#include "engine/FfmpegHandles.h"
#include "engine/recording/AviRecorder.h"
#include "engine/recording/SequentialFileNames.h"
#include "engine/recording/VideoQuality.h"
#include "platform/Log.h"

using namespace qv;
using namespace qvtest;

namespace {

constexpr int kFps = 15;

class AviRecorderTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    SequentialFileNames::instance().reset();
    setLogSink([this](const QString& line) { log << line; });
    settings.storagePath = dir.path() + "/videos";
    settings.filePrefix = "Garage_rec_";
    settings.frameRate = kFps;
  }
  void TearDown() override { setLogSink({}); }

  // Frames `first` .. `first + count - 1` at 640 x 480, 15 fps time stamps.
  void feed(AviRecorder& r, int first, int count, int width = 640, int height = 480) {
    for (int i = first; i < first + count; ++i) {
      r.publishedFrame(syntheticFrame(width, height, i), frameTime(i, kFps));
      if (i % 8 == 0) r.waitForIdle(10000);  // a camera's pace, not a burst
    }
  }
  QString video(const QString& name) const { return settings.storagePath + "/" + name; }

  QTemporaryDir dir;
  QStringList log;
  RecordingSettings settings;
};

}  // namespace

TEST_F(AviRecorderTest, RecordsAnXvidAviWithTheRightDurationAndFrameCount) {
  AviRecorder r;
  RecorderEvents events(r);
  r.setSettings(settings);
  r.startRecording();
  EXPECT_TRUE(r.isRecording());
  feed(r, 0, 60);
  r.stopRecording();
  ASSERT_TRUE(events.settle(r));
  EXPECT_FALSE(r.isRecording());

  const QString path = video("Garage_rec_000001.avi");
  EXPECT_EQ(events.started, QStringList{path});
  EXPECT_EQ(events.completed, QStringList{path});
  EXPECT_TRUE(events.failed.isEmpty());
  const ProbeResult p = probeMedia(path);
  ASSERT_TRUE(p.opened) << p.errorOutput.toStdString();
  EXPECT_EQ(p.formatName, "avi");
  EXPECT_EQ(p.video.codecName, "mpeg4");
  EXPECT_EQ(p.video.codecTag, "XVID");
  EXPECT_EQ(p.video.width, 640);
  EXPECT_EQ(p.video.height, 480);
  EXPECT_EQ(p.video.headerFrames, 60);
  EXPECT_EQ(p.video.decodedFrames, 60);
  EXPECT_NEAR(p.duration, 4.0, 0.07);
  EXPECT_TRUE(p.errorOutput.isEmpty()) << p.errorOutput.toStdString();
}

TEST_F(AviRecorderTest, SplitsSeamlesslyIntoConsecutivelyNumberedFiles) {
  settings.splitIntervalMs = 2000;
  AviRecorder r;
  RecorderEvents events(r);
  r.setSettings(settings);
  r.startRecording();
  feed(r, 0, 75);  // 5 s: 2 s + 2 s + 1 s
  r.stopRecording();
  ASSERT_TRUE(events.settle(r));

  const QStringList expected{video("Garage_rec_000001.avi"), video("Garage_rec_000002.avi"),
                             video("Garage_rec_000003.avi")};
  EXPECT_EQ(events.completed, expected);
  const qint64 frames[] = {30, 30, 15};
  qint64 total = 0;
  for (int i = 0; i < 3; ++i) {
    const ProbeResult p = probeMedia(expected[i]);
    ASSERT_TRUE(p.opened) << expected[i].toStdString();
    EXPECT_EQ(p.video.decodedFrames, frames[i]) << i;
    EXPECT_NEAR(p.duration, frames[i] / double(kFps), 0.07) << i;
    total += p.video.decodedFrames;
  }
  EXPECT_EQ(total, 75);  // nothing lost or doubled at the seams
}

TEST_F(AviRecorderTest, AlertDuringAScheduledRecordingContinuesInANewFileAtOnce) {
  AviRecorder r;
  RecorderEvents events(r);
  r.setSettings(settings);
  r.startRecording();
  feed(r, 0, 20);
  settings.filePrefix = "Garage_alert_";
  r.setSettings(settings);
  r.continueInNewFile();
  feed(r, 20, 25);
  r.stopRecording();
  ASSERT_TRUE(events.settle(r));
  EXPECT_EQ(events.completed,
            (QStringList{video("Garage_rec_000001.avi"), video("Garage_alert_000001.avi")}));
  EXPECT_EQ(probeMedia(events.completed.value(0)).video.decodedFrames, 20);
  EXPECT_EQ(probeMedia(events.completed.value(1)).video.decodedFrames, 25);
}

TEST_F(AviRecorderTest, GapsInTheStreamKeepTheWallClockDuration) {
  // 15 frames, 2 s without frames, 15 frames: 4 s of video.
  AviRecorder r;
  RecorderEvents events(r);
  r.setSettings(settings);
  r.startRecording();
  feed(r, 0, 15);
  feed(r, 45, 15);
  r.stopRecording();
  ASSERT_TRUE(events.settle(r));
  const ReadBack rb = readBack(events.completed.value(0));
  EXPECT_EQ(rb.headerVideoFrames, 60);
  EXPECT_NEAR(rb.durationSeconds, 4.0, 0.07);
}

TEST_F(AviRecorderTest, RecordsTheSoundWithTheVideo) {
  settings.recordSound = true;
  AviRecorder r;
  RecorderEvents events(r);
  std::vector<qint16> block(2 * 16000 / kFps);
  for (size_t i = 0; i < block.size(); ++i) block[i] = qint16((i % 40) * 500 - 10000);
  r.audioSamples(block.data(), int(block.size() / 2), 2, 16000, 0);  // the source has sound
  r.setSettings(settings);
  r.startRecording();
  for (int i = 0; i < 45; ++i) {
    r.publishedFrame(syntheticFrame(320, 240, i), frameTime(i, kFps));
    r.audioSamples(block.data(), int(block.size() / 2), 2, 16000, frameTime(i, kFps));
    r.waitForIdle(10000);
  }
  r.stopRecording();
  ASSERT_TRUE(events.settle(r));
  const ProbeResult p = probeMedia(events.completed.value(0));
  ASSERT_TRUE(p.opened);
  EXPECT_EQ(p.audio.codecName, "pcm_s16le");
  EXPECT_NEAR(p.video.duration, 3.0, 0.1);
  const ReadBack rb = readBack(events.completed.value(0));
  EXPECT_NEAR(rb.audioBytes / (16000.0 * 2 * 2), 3.0, 0.1);  // seconds of 16 kHz stereo
}

TEST_F(AviRecorderTest, WithoutCompressionWritesRawVideoTheRightWayUp) {
  settings.compress = false;
  AviRecorder r;
  RecorderEvents events(r);
  r.setSettings(settings);
  r.startRecording();
  feed(r, 0, 5, 64, 48);
  r.stopRecording();
  ASSERT_TRUE(events.settle(r));
  const ProbeResult p = probeMedia(events.completed.value(0));
  EXPECT_EQ(p.video.codecName, "rawvideo");
  EXPECT_EQ(p.video.decodedFrames, 5);
  // The synthetic frame has a red band at the top: decode the first frame's top-left pixel.
  QProcess ff;
  ff.start("ffmpeg", {"-v", "error", "-i", events.completed.value(0), "-frames:v", "1", "-f",
                      "rawvideo", "-pix_fmt", "rgb24", "-"});
  ASSERT_TRUE(ff.waitForFinished(60000));
  const QByteArray rgb = ff.readAllStandardOutput();
  ASSERT_EQ(rgb.size(), 64 * 48 * 3);
  EXPECT_GT(uchar(rgb[0]), 150);  // red at the top
  EXPECT_LT(uchar(rgb[1]), 80);
  EXPECT_LT(uchar(rgb[(47 * 64) * 3]), 100);  // not red at the bottom
}

namespace {

// A decoder's picture of one colour (Y, U, V), in `format`.
SourcePicture planarPicture(int width, int height, AVPixelFormat format, int y, int u, int v) {
  AVFrame* f = av_frame_alloc();
  f->format = format;
  f->width = width;
  f->height = height;
  EXPECT_GE(av_frame_get_buffer(f, 0), 0);
  for (int row = 0; row < height; ++row) std::memset(f->data[0] + row * f->linesize[0], y, width);
  for (int row = 0; row < (height + 1) / 2; ++row) {
    std::memset(f->data[1] + row * f->linesize[1], u, (width + 1) / 2);
    std::memset(f->data[2] + row * f->linesize[2], v, (width + 1) / 2);
  }
  SourcePicture shared = ff::sharePicture(f);
  av_frame_free(&f);
  return shared;
}

QImage filled(int width, int height, QColor colour, QImage::Format format) {
  QImage img(width, height, format);
  img.fill(colour);
  return img;
}

}  // namespace

// The frame is red and the decoder's picture blue: the file shows which one was encoded. The
// picture is taken only when it needs no conversion; otherwise the frame is, as without one.
TEST_F(AviRecorderTest, EncodesTheDecodersPictureOnlyWhenItFitsTheFile) {
  struct Case {
    const char* what;
    bool compress;
    int width;
    int height;
    AVPixelFormat format;
    bool blue;
    QImage::Format frameFormat;  // the engine's frames are RGB32, BGR888 for a few sources
  } cases[] = {
      {"fits", true, 640, 480, AV_PIX_FMT_YUV420P, true, QImage::Format_RGB32},
      {"other size", true, 320, 240, AV_PIX_FMT_YUV420P, false, QImage::Format_RGB32},
      {"full-range", true, 640, 480, AV_PIX_FMT_YUVJ420P, false, QImage::Format_BGR888},
      {"4:2:2", true, 640, 480, AV_PIX_FMT_YUV422P, false, QImage::Format_RGB32},
      {"uncompressed file", false, 640, 480, AV_PIX_FMT_YUV420P, false, QImage::Format_RGB32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.compress = c.compress;
    AviRecorder r;
    RecorderEvents events(r);
    r.setSettings(settings);
    r.startRecording();
    const QImage red = filled(640, 480, QColor(220, 20, 30), c.frameFormat);
    const SourcePicture blue = planarPicture(c.width, c.height, c.format, 41, 240, 110);
    for (int i = 0; i < 20; ++i) {
      r.publishedFrame(red, frameTime(i, kFps), blue);
      if (i % 8 == 0) r.waitForIdle(10000);
    }
    r.stopRecording();
    ASSERT_TRUE(events.settle(r));
    ASSERT_EQ(events.completed.size(), 1);
    EXPECT_EQ(probeMedia(events.completed[0]).video.decodedFrames, 20);
    for (int index : {0, 19}) {
      const QImage shown = decodedVideoFrame(events.completed[0], index);
      ASSERT_FALSE(shown.isNull());
      const QColor centre = shown.pixelColor(320, 240);
      if (c.blue) {
        EXPECT_GT(centre.blue(), 200) << index;
        EXPECT_LT(centre.red(), 40) << index;
      } else {
        EXPECT_GT(centre.red(), 180) << index;
        EXPECT_LT(centre.blue(), 70) << index;
      }
    }
  }
}

TEST_F(AviRecorderTest, FullDiskEndsTheRecordingWithALogLineAndAnIntactFile) {
  settings.videoQuality = kMinVideoQuality;  // largest files: the 300 frames overflow the quota
  AviRecorder r;
  RecorderEvents events(r);
  r.setFileFactory([](const QString& path, int* error) {
    return QuotaFile::create(path, 200 * 1024, error);
  });
  r.setSettings(settings);
  r.startRecording();
  feed(r, 0, 300);
  ASSERT_TRUE(events.settle(r));
  EXPECT_FALSE(r.isRecording());
  ASSERT_EQ(events.failed.size(), 1);
  EXPECT_TRUE(events.failed[0].contains("disk is full")) << events.failed[0].toStdString();
  ASSERT_EQ(events.completed.size(), 1);
  EXPECT_TRUE(log.filter("disk is full").size() == 1);
  const ProbeResult p = probeMedia(events.completed[0]);
  ASSERT_TRUE(p.opened) << p.errorOutput.toStdString();
  EXPECT_GT(p.video.decodedFrames, 10);
  EXPECT_EQ(p.video.decodedFrames, p.video.headerFrames);
  EXPECT_TRUE(p.errorOutput.isEmpty()) << p.errorOutput.toStdString();
}

TEST_F(AviRecorderTest, OutputFolderIsCreatedOrTheFailureNamesIt) {
  settings.storagePath = dir.path() + "/a/b/c";
  {
    AviRecorder r;
    RecorderEvents events(r);
    r.setSettings(settings);
    r.startRecording();
    feed(r, 0, 3);
    r.stopRecording();
    ASSERT_TRUE(events.settle(r));
    EXPECT_EQ(events.completed, QStringList{dir.path() + "/a/b/c/Garage_rec_000001.avi"});
  }
  QFile blocker(dir.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  settings.storagePath = dir.path() + "/file/sub";
  AviRecorder r;
  RecorderEvents events(r);
  r.setSettings(settings);
  r.startRecording();
  feed(r, 0, 3);
  ASSERT_TRUE(events.settle(r));
  EXPECT_FALSE(r.isRecording());
  EXPECT_TRUE(events.completed.isEmpty());
  ASSERT_EQ(events.failed.size(), 1);
  EXPECT_TRUE(events.failed[0].contains(settings.storagePath));
  EXPECT_EQ(log.filter(settings.storagePath).size(), 1);
}

TEST_F(AviRecorderTest, ASlowEncoderDropsFramesInsteadOfBlockingThePublisher) {
  settings.queueFrames = 2;
  AviRecorder r;
  RecorderEvents events(r);
  r.setSettings(settings);
  r.startRecording();
  const QImage frames[2] = {syntheticFrame(1280, 720, 0), syntheticFrame(1280, 720, 40)};
  for (int i = 0; i < 60; ++i)  // a burst far faster than 1280 x 720 can be encoded
    r.publishedFrame(frames[i % 2], frameTime(i, kFps));
  const quint64 dropped = r.droppedFrames();
  EXPECT_GT(dropped, 0u);
  r.stopRecording();
  ASSERT_TRUE(events.settle(r));
  // Every frame that was not dropped is in the file; dropped ones leave repeats behind.
  const ReadBack rb = readBack(events.completed.value(0));
  EXPECT_EQ(quint64(rb.videoPackets), 60 - dropped);
  EXPECT_LE(rb.headerVideoFrames, 60);
}

// A camera watching an empty room: the picture does not change, so after each key frame the
// file should grow by almost nothing. Flat areas whose colour the intra DC step cannot hit
// exactly used to be coded again as intra blocks in every predicted frame at some quantisers
// (5, 8 and 12 here), tripling the size of a still recording.
TEST_F(AviRecorderTest, AStillPictureCostsAlmostNothingBetweenKeyFrames) {
  QImage still(640, 480, QImage::Format_BGR888);
  still.fill(QColor(40, 60, 80));
  {
    QPainter p(&still);
    for (int x = 0; x < 640; x += 40) p.fillRect(x, 0, 1, 480, QColor(60, 90, 120));
    p.fillRect(64, 240, 96, 192, QColor(150, 120, 60));
  }
  for (const int q : {2, 4, 5, 6, 8, 10, 12, 16}) {
    SCOPED_TRACE(q);
    SequentialFileNames::instance().reset();
    QDir(settings.storagePath).removeRecursively();
    settings.videoQuality = q;
    AviRecorder r;
    RecorderEvents events(r);
    r.setSettings(settings);
    r.startRecording();
    for (int i = 0; i < 2 * kFps; ++i) {
      r.publishedFrame(still, frameTime(i, kFps));
      r.waitForIdle(10000);
    }
    r.stopRecording();
    ASSERT_TRUE(events.settle(r));
    ASSERT_EQ(events.completed.size(), 1);
    const ReadBack rb = readBack(events.completed[0]);
    EXPECT_EQ(rb.videoPackets, 2 * kFps);
    // 1200 macroblocks, all skipped: about 150 bytes; coding the flat ones again: over 2000.
    EXPECT_LT(rb.largestPredictedPacket, 800);
    // ... while the picture stays as good as its key frame made it.
    auto meanError = [&still](const QImage& decoded) {
      double sum = 0;
      for (int y = 0; y < still.height(); ++y) {
        const uchar* a = still.constScanLine(y);
        const uchar* b = decoded.constScanLine(y);
        for (int x = 0; x < still.width() * 3; ++x) sum += std::abs(int(a[x]) - int(b[x]));
      }
      return sum / (still.width() * still.height() * 3);
    };
    const QImage key = decodedVideoFrame(events.completed[0], 0);
    const QImage last = decodedVideoFrame(events.completed[0], -1);
    ASSERT_EQ(key.size(), still.size());
    ASSERT_EQ(last.size(), still.size());
    EXPECT_LE(meanError(last), meanError(key) + 0.05);
  }
}
