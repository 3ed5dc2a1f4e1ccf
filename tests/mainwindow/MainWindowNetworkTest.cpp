// The main window's network work at a showing, against the SSDP fixture on 127.0.0.1.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "FixtureServers.h"
#include "MainWindowHarness.h"
#include "setup/discovery/CameraIpRefresh.h"

namespace {

using qvtest::MainWindowHarness;

QString description(const QString& udn, const QString& presentation) {
  return QStringLiteral(
             "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
             "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
             "<deviceType>urn:schemas-upnp-org:device:Basic:1</deviceType>"
             "<friendlyName>Lobby camera</friendlyName><manufacturer>CamMaker</manufacturer>"
             "<modelName>C-1</modelName><UDN>%1</UDN><presentationURL>%2</presentationURL>"
             "</device></root>")
      .arg(udn, presentation);
}

bool startResponder(qvtest::FixtureProcess& ssdp, QTemporaryDir& dir) {
  const QJsonArray devices{QJsonObject{
      {QStringLiteral("path"), QStringLiteral("/cam.xml")},
      {QStringLiteral("usn"), QStringLiteral("uuid:cam::upnp:rootdevice")},
      {QStringLiteral("description"),
       description(QStringLiteral("uuid:cam"), QStringLiteral("http://127.0.0.1:8081/"))},
      {QStringLiteral("repeat"), 1}}};
  QFile file(dir.filePath(QStringLiteral("devices.json")));
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(QJsonDocument(devices).toJson());
  file.close();
  return ssdp.start(QStringLiteral("onvif/ssdp_responder.py"), {file.fileName()});
}

bool processEventsUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(5);
  }
  return true;
}

// Saved UPnP cameras get the address their device answers from when the window is shown. The
// search runs in the background: showing the window does not wait for it. A camera whose
// engine runs keeps its address; one that could not connect takes the new one.
TEST(ShowingTheWindow, RefreshesTheAddressesOfSavedUpnpCameras) {
  QTemporaryDir dir;
  qvtest::FixtureProcess ssdp;
  ASSERT_TRUE(startResponder(ssdp, dir)) << ssdp.errorText().toStdString();
  MainWindowHarness h(3, 3, 1, {}, [](qv::CameraRecord& rec, int i) {
    rec.settings.ipcam_IP = QStringLiteral("192.0.2.99");
    if (i < 2) rec.settings.ipcam_UniqueDeviceName = QStringLiteral("uuid:cam");
  });
  ASSERT_TRUE(h.started);
  qv::CameraIpRefresh* refresh = h.window->ipRefresh();
  ASSERT_NE(refresh, nullptr);
  qv::SsdpSearchOptions options;
  options.targetAddress = QStringLiteral("127.0.0.1");
  options.targetPort = quint16(ssdp.port());
  options.listenMs = 1500;
  refresh->finder().setSearchOptions(options);
  int finished = 0;
  QObject::connect(refresh, &qv::CameraIpRefresh::refreshFinished, [&] { ++finished; });

  h.window->show();
  // Back from the showing while the search still listens.
  EXPECT_TRUE(refresh->IPsAreUpdatingNow());
  EXPECT_EQ(h.camera(1).ipcam_IP, QStringLiteral("192.0.2.99"));
  // Camera 1 lost its stream meanwhile (its old address no longer answers).
  h.engine(1).dropStream();
  ASSERT_TRUE(processEventsUntil([&] { return finished > 0; }, 20000));
  EXPECT_EQ(h.camera(0).ipcam_IP, QStringLiteral("192.0.2.99"));  // previewing: kept
  EXPECT_EQ(h.camera(1).ipcam_IP, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(h.camera(2).ipcam_IP, QStringLiteral("192.0.2.99"));  // another device
  EXPECT_EQ(qvtest::httpGet(QStringLiteral("http://127.0.0.1:%1/searches").arg(ssdp.port())), "1");
}

// Without saved UPnP cameras nothing is sent on the network.
TEST(ShowingTheWindow, NoSearchWithoutUpnpCameras) {
  MainWindowHarness h(2, 2, 1);
  ASSERT_TRUE(h.started);
  h.window->show();
  ASSERT_NE(h.window->ipRefresh(), nullptr);
  EXPECT_FALSE(h.window->ipRefresh()->IPsAreUpdatingNow());
}

}  // namespace
