// Passwords with every printable ASCII character, put into the stream address by the address
// composition or handed to the engine, against the fixture cameras on 127.0.0.1: HTTP with
// Basic, Digest and query-string logins, and RTSP with Basic and Digest.
#include "FixtureServers.h"
#include "GrabberEvents.h"
#include "engine/TVideoGrabber.h"
#include "setup/IPCamAddress.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>

using qv::TVideoGrabber;
using qvtest::GrabberEvents;

namespace {

const QString kUser = QStringLiteral("viewer");

// Every printable ASCII character, `perPassword` to a password, so that a failure names few
// suspects.
QStringList passwordsWithEveryPrintableCharacter(int perPassword) {
  QString all;
  for (char16_t c = 0x20; c <= 0x7E; ++c) all += QChar(c);
  QStringList passwords;
  for (qsizetype i = 0; i < all.size(); i += perPassword) passwords << all.mid(i, perPassword);
  return passwords;
}

// How the credentials reach the camera.
enum class Route {
  Address,  // "[USERNAME]:[PASSWORD]@" typed before the host: inside the composed address
  Engine,   // "IP Camera requires authentication:" ticked: given to the engine beside the address
};

const char* routeName(Route r) { return r == Route::Address ? "in the address" : "to the engine"; }

// Opens what the camera settings compose, the way a saved camera connects.
bool connects(const qv::IPCamAddressParts& parts, bool authentication, int connectTimeoutMs,
              QString* error) {
  const qv::IPCamConnection c = qv::ipCamConnection(parts, authentication);
  TVideoGrabber g;
  g.setVideoSource(qv::VideoSourceKind::IPCamera);
  g.setIPCameraURL(c.url);
  g.setPlayerForcedCodec(c.forcedCodec);
  g.setIPCameraConnectionTimeout(connectTimeoutMs);
  g.setIPCameraReceiveTimeout(3000);
  if (c.hasCredentials) g.SetIPCameraCredentials(c.userName, c.password);
  GrabberEvents events(g);
  if (!g.StartPreview()) return false;
  GrabberEvents::waitUntil(
      [&] { return events.events.contains(QStringLiteral("started")) ||
                   events.events.contains(QStringLiteral("lost")); },
      connectTimeoutMs + 10000);
  *error = g.lastError();
  return events.events.contains(QStringLiteral("started"));
}

qv::IPCamAddressParts partsFor(const QString& prefix, int port, const QString& path, Route route,
                               const QString& password) {
  qv::IPCamAddressParts p;
  p.prefix = prefix;
  p.host = route == Route::Address ? QStringLiteral("[USERNAME]:[PASSWORD]@127.0.0.1")
                                   : QStringLiteral("127.0.0.1");
  p.port = QString::number(port);
  p.pathTemplate = path;
  p.userName = kUser;
  p.password = password;
  return p;
}

}  // namespace

TEST(StreamCredentials, HttpBasicAndDigestGetTheUsersPassword) {
  qvtest::MjpegServer server;
  ASSERT_TRUE(server.start()) << server.errorText().toStdString();
  for (const QString& method : {QStringLiteral("basic"), QStringLiteral("digest")}) {
    for (const QString& password : passwordsWithEveryPrintableCharacter(8)) {
      ASSERT_TRUE(server.control(QStringLiteral("auth=%1&user=%2&password=%3")
                                     .arg(method, kUser,
                                          QString::fromLatin1(QUrl::toPercentEncoding(password)))));
      for (const Route route : {Route::Address, Route::Engine}) {
        QString error;
        EXPECT_TRUE(connects(partsFor(QStringLiteral("http://"), server.port(),
                                      QStringLiteral("video.mjpg"), route, password),
                             route == Route::Engine, 3000, &error))
            << method.toStdString() << " [" << password.toStdString() << "] "
            << routeName(route) << ": " << error.toStdString();
      }
    }
    // The server does check: a wrong password is refused on both routes.
    for (const Route route : {Route::Address, Route::Engine}) {
      QString error;
      EXPECT_FALSE(connects(partsFor(QStringLiteral("http://"), server.port(),
                                     QStringLiteral("video.mjpg"), route, QStringLiteral("wrong")),
                            route == Route::Engine, 3000, &error))
          << method.toStdString() << " " << routeName(route);
    }
  }
}

TEST(StreamCredentials, CamerasThatCompareTheQueryLiterallyAcceptPlainPasswords) {
  // Such a camera never decodes %XX: whatever the address need not encode must arrive as typed.
  QString plain;
  for (char16_t c = 0x21; c <= 0x7E; ++c)
    if (!QStringLiteral("@:/?#%>&").contains(QChar(c))) plain += QChar(c);
  qvtest::MjpegServer server;
  ASSERT_TRUE(server.start()) << server.errorText().toStdString();
  ASSERT_TRUE(server.control(QStringLiteral("auth=query&user=%1&password=%2")
                                 .arg(kUser, QString::fromLatin1(QUrl::toPercentEncoding(plain)))));
  qv::IPCamAddressParts p = partsFor(QStringLiteral("http://"), server.port(),
                                     QStringLiteral("video.mjpg?user=[USERNAME]&pwd=[PASSWORD]"),
                                     Route::Engine, plain);
  QString error;
  EXPECT_TRUE(connects(p, false, 3000, &error)) << plain.toStdString() << ": " << error.toStdString();
  p.password = QStringLiteral("wrong");
  EXPECT_FALSE(connects(p, false, 3000, &error));
}

TEST(StreamCredentials, RtspBasicAndDigestGetTheUsersPassword) {
  QTemporaryDir dir;
  const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
  QString error;
  ASSERT_TRUE(qvtest::makeH264Clip(clip, {160, 120}, 10, 30, false, &error)) << error.toStdString();
  // One account per password, so that one server serves them all; an RTSP connection takes a
  // while, hence the longer passwords.
  const QStringList passwords = passwordsWithEveryPrintableCharacter(24);
  QList<qvtest::RtspServer::Login> logins;
  for (qsizetype i = 0; i < passwords.size(); ++i)
    logins.push_back({QStringLiteral("viewer%1").arg(i), passwords[i]});
  for (const QString& method : {QStringLiteral("basic"), QStringLiteral("digest")}) {
    qvtest::RtspServer server;
    ASSERT_TRUE(server.start({QStringLiteral("clip=") + clip}, logins, method))
        << server.errorText().toStdString();
    for (const auto& login : logins) {
      for (const Route route : {Route::Address, Route::Engine}) {
        qv::IPCamAddressParts p =
            partsFor(QStringLiteral("rtsp://"), server.port(), QStringLiteral("clip"), route,
                     login.password);
        p.userName = login.user;
        EXPECT_TRUE(connects(p, route == Route::Engine, 10000, &error))
            << method.toStdString() << " [" << login.password.toStdString() << "] "
            << routeName(route) << ": " << error.toStdString();
      }
    }
    for (const Route route : {Route::Address, Route::Engine}) {
      qv::IPCamAddressParts p = partsFor(QStringLiteral("rtsp://"), server.port(),
                                         QStringLiteral("clip"), route, QStringLiteral("wrong"));
      p.userName = logins.first().user;
      EXPECT_FALSE(connects(p, route == Route::Engine, 10000, &error))
          << method.toStdString() << " " << routeName(route);
    }
  }
}
