// The engine against the scriptable MJPEG fixture server on 127.0.0.1.
#include "FixtureServers.h"
#include "GrabberEvents.h"
#include "engine/TVideoGrabber.h"
#include "engine/recording/SnapshotWriter.h"
#include "motion/MotionDetectorComponent.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

using qv::TVideoGrabber;
using qvtest::GrabberEvents;

namespace {

class HttpGrabber : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.start()) << server.errorText().toStdString();
  }

  // A grabber on `path` of the fixture with short time-outs, so failures show quickly.
  std::unique_ptr<TVideoGrabber> grabber(const QString& path) {
    auto g = std::make_unique<TVideoGrabber>();
    g->setVideoSource(qv::VideoSourceKind::IPCamera);
    g->setIPCameraURL(server.url(path));
    g->setPlayerForcedCodec(QStringLiteral("HTTP_TVG"));
    g->setIPCameraConnectionTimeout(3000);
    g->setIPCameraReceiveTimeout(1500);
    return g;
  }

  qvtest::MjpegServer server;
};

}  // namespace

TEST_F(HttpGrabber, MjpegFramesFlowUntilStopped) {
  auto g = grabber(QStringLiteral("/video.mjpg"));
  GrabberEvents events(*g);
  ASSERT_TRUE(g->StartPreview());
  EXPECT_EQ(g->CurrentState(), TVideoGrabber::State::Connecting);
  ASSERT_TRUE(events.waitFor(QStringLiteral("started")));
  EXPECT_EQ(g->CurrentState(), TVideoGrabber::State::Previewing);
  ASSERT_TRUE(GrabberEvents::waitUntil([&] { return g->publishedFrameCount() >= 10; }, 10000));
  const QImage last = g->LastFrame();
  EXPECT_EQ(last.size(), QSize(320, 240));
  EXPECT_EQ(last.format(), QImage::Format_RGB32);
  // Views are told, but far less often than once per frame would need if they were slow.
  EXPECT_GT(events.frameNotices, 0);
  EXPECT_EQ(g->composeDisplay(QSize(160, 120)).size(), QSize(160, 120));
  g->StopPreview();
  EXPECT_EQ(g->CurrentState(), TVideoGrabber::State::Down);
  EXPECT_TRUE(g->LastFrame().isNull());
  EXPECT_EQ(events.events, QStringList{QStringLiteral("started")});
}

TEST_F(HttpGrabber, BoundaryAndLengthVariantsAllPlay) {
  const char* variants[] = {"boundary_style=plain&length=1", "boundary_style=plain&length=0",
                            "boundary_style=dashed&length=0", "boundary_style=lf&length=0",
                            "boundary_style=lf&length=1"};
  for (const char* v : variants) {
    ASSERT_TRUE(server.control(QString::fromLatin1(v)));
    auto g = grabber(QStringLiteral("/video.mjpg"));
    ASSERT_TRUE(g->StartPreview());
    EXPECT_TRUE(GrabberEvents::waitUntil([&] { return g->publishedFrameCount() >= 5; }, 10000)) << v;
  }
}

TEST_F(HttpGrabber, SnapshotAddressIsPolledRepeatedly) {
  auto g = grabber(QStringLiteral("/snapshot.jpg"));
  g->setSnapshotPollRate(20);
  GrabberEvents events(*g);
  ASSERT_TRUE(g->StartPreview());
  ASSERT_TRUE(events.waitFor(QStringLiteral("started")));
  ASSERT_TRUE(GrabberEvents::waitUntil([&] { return g->publishedFrameCount() >= 5; }, 10000));
  g->Stop();
  EXPECT_GE(server.status().value(QStringLiteral("snapshots")).toInt(), 5);
}

TEST_F(HttpGrabber, MovingBoxIsReportedAsMotionAndTheStillSceneIsNot) {
  auto g = grabber(QStringLiteral("/video.mjpg"));
  qv::MotionDetectorComponent detector;
  detector.MotionDetector_SetGridSize(320, 240);
  detector.MotionDetector_ResetGlobalSensitivity(5);
  detector.setMotionDetector_Enabled(true);
  g->setMotionAnalyzer(&detector);
  int motion = 0, still = 0;
  QObject::connect(&detector, &qv::MotionDetectorComponent::motionDetected, [&] { ++motion; });
  QObject::connect(&detector, &qv::MotionDetectorComponent::motionNotDetected, [&] { ++still; });
  ASSERT_TRUE(g->StartPreview());
  ASSERT_TRUE(GrabberEvents::waitUntil([&] { return still >= 5; }, 10000));
  EXPECT_EQ(motion, 0) << "a still scene reported motion";
  ASSERT_TRUE(server.control(QStringLiteral("scene=box")));
  EXPECT_TRUE(GrabberEvents::waitUntil([&] { return motion >= 3; }, 10000));
  g->setMotionAnalyzer(nullptr);
}

TEST_F(HttpGrabber, LossAndReconnectionEventsComeInOrder) {
  auto g = grabber(QStringLiteral("/video.mjpg"));
  GrabberEvents events(*g);
  ASSERT_TRUE(g->StartPreview());
  ASSERT_TRUE(events.waitFor(QStringLiteral("started")));
  ASSERT_TRUE(server.control(QStringLiteral("fault=drop")));
  ASSERT_TRUE(events.waitFor(QStringLiteral("lost")));
  EXPECT_EQ(g->CurrentState(), TVideoGrabber::State::Down);
  // The camera runtime retries while the camera is away: the failure is reported again.
  ASSERT_TRUE(g->StartPreview());
  ASSERT_TRUE(GrabberEvents::waitUntil([&] { return events.events.count(QStringLiteral("lost")) == 2; }, 15000));
  ASSERT_TRUE(server.control(QStringLiteral("fault=none")));
  ASSERT_TRUE(g->StartPreview());
  ASSERT_TRUE(GrabberEvents::waitUntil([&] { return events.events.count(QStringLiteral("started")) == 2; }, 15000));
  EXPECT_EQ(events.events, (QStringList{QStringLiteral("started"), QStringLiteral("lost"),
                                        QStringLiteral("lost"), QStringLiteral("reconnected"),
                                        QStringLiteral("started")}));
}

TEST_F(HttpGrabber, AutoReconnectRetriesByItself) {
  auto g = grabber(QStringLiteral("/video.mjpg"));
  g->setAutoReconnect(true);
  g->setAutoReconnectInterval(300);
  GrabberEvents events(*g);
  ASSERT_TRUE(g->StartPreview());
  ASSERT_TRUE(events.waitFor(QStringLiteral("started")));
  ASSERT_TRUE(server.control(QStringLiteral("fault=drop")));
  ASSERT_TRUE(events.waitFor(QStringLiteral("reconnecting")));
  EXPECT_EQ(g->CurrentState(), TVideoGrabber::State::Connecting);
  ASSERT_TRUE(server.control(QStringLiteral("fault=none")));
  ASSERT_TRUE(events.waitFor(QStringLiteral("reconnected")));
  EXPECT_EQ(events.events.first(), QStringLiteral("started"));
  EXPECT_EQ(events.events.last(), QStringLiteral("started"));
  EXPECT_FALSE(events.events.contains(QStringLiteral("lost")));
}

TEST_F(HttpGrabber, StalledStreamIsLostAfterTheReceiveTimeout) {
  auto g = grabber(QStringLiteral("/video.mjpg"));
  GrabberEvents events(*g);
  ASSERT_TRUE(g->StartPreview());
  ASSERT_TRUE(events.waitFor(QStringLiteral("started")));
  ASSERT_TRUE(server.control(QStringLiteral("fault=stall")));
  EXPECT_TRUE(events.waitFor(QStringLiteral("lost"), 15000));
}

TEST_F(HttpGrabber, AuthenticationBasicAndDigest) {
  const struct {
    const char* mode;
    const char* password;
    bool accepted;
  } cases[] = {{"basic", "secret", true}, {"basic", "wrong", false}, {"digest", "secret", true},
               {"digest", "wrong", false}, {"digest", "", false}};
  for (const auto& c : cases) {
    ASSERT_TRUE(server.control(QStringLiteral("auth=%1&user=viewer&password=secret").arg(QLatin1String(c.mode))));
    auto g = grabber(QStringLiteral("/video.mjpg"));
    if (*c.password) g->SetIPCameraCredentials(QStringLiteral("viewer"), QString::fromLatin1(c.password));
    GrabberEvents events(*g);
    ASSERT_TRUE(g->StartPreview());
    if (c.accepted) {
      EXPECT_TRUE(events.waitFor(QStringLiteral("started"))) << c.mode;
    } else {
      ASSERT_TRUE(events.waitFor(QStringLiteral("lost"))) << c.mode << " " << c.password;
      EXPECT_EQ(events.events, (QStringList{QStringLiteral("auth"), QStringLiteral("lost")}));
    }
  }
}

TEST_F(HttpGrabber, GarbageIsSkippedAndTruncatedPicturesAreNeverShown) {
  auto g = grabber(QStringLiteral("/video.mjpg"));
  GrabberEvents events(*g);
  ASSERT_TRUE(server.control(QStringLiteral("fault=garbage&length=0")));
  ASSERT_TRUE(g->StartPreview());
  ASSERT_TRUE(events.waitFor(QStringLiteral("started")));
  EXPECT_TRUE(GrabberEvents::waitUntil([&] { return g->publishedFrameCount() >= 10; }, 10000));
  g->StopPreview();

  // Only truncated pictures: nothing is published and the connection counts as failed.
  ASSERT_TRUE(server.control(QStringLiteral("fault=truncate&length=1")));
  auto t = grabber(QStringLiteral("/video.mjpg"));
  GrabberEvents tEvents(*t);
  ASSERT_TRUE(t->StartPreview());
  ASSERT_TRUE(tEvents.waitFor(QStringLiteral("lost")));
  EXPECT_EQ(t->publishedFrameCount(), 0);
  EXPECT_GT(server.status().value(QStringLiteral("frames")).toInt(), 10);
}

TEST_F(HttpGrabber, OtherContentIsHandedToFfmpeg) {
  QTemporaryDir dir;
  const QString clip = dir.filePath(QStringLiteral("clip.ts"));
  ASSERT_TRUE(qvtest::makeTransportStreamClip(clip, {160, 120}, 15, 2));
  qvtest::MjpegServer media;
  ASSERT_TRUE(media.start({QStringLiteral("--media"), clip}));
  auto g = std::make_unique<TVideoGrabber>();
  g->setVideoSource(qv::VideoSourceKind::IPCamera);
  g->setIPCameraURL(media.url(QStringLiteral("/media")));
  g->setPlayerForcedCodec(QStringLiteral("HTTP_TVG"));
  GrabberEvents events(*g);
  ASSERT_TRUE(g->StartPreview());
  ASSERT_TRUE(events.waitFor(QStringLiteral("started")));
  EXPECT_EQ(g->LastFrame().size(), QSize(160, 120));
}

TEST_F(HttpGrabber, DestroyingNeverWaitsForTheNetwork) {
  // While connecting (the snapshot never comes), while streaming and while stalled.
  const struct {
    const char* name;
    const char* path;
    const char* fault;
    bool waitForFrames;
  } cases[] = {{"connecting", "/snapshot.jpg", "fault=stall", false},
               {"streaming", "/video.mjpg", "fault=none", true},
               {"stalled", "/video.mjpg", "fault=stall", false}};
  for (const auto& c : cases) {
    ASSERT_TRUE(server.control(QString::fromLatin1(c.fault)));
    auto g = grabber(QString::fromLatin1(c.path));
    g->setIPCameraConnectionTimeout(30000);
    g->setIPCameraReceiveTimeout(30000);
    ASSERT_TRUE(g->StartPreview());
    if (c.waitForFrames) {
      ASSERT_TRUE(GrabberEvents::waitUntil([&] { return g->publishedFrameCount() > 2; }, 10000));
    } else {
      GrabberEvents::waitUntil([] { return false; }, 500);
    }
    QElapsedTimer timer;
    timer.start();
    g.reset();
    // Far below the 30 s time-outs that a blocking read would wait for.
    EXPECT_LT(timer.elapsed(), 5000) << c.name;
  }
}

TEST_F(HttpGrabber, SnapshotsNeedAPictureNewerThanTheLossOrTheStop) {
  QTemporaryDir dir;
  qv::SnapshotWriter snapshots;
  snapshots.setStoragePath(dir.path());
  snapshots.setFilePrefix(QStringLiteral("Cam_alert_"));
  auto jpegCount = [&] { return QDir(dir.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files).size(); };
  auto freshPicture = [&](TVideoGrabber& g) {
    const qint64 seen = g.publishedFrameCount();
    return GrabberEvents::waitUntil([&] { return g.publishedFrameCount() > seen + 1; }, 10000);
  };

  for (const bool autoReconnect : {false, true}) {
    SCOPED_TRACE(autoReconnect ? "engine reconnects" : "runtime reconnects");
    auto g = grabber(QStringLiteral("/video.mjpg"));
    g->setAutoReconnect(autoReconnect);
    g->setAutoReconnectInterval(200);
    g->addPublishedFrameSink(&snapshots);
    GrabberEvents events(*g);
    ASSERT_TRUE(g->StartPreview());
    ASSERT_TRUE(events.waitFor(QStringLiteral("started")));
    ASSERT_TRUE(freshPicture(*g));
    const int before = int(jpegCount());
    EXPECT_FALSE(snapshots.captureToFile().isEmpty()) << snapshots.error().toStdString();

    // The camera goes away: the picture from before the loss is not a snapshot of now.
    ASSERT_TRUE(server.control(QStringLiteral("fault=drop")));
    ASSERT_TRUE(events.waitFor(autoReconnect ? QStringLiteral("reconnecting") : QStringLiteral("lost")));
    EXPECT_TRUE(snapshots.captureToFile().isEmpty());
    EXPECT_FALSE(snapshots.error().isEmpty());
    EXPECT_TRUE(g->LastFrame().isNull());
    EXPECT_EQ(int(jpegCount()), before + 1);

    // Back again: snapshots work with the new pictures.
    ASSERT_TRUE(server.control(QStringLiteral("fault=none")));
    if (!autoReconnect) {
      ASSERT_TRUE(g->StartPreview());
    }
    ASSERT_TRUE(GrabberEvents::waitUntil(
        [&] { return events.events.count(QStringLiteral("started")) == 2; }, 15000));
    ASSERT_TRUE(freshPicture(*g));
    EXPECT_FALSE(snapshots.captureToFile().isEmpty()) << snapshots.error().toStdString();

    // Stopped by hand, and restarted while nothing arrives yet.
    g->StopPreview();
    EXPECT_TRUE(snapshots.captureToFile().isEmpty());
    ASSERT_TRUE(g->StartPreview());
    ASSERT_TRUE(GrabberEvents::waitUntil(
        [&] { return events.events.count(QStringLiteral("started")) == 3; }, 15000));
    ASSERT_TRUE(server.control(QStringLiteral("fault=stall")));
    GrabberEvents::waitUntil([] { return false; }, 200);
    ASSERT_TRUE(g->StartPreview());  // a restart is a stop as well
    EXPECT_TRUE(snapshots.captureToFile().isEmpty());
    EXPECT_EQ(int(jpegCount()), before + 2);
    g->Stop();
    g->removePublishedFrameSink(&snapshots);
    ASSERT_TRUE(server.control(QStringLiteral("fault=none")));
  }
}
