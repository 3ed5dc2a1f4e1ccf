// The engine against gst-rtsp-server serving H.264 files (with and without AAC) on 127.0.0.1.
#include "FakeSpeakers.h"
#include "FixtureServers.h"
#include "GrabberEvents.h"
#include "engine/TVideoGrabber.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>

using qv::TVideoGrabber;
using qvtest::GrabberEvents;

namespace {

class RtspGrabber : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir = new QTemporaryDir;
    QString error;
    ASSERT_TRUE(qvtest::makeH264Clip(dir->filePath(QStringLiteral("plain.mp4")), {320, 240}, 15, 4, false, &error))
        << error.toStdString();
    ASSERT_TRUE(qvtest::makeH264Clip(dir->filePath(QStringLiteral("sound_aac.mp4")), {320, 240}, 15, 4, true, &error))
        << error.toStdString();
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  QStringList mounts() const {
    return {QStringLiteral("plain=") + dir->filePath(QStringLiteral("plain.mp4")),
            QStringLiteral("sound=") + dir->filePath(QStringLiteral("sound_aac.mp4"))};
  }
  std::unique_ptr<TVideoGrabber> grabber(const QString& url) {
    auto g = std::make_unique<TVideoGrabber>();
    g->setVideoSource(qv::VideoSourceKind::IPCamera);
    g->setIPCameraURL(url);
    g->setIPCameraConnectionTimeout(10000);
    g->setIPCameraReceiveTimeout(3000);
    return g;
  }
  static QTemporaryDir* dir;
};
QTemporaryDir* RtspGrabber::dir = nullptr;

struct CountingAudio : qv::AudioSink {
  std::atomic<int> samples{0};
  std::atomic<int> channels{0};
  std::atomic<int> rate{0};
  void audioSamples(const qint16*, int frameCount, int ch, int sampleRate, qint64) override {
    samples += frameCount;
    channels = ch;
    rate = sampleRate;
  }
};

}  // namespace

TEST_F(RtspGrabber, H264WithAndWithoutSoundPlaysUntilTheStreamEnds) {
  qvtest::RtspServer server;
  ASSERT_TRUE(server.start(mounts())) << server.errorText().toStdString();
  for (const char* mount : {"plain", "sound"}) {
    auto g = grabber(server.url(QString::fromLatin1(mount)) +
                     QStringLiteral(">buffer=0>lowdelay=1>vidsync=0"));
    CountingAudio audio;
    g->addAudioSink(&audio);
    GrabberEvents events(*g);
    ASSERT_TRUE(g->StartPreview());
    ASSERT_TRUE(events.waitFor(QStringLiteral("started"))) << mount << " " << g->lastError().toStdString();
    EXPECT_EQ(g->LastFrame().size(), QSize(320, 240));
    // The 4-second file ends: the stream counts as lost.
    ASSERT_TRUE(events.waitFor(QStringLiteral("lost"), 20000)) << mount;
    EXPECT_GE(g->publishedFrameCount(), 30) << mount;
    if (QByteArray(mount) == "sound") {
      EXPECT_GT(audio.samples.load(), 44100);
      EXPECT_EQ(audio.rate.load(), 44100);
      EXPECT_EQ(audio.channels.load(), 1);
    } else {
      EXPECT_EQ(audio.samples.load(), 0);
    }
    g->removeAudioSink(&audio);
  }
}

TEST_F(RtspGrabber, CredentialsAreSentAndRefusalIsReported) {
  // A password with characters that mean something in an address.
  const QString password = QStringLiteral("p@ss:word/1");
  for (const QString& method : {QStringLiteral("basic"), QStringLiteral("digest")}) {
    qvtest::RtspServer server;
    ASSERT_TRUE(server.start(mounts(), QStringLiteral("viewer"), password, method))
        << server.errorText().toStdString();
    const struct {
      QString password;
      bool accepted;
    } cases[] = {{password, true}, {QStringLiteral("wrong"), false}, {QString(), false}};
    for (const auto& c : cases) {
      auto g = grabber(server.url(QStringLiteral("plain")));
      if (!c.password.isEmpty()) g->SetIPCameraCredentials(QStringLiteral("viewer"), c.password);
      GrabberEvents events(*g);
      ASSERT_TRUE(g->StartPreview());
      if (c.accepted) {
        EXPECT_TRUE(events.waitFor(QStringLiteral("started")))
            << method.toStdString() << " " << g->lastError().toStdString();
      } else {
        ASSERT_TRUE(events.waitFor(QStringLiteral("lost"))) << method.toStdString();
        EXPECT_EQ(events.events, (QStringList{QStringLiteral("auth"), QStringLiteral("lost")}))
            << method.toStdString() << " " << c.password.toStdString();
      }
    }
  }
}

TEST_F(RtspGrabber, NobodyListeningFailsAsALoss) {
  qvtest::RtspServer server;
  ASSERT_TRUE(server.start(mounts()));
  const int port = server.port();
  server.stop();
  // The RTSP address itself, and an ONVIF device at the same (now closed) port.
  for (const QString& url : {QStringLiteral("rtsp://127.0.0.1:%1/plain").arg(port),
                             QStringLiteral("onvif://127.0.0.1:%1>buffer=0>lowdelay=1>vidsync=0").arg(port)}) {
    auto g = grabber(url);
    GrabberEvents events(*g);
    ASSERT_TRUE(g->StartPreview());
    ASSERT_TRUE(events.waitFor(QStringLiteral("lost"))) << url.toStdString();
    EXPECT_EQ(events.events, QStringList{QStringLiteral("lost")});
    EXPECT_EQ(g->CurrentState(), TVideoGrabber::State::Down);
  }
}

TEST_F(RtspGrabber, TurnedOnSoundReachesTheSpeakersInTheirFormat) {
  qvtest::RtspServer server;
  ASSERT_TRUE(server.start(mounts())) << server.errorText().toStdString();
  const struct {
    const char* mount;
    bool rendering;
    bool heard;
  } cases[] = {{"sound", true, true}, {"sound", false, false}, {"plain", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mount << (c.rendering ? " with" : " without") << " sound on");
    qvtest::SpeakerState speakers;  // 22050 Hz stereo: not the clip's 44100 Hz mono
    auto g = grabber(server.url(QString::fromLatin1(c.mount)) +
                     QStringLiteral(">buffer=0>lowdelay=1>vidsync=0"));
    g->setSoundOutputFactory(qvtest::fakeSpeakers(speakers));
    EXPECT_EQ(g->setAudioRendering(c.rendering), c.rendering);
    EXPECT_EQ(g->AudioRendering(), c.rendering);
    GrabberEvents events(*g);
    ASSERT_TRUE(g->StartPreview());
    // The output reads as a sound card would, on the owner thread, until the 4-second clip ends.
    ASSERT_TRUE(GrabberEvents::waitUntil(
        [&] {
          speakers.drain();
          return events.events.contains(QStringLiteral("lost"));
        },
        20000));
    speakers.drain();
    EXPECT_GE(g->publishedFrameCount(), 30);
    if (c.heard) {
      EXPECT_GT(speakers.heardFrames(), 22050);  // more than a second of the clip's sound
      EXPECT_NEAR(speakers.frequency(0), 440, 20);
      EXPECT_NEAR(speakers.frequency(1), 440, 20);
    } else {
      EXPECT_EQ(speakers.heardFrames(), 0);
    }
    g->setAudioRendering(false);
    EXPECT_FALSE(g->AudioRendering());
  }
}

TEST_F(RtspGrabber, SoundWithoutASoundDeviceLeavesThePictureAlone) {
  qvtest::RtspServer server;
  ASSERT_TRUE(server.start(mounts())) << server.errorText().toStdString();
  for (const bool realOutput : {false, true}) {
    qvtest::SpeakerState speakers;
    speakers.refuse = true;
    auto g = grabber(server.url(QStringLiteral("sound")));
    // The machine's own output, whatever it has (often nothing on a build box).
    if (!realOutput) g->setSoundOutputFactory(qvtest::fakeSpeakers(speakers));
    const bool on = g->setAudioRendering(true);
    EXPECT_EQ(g->AudioRendering(), on);
    if (!realOutput) {
      EXPECT_FALSE(on);
    }
    GrabberEvents events(*g);
    ASSERT_TRUE(g->StartPreview());
    ASSERT_TRUE(events.waitFor(QStringLiteral("started")));
    EXPECT_TRUE(GrabberEvents::waitUntil([&] { return g->publishedFrameCount() >= 15; }, 10000));
    g.reset();  // with the output open or not, teardown is clean
  }
}
