// The program's engine per camera, with the real video engine and recorder underneath: what it
// calls a running recording, and the user's sound switch across recording starts.
#include "engine/LiveSound.h"
#include "camera/runtime/TAdvancedVideoGrabber.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback port nobody listens on: connections to it are refused at once.
int closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (fd >= 0) ::close(fd);
    return 1;
  }
  ::close(fd);
  return ntohs(a.sin_port);
}

bool processEventsUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < timeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(5);
  }
  return done();
}

qv::RecordingRequest request(const QString& folder, bool sound) {
  qv::RecordingRequest r;
  r.filePrefix = QStringLiteral("Cam_rec_");
  r.storagePath = folder;
  r.recordSound = sound;
  return r;
}

TEST(EngineRecordingState, ARecordingWaitingForALostStreamIsNotRunning) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  qv::TAdvancedVideoGrabber engine;
  qv::IPCamConnection c;
  c.url = QStringLiteral("http://127.0.0.1:%1/video.mjpg").arg(closedPort());
  c.forcedCodec = QStringLiteral("HTTP_TVG");
  c.connectTimeoutMs = 3000;
  c.receiveTimeoutMs = 3000;
  engine.setNetworkSource(c);
  int losses = 0;
  QObject::connect(&engine, &qv::CameraEngine::OnDeviceLost, [&] { ++losses; });

  // As the reconnection tick does it: the recorder is switched on, the stream is not there.
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "RestartRecording" : "StartRecording");
    const int before = losses;
    if (restart)
      engine.RestartRecording();
    else
      engine.StartRecording(request(dir.path(), false));
    EXPECT_TRUE(engine.RecordingRequested());
    EXPECT_FALSE(engine.IsRecording()) << "still connecting";
    ASSERT_TRUE(processEventsUntil([&] { return losses > before; }, 15000));
    EXPECT_TRUE(engine.isStopped());
    EXPECT_FALSE(engine.IsRecording()) << "no picture reaches the recorder";
    EXPECT_TRUE(engine.RecordingRequested());
    engine.Stop();
    EXPECT_FALSE(engine.RecordingRequested());
  }
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

class AlwaysOpenSpeakers : public qv::SoundOutputDevice {
public:
  bool open(int& sampleRate, int& channels) override {
    sampleRate = 48000;
    channels = 2;
    return true;
  }
  void start(QIODevice&) override {}
  void stop() override {}
};

TEST(EngineRecordingState, RecordingStartsLeaveTheSoundSwitch) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const bool speakers : {true, false}) {
    for (const bool recordSound : {false, true}) {
      SCOPED_TRACE(testing::Message() << "speakers " << speakers << ", record sound " << recordSound);
      qv::TAdvancedVideoGrabber engine;
      // Speakers that always open, so the switch is the user's alone (CI has no sound card).
      engine.videoGrabber().setSoundOutputFactory([] { return std::make_unique<AlwaysOpenSpeakers>(); });
      engine.setAudioRendering(speakers);
      engine.StartRecording(request(dir.path(), recordSound));
      EXPECT_EQ(engine.AudioRendering(), speakers);
      EXPECT_EQ(engine.recorder().settings().recordSound, recordSound);
      engine.RecordToNewFileNow(request(dir.path(), !recordSound));
      EXPECT_EQ(engine.AudioRendering(), speakers);
      EXPECT_EQ(engine.recorder().settings().recordSound, !recordSound);
      engine.StopRecording();
      engine.RestartRecording();
      EXPECT_EQ(engine.AudioRendering(), speakers);
      engine.Stop();
      EXPECT_EQ(engine.AudioRendering(), speakers);
    }
  }
}

}  // namespace
