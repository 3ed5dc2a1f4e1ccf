// The ONVIF client against the fake device on 127.0.0.1, which hands out the RTSP fixture's
// stream: resolving onvif:// cameras with and without credentials, playing the stream through
// the engine's RTSP path, and the PTZ requests a held arrow sends.
#include "FakeOnvifDevice.h"
#include "FixtureServers.h"
#include "engine/FfmpegSource.h"
#include "engine/onvif/OnvifPtzController.h"
#include "engine/onvif/OnvifStreamResolver.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace qv;
using qvtest::FakeOnvifDevice;

namespace {

const QString kUser = QStringLiteral("viewer");
const QString kPassword = QStringLiteral("p@ss:w/rd&1");

class OnvifDevice : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir = new QTemporaryDir;
    QString error;
    ASSERT_TRUE(qvtest::makeH264Clip(dir->filePath(QStringLiteral("clip.mp4")), {320, 240}, 15,
                                     10, false, &error))
        << error.toStdString();
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  QStringList mounts() const {
    return {QStringLiteral("cam=") + dir->filePath(QStringLiteral("clip.mp4"))};
  }
  static OnvifLimits quickLimits() {
    OnvifLimits limits;
    limits.connectTimeoutMs = 2000;
    limits.requestTimeoutMs = 5000;
    return limits;
  }
  static QTemporaryDir* dir;
};
QTemporaryDir* OnvifDevice::dir = nullptr;

// Plays `rtspUrl` through the engine's RTSP source with the camera's credentials until `frames`
// pictures arrived; returns how many did.
int playFrames(const QString& rtspUrl, const QString& user, const QString& password, int frames,
               QString* error) {
  SourceSettings settings;
  settings.kind = VideoSourceKind::IPCamera;
  settings.address.url = rtspUrl;
  // What the option suffix of an onvif:// address asks for: no buffering, low delay, no pacing.
  settings.address.options.inputBuffering = false;
  settings.address.options.lowDelay = true;
  settings.address.options.videoSync = false;
  settings.userName = user;
  settings.password = password;
  settings.connectionTimeoutMs = 10000;
  settings.receiveTimeoutMs = 5000;
  FfmpegSource source(settings);
  std::atomic<int> count{0};
  SourceCallbacks callbacks;
  callbacks.videoFrame = [&](const QImage& frame, qint64, const qv::SourcePicture&) {
    if (!frame.isNull() && ++count >= frames) source.abort();
  };
  callbacks.wantsAudio = [] { return false; };
  source.run(callbacks);
  *error = source.lastError();
  return count.load();
}

}  // namespace

TEST_F(OnvifDevice, ResolvesAndPlaysTheFirstProfileWithEveryWayOfSigningIn) {
  struct Case {
    const char* name;
    bool credentials;
    QStringList deviceArgs;
    bool play;
  };
  const Case cases[] = {
      {"open device", false, {}, true},
      {"username token", true, {QStringLiteral("--auth"), QStringLiteral("wsse")}, true},
      // The device's clock runs two hours ahead: tokens dated by our clock would be refused.
      {"username token, device clock ahead", true,
       {QStringLiteral("--auth"), QStringLiteral("wsse"), QStringLiteral("--clock-offset"),
        QStringLiteral("7200")},
       false},
      {"http digest", true, {QStringLiteral("--auth"), QStringLiteral("digest")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qvtest::RtspServer rtsp;
    ASSERT_TRUE(c.credentials ? rtsp.start(mounts(), kUser, kPassword) : rtsp.start(mounts()))
        << rtsp.errorText().toStdString();
    FakeOnvifDevice device;
    QStringList args{QStringLiteral("--rtsp"), rtsp.url(QStringLiteral("cam"))};
    if (c.credentials)
      args << QStringLiteral("--user") << kUser << QStringLiteral("--password") << kPassword;
    ASSERT_TRUE(device.start(args + c.deviceArgs)) << device.errorText().toStdString();

    OnvifDeviceAddress address;
    ASSERT_TRUE(parseOnvifAddress(
        QStringLiteral("onvif://127.0.0.1:%1>buffer=0>lowdelay=1>vidsync=0").arg(device.port()),
        &address));
    const OnvifStreamInfo info =
        resolveOnvifStream(address, c.credentials ? kUser : QString(),
                           c.credentials ? kPassword : QString(), [] { return false; });
    ASSERT_TRUE(info.ok()) << info.error.toStdString();
    EXPECT_EQ(info.rtspUrl, rtsp.url(QStringLiteral("cam")));
    EXPECT_EQ(info.profileToken, QStringLiteral("Profile_1"));
    EXPECT_EQ(info.ptzServiceUrl, QStringLiteral("http://127.0.0.1:%1/onvif/ptz").arg(device.port()));
    EXPECT_FALSE(info.rtspUrl.contains(kPassword));
    // Nothing was refused on the way, except the one call that tells the client a device
    // wants HTTP Digest rather than a token.
    int refused = 0;
    for (const QJsonValue& r : device.records())
      refused += r[QStringLiteral("authorized")].toBool() ? 0 : 1;
    EXPECT_EQ(refused, c.deviceArgs.contains(QStringLiteral("digest")) ? 1 : 0);
    EXPECT_EQ(device.records(QStringLiteral("GetStreamUri")).size(), 1);

    if (c.play) {
      QString error;
      EXPECT_EQ(playFrames(info.rtspUrl, c.credentials ? kUser : QString(),
                           c.credentials ? kPassword : QString(), 10, &error),
                10)
          << error.toStdString();
    }
  }
}

TEST_F(OnvifDevice, WrongCredentialsFailCleanlyAsAuthenticationFailures) {
  for (const char* method : {"wsse", "digest"}) {
    SCOPED_TRACE(method);
    FakeOnvifDevice device;
    ASSERT_TRUE(device.start({QStringLiteral("--rtsp"), QStringLiteral("rtsp://127.0.0.1:1/cam"),
                              QStringLiteral("--user"), kUser, QStringLiteral("--password"),
                              kPassword, QStringLiteral("--auth"), QString::fromLatin1(method)}));
    for (const QString& password : {QStringLiteral("wrong"), QString()}) {
      const OnvifStreamInfo info = resolveOnvifStream(QStringLiteral("127.0.0.1"), device.port(),
                                                      kUser, password, [] { return false; });
      EXPECT_FALSE(info.ok());
      EXPECT_TRUE(info.authenticationFailed) << info.error.toStdString();
      EXPECT_TRUE(info.rtspUrl.isEmpty());
    }
    // No user name at all: the device refuses, and that too is a question of credentials.
    const OnvifStreamInfo anonymous = resolveOnvifStream(
        QStringLiteral("127.0.0.1"), device.port(), {}, {}, [] { return false; });
    EXPECT_FALSE(anonymous.ok());
    EXPECT_TRUE(anonymous.authenticationFailed) << anonymous.error.toStdString();
    EXPECT_TRUE(device.records(QStringLiteral("GetStreamUri")).isEmpty());
  }
}

TEST_F(OnvifDevice, UnreachableOrAbortedResolutionEndsWithAnError) {
  // A port nobody listens on.
  int freePort = 0;
  {
    FakeOnvifDevice probe;
    ASSERT_TRUE(probe.start({QStringLiteral("--rtsp"), QStringLiteral("rtsp://127.0.0.1:1/x")}));
    freePort = probe.port();
  }
  OnvifStreamInfo info = resolveOnvifStream(QStringLiteral("127.0.0.1"), freePort, {}, {},
                                            [] { return false; }, quickLimits());
  EXPECT_FALSE(info.ok());
  EXPECT_FALSE(info.authenticationFailed);
  EXPECT_FALSE(info.error.isEmpty());

  FakeOnvifDevice device;
  ASSERT_TRUE(device.start({QStringLiteral("--rtsp"), QStringLiteral("rtsp://127.0.0.1:1/x")}));
  info = resolveOnvifStream(QStringLiteral("127.0.0.1"), device.port(), kUser, kPassword,
                            [] { return true; });
  EXPECT_FALSE(info.ok());
  EXPECT_TRUE(device.records().isEmpty());
}

TEST_F(OnvifDevice, ArrowsSendContinuousMovesAndStopsOfTheFirstProfile) {
  FakeOnvifDevice device;
  ASSERT_TRUE(device.start({QStringLiteral("--rtsp"), QStringLiteral("rtsp://127.0.0.1:1/x"),
                            QStringLiteral("--user"), kUser, QStringLiteral("--password"),
                            kPassword}));
  OnvifDeviceAddress address;
  address.host = QStringLiteral("127.0.0.1");
  address.port = device.port();

  std::mutex mutex;
  std::condition_variable done;
  QStringList errors;
  OnvifPtzController ptz(address, kUser, kPassword);
  ptz.setResultHandler([&](const QString& error) {
    std::lock_guard lock(mutex);
    errors << error;
    done.notify_all();
  });

  struct Press {
    const char* button;
    const char* axis;
    bool opposite;
    double pan, tilt;
  };
  const Press presses[] = {{"up", "Tilt", true, 0, 0.5},
                           {"down", "Tilt", false, 0, -0.5},
                           {"right", "Pan", true, 0.5, 0},
                           {"left", "Pan", false, -0.5, 0}};
  int sent = 0;
  for (const Press& p : presses) {
    ptz.ONVIFPTZStartMove(QString::fromLatin1(p.axis), p.opposite, 0.5, 300);
    // A stop drops a move still waiting; here every move is sent before its release.
    {
      std::unique_lock lock(mutex);
      ++sent;
      ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(30), [&] { return int(errors.size()) >= sent; }));
    }
    sent += 3;
    // The release: the program stops the three axes in this order.
    for (const char* axis : {"Tilt", "Pan", "Zoom"}) ptz.ONVIFPTZStopMove(QString::fromLatin1(axis));
  }
  ptz.ONVIFPTZStartMove(QStringLiteral("Roll"), true, 0.5, 300);  // not an axis: ignored
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(30), [&] { return errors.size() == 16; }));
    for (const QString& e : errors) EXPECT_TRUE(e.isEmpty()) << e.toStdString();
  }

  const QJsonArray moves = device.records(QStringLiteral("ContinuousMove"));
  const QJsonArray stops = device.records(QStringLiteral("Stop"));
  ASSERT_EQ(moves.size(), 4);
  ASSERT_EQ(stops.size(), 12);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(presses[i].button);
    const QJsonValue m = moves[i];
    EXPECT_TRUE(m[QStringLiteral("authorized")].toBool());
    EXPECT_EQ(m[QStringLiteral("profile")].toString(), QStringLiteral("Profile_1"));
    EXPECT_DOUBLE_EQ(m[QStringLiteral("pan")].toDouble(), presses[i].pan);
    EXPECT_DOUBLE_EQ(m[QStringLiteral("tilt")].toDouble(), presses[i].tilt);
    EXPECT_TRUE(m[QStringLiteral("zoom")].isUndefined());
    EXPECT_EQ(m[QStringLiteral("timeout")].toString(), QStringLiteral("PT0.3S"));
    for (int k = 0; k < 3; ++k) {
      const QJsonValue s = stops[i * 3 + k];
      EXPECT_TRUE(s[QStringLiteral("authorized")].toBool());
      EXPECT_EQ(s[QStringLiteral("stopPanTilt")].toString(), k < 2 ? "true" : "false");
      EXPECT_EQ(s[QStringLiteral("stopZoom")].toString(), k < 2 ? "false" : "true");
    }
  }
}

TEST_F(OnvifDevice, CameraWithoutPtzIgnoresTheCalls) {
  FakeOnvifDevice device;
  ASSERT_TRUE(device.start({QStringLiteral("--rtsp"), QStringLiteral("rtsp://127.0.0.1:1/x"),
                            QStringLiteral("--no-ptz")}));
  OnvifDeviceAddress address;
  address.host = QStringLiteral("127.0.0.1");
  address.port = device.port();
  const OnvifStreamInfo info = resolveOnvifStream(address, {}, {}, [] { return false; });
  ASSERT_TRUE(info.ok()) << info.error.toStdString();
  EXPECT_TRUE(info.ptzServiceUrl.isEmpty());

  std::mutex mutex;
  std::condition_variable done;
  QStringList errors;
  {
    OnvifPtzController ptz(address, {}, {});
    ptz.setResultHandler([&](const QString& error) {
      std::lock_guard lock(mutex);
      errors << error;
      done.notify_all();
    });
    ptz.ONVIFPTZStartMove(QStringLiteral("Pan"), true, 0.5, 300);
    std::unique_lock lock(mutex);
    // (A stop queued before the move was sent would drop it.)
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(30), [&] { return errors.size() == 1; }));
    lock.unlock();
    ptz.ONVIFPTZStopMove(QStringLiteral("Pan"));
    lock.lock();
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(30), [&] { return errors.size() == 2; }));
  }
  EXPECT_EQ(errors, QStringList({QString(), QString()}));
  EXPECT_TRUE(device.records(QStringLiteral("ContinuousMove")).isEmpty());
  EXPECT_TRUE(device.records(QStringLiteral("Stop")).isEmpty());
}

TEST_F(OnvifDevice, DestroyingTheControllerAbortsTheRequestInFlight) {
  // A server that reads requests and never answers: only an abort ends the request before its
  // 10-minute time-out, and the pending moves behind it are dropped unsent.
  qvtest::FixtureProcess silent;
  ASSERT_TRUE(silent.start(QStringLiteral("onvif/silent_server.py"), {}))
      << silent.errorText().toStdString();
  OnvifLimits slow;
  slow.requestTimeoutMs = 600000;
  std::mutex mutex;
  QStringList errors;
  {
    OnvifPtzController ptz(OnvifDeviceAddress{}, kUser, kPassword, slow);
    ptz.setPtzTarget(QStringLiteral("http://127.0.0.1:%1/onvif/ptz").arg(silent.port()),
                     QStringLiteral("Profile_1"));
    ptz.setResultHandler([&](const QString& error) {
      std::lock_guard lock(mutex);
      errors << error;
    });
    for (int i = 0; i < 100; ++i) ptz.ONVIFPTZStartMove(QStringLiteral("Pan"), true, 0.5, 300);
    QThread::msleep(500);  // the worker is inside its first request now
  }
  EXPECT_EQ(errors, QStringList{QStringLiteral("aborted")});
}

namespace {

using Request = OnvifPtzController::Request;

Request move(const char* axis, bool opposite = false) {
  return Request{false, QString::fromLatin1(axis), opposite, 0.5, 300};
}
Request stop(const char* axis) { return Request{true, QString::fromLatin1(axis), false, 0, 0}; }

QString describe(const std::deque<Request>& pending) {
  QStringList out;
  for (const Request& r : pending)
    out << (r.stop ? QStringLiteral("stop ") : QStringLiteral("move ")) + r.axis +
               (r.opposite ? QStringLiteral("-") : QString());
  return out.join(QStringLiteral(", "));
}

}  // namespace

// A held arrow key repeats its move many times a second while the worker waits on the camera:
// equal moves wait once, and the release's stop removes what it would end, so the camera halts
// on release instead of working through the repeats first.
TEST(OnvifPtzQueue, RepeatsWaitOnceAndAStopDropsTheMovesItEnds) {
  struct Case {
    const char* name;
    std::vector<Request> requests;
    const char* expected;
  };
  const Case cases[] = {
      {"auto-repeat", {move("Pan"), move("Pan"), move("Pan"), move("Pan")}, "move Pan"},
      {"other direction is queued", {move("Pan"), move("Pan", true)}, "move Pan, move Pan-"},
      {"release", {move("Pan"), move("Pan"), stop("Tilt"), stop("Pan"), stop("Zoom")},
       "stop Tilt, stop Pan, stop Zoom"},
      {"pan-tilt stop keeps zoom", {move("Zoom"), move("Tilt"), stop("Pan")}, "move Zoom, stop Pan"},
      {"zoom stop keeps pan", {move("Pan"), stop("Zoom")}, "move Pan, stop Zoom"},
      {"press after release", {move("Pan"), stop("Pan"), move("Pan")}, "stop Pan, move Pan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::deque<Request> pending;
    for (const Request& r : c.requests) OnvifPtzController::queueRequest(pending, r);
    EXPECT_EQ(describe(pending), QString::fromLatin1(c.expected));
  }
  // The bound still holds and never drops a stop.
  std::deque<Request> pending;
  for (std::size_t i = 0; i < OnvifPtzController::kMaxPending; ++i)
    OnvifPtzController::queueRequest(pending, stop(i % 2 ? "Pan" : "Zoom"));
  EXPECT_FALSE(OnvifPtzController::queueRequest(pending, move("Tilt")));
  EXPECT_EQ(pending.size(), OnvifPtzController::kMaxPending);
}
