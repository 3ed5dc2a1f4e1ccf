// The camera dialog driven page by page as a user walks it, inside the real main window and
// program core, against local stand-ins: the MJPEG camera (stream_server.py), WS-Discovery
// answers with the fake ONVIF device, and an SSDP responder.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "FixtureServers.h"
#include "WizardHarness.h"
#include "core/SettingsStore.h"
#include "setup/IPCamAddress.h"
#include "setup/discovery/NetworkDeviceSearch.h"
#include "ui/cameraeditor/CameraEditor.h"
#include "ui/grid/CameraView.h"
#include "ui/preview/PreviewGroup.h"
#include "ui/preview/PreviewView.h"

using namespace qv;
using namespace qvtest;

namespace {

constexpr int kStreamTimeoutMs = 20000;

QString caption(const TDevForm& d) { return d.windowTitle(); }

void next(TDevForm& d) { click(d.nextButton()); }
void back(TDevForm& d) { click(d.backButton()); }

void typeInto(TDevForm& d, const char* name, const QString& text) {
  QLineEdit* e = child<QLineEdit>(d, name);
  ASSERT_NE(e, nullptr) << name;
  e->setText(text);
}

void choose(TDevForm& d, const char* radio) {
  QRadioButton* r = child<QRadioButton>(d, radio);
  ASSERT_NE(r, nullptr) << radio;
  r->setChecked(true);
}

// Page 1 -> 6 -> 2 (the search runs to its end) -> 9 by "Manually specify...".
void walkToAddressPage(TDevForm& d) {
  ASSERT_EQ(d.currentPage(), TDevForm::PageDeviceType);
  next(d);
  ASSERT_EQ(d.currentPage(), TDevForm::PageSetupOptions);
  next(d);
  ASSERT_EQ(d.currentPage(), TDevForm::PageFoundDevices);
  ASSERT_TRUE(waitFor([&] { return !d.searching(); }, 15000));
  choose(d, "choiceManual");
  next(d);
  ASSERT_EQ(d.currentPage(), TDevForm::PageIPSettings);
}

// The editor's own button (its proxy dialog has an "OK" and a "Cancel" of its own).
QAbstractButton* editorButton(TDevForm& d, const char* caption) {
  for (QAbstractButton* b : d.editor().findChildren<QAbstractButton*>()) {
    QString text = b->text();
    text.remove(u'&');
    if (text == QString::fromLatin1(caption) && b->window() == &d) return b;
  }
  return nullptr;
}

// Pixels of the fixture's ochre block in a picture.
int ochrePixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) {
      const QColor c(image.pixel(x, y));
      if (std::abs(c.red() - 150) < 35 && std::abs(c.green() - 120) < 35 && std::abs(c.blue() - 60) < 35)
        ++n;
    }
  return n;
}

bool pictureArrives(PreviewView* view) {
  return waitFor([&] { return view->engine() && !view->engine()->LastFrame().isNull(); },
                 kStreamTimeoutMs);
}

// The camera's view in the grid shows the fixture's picture.
void expectLivePicture(WizardHarness& h, int index) {
  h.window->resize(800, 600);
  h.window->show();
  CameraRuntime& runtime = h.runtime(index);
  ASSERT_TRUE(waitFor([&] { return runtime.Grabber() && !runtime.Grabber()->LastFrame().isNull(); },
                      kStreamTimeoutMs));
  CameraView* view = h.window->viewOf(h.camera(index));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(waitFor([&] { return ochrePixels(view->grab().toImage()) > 50; }, kStreamTimeoutMs))
      << "the grid cell does not show the camera's picture";
}

CameraRecord directCamera(const QString& title, int port, const QString& path) {
  CameraRecord r;
  r.settings = newCameraDefaults(QString());
  r.settings.CustomTitle = title;
  r.settings.ipcam_prefix = QStringLiteral("http://");
  r.settings.ipcam_IP = QStringLiteral("127.0.0.1");
  r.settings.ipcam_Port = QString::number(port);
  r.settings.ipcam_StreamURL = path;
  r.settings.ipcam_StreamURLisSetManually = true;
  r.settings.alarm_PlayAudioAlarm = false;
  r.gridColumn = 0;
  r.gridRow = 0;
  return r;
}

}  // namespace

// ---------------------------------------------------------------- adding

TEST(AddWizard, CatalogueModeEndsInARunningCameraThatIsSaved) {
  MjpegServer server;
  ASSERT_TRUE(server.start({QStringLiteral("--size"), QStringLiteral("320x240")}));
  WizardHarness h;
  ASSERT_TRUE(h.started);
  const QString port = QString::number(server.port());

  h.script = [&](TDevForm& d) {
    EXPECT_EQ(caption(d), QStringLiteral("Add Camera"));
    EXPECT_EQ(d.pageTitle(), QStringLiteral("    This wizard will help you setup your camera with Quorvex"));
    EXPECT_FALSE(d.backButton()->isEnabled());
    walkToAddressPage(d);
    QComboBox* brands = child<QComboBox>(d, "cmbBrands");
    QComboBox* models = child<QComboBox>(d, "cmbModels");
    ASSERT_EQ(brands->count(), 2);
    EXPECT_FALSE(models->isEnabled());
    brands->setCurrentIndex(0);
    ASSERT_EQ(models->currentText(), QStringLiteral("MJPEG (test)"));
    // The RTSP model suggests its own port; the MJPEG one 80 again.
    models->setCurrentIndex(1);
    EXPECT_EQ(child<QLineEdit>(d, "edPort")->text(), QStringLiteral("554"));
    models->setCurrentIndex(0);
    EXPECT_EQ(child<QLineEdit>(d, "edPort")->text(), QStringLiteral("80"));
    typeInto(d, "edIP", QStringLiteral("127.0.0.1"));
    typeInto(d, "edPort", port);
    EXPECT_EQ(d.catalogueAddressPreview(),
              QStringLiteral("http://127.0.0.1:%1/video.mjpg").arg(port));
    next(d);
    ASSERT_EQ(d.currentPage(), TDevForm::PageCredentials);
    EXPECT_FALSE(child<QLineEdit>(d, "edPassword")->isEnabled());
    next(d);
    // Page 10: the test view plays the camera; the browser link opens the host.
    ASSERT_EQ(d.currentPage(), TDevForm::PageIPTest);
    ASSERT_TRUE(pictureArrives(d.ipTestView()));
    EXPECT_TRUE(waitFor([&] { return ochrePixels(d.ipTestView()->grab().toImage()) > 50; }, kStreamTimeoutMs));
    emit child<QLabel>(d, "browserLink")->linkActivated(QStringLiteral("browser"));
    EXPECT_EQ(h.openedUrls, QStringList{QStringLiteral("http://127.0.0.1")});
    next(d);
    // Leaving the page stops its preview; coming back starts a new test.
    ASSERT_EQ(d.currentPage(), TDevForm::PageName);
    EXPECT_FALSE(d.previews().isRunning(d.ipTestView()));
    back(d);
    EXPECT_TRUE(d.previews().isRunning(d.ipTestView()));
    next(d);
    typeInto(d, "titleEdit", QStringLiteral("Porch"));
    next(d);
    ASSERT_EQ(d.currentPage(), TDevForm::PageEditor);
    EXPECT_EQ(caption(d), QStringLiteral("Edit Camera Settings"));
    EXPECT_FALSE(d.backButton()->isVisible());
    click(editorButton(d, "OK"));
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.previews().isRunning(d.ipTestView()));
  };
  ASSERT_TRUE(h.flow().addCamera());
  EXPECT_TRUE(h.prompt.infos.isEmpty()) << h.prompt.infos.join(u'|').toStdString();

  ASSERT_EQ(h.core->cameras().count(), 1);
  const TCamera& c = h.camera(0);
  EXPECT_EQ(c.CustomTitle, QStringLiteral("Porch"));
  EXPECT_EQ(c.Kind, 0);
  EXPECT_EQ(c.ActualName, QStringLiteral("Fixture Cams*MJPEG (test)"));
  EXPECT_EQ(c.ipcam_prefix, QStringLiteral("http://"));
  EXPECT_EQ(c.ipcam_IP, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(c.ipcam_Port, port);
  EXPECT_EQ(c.ipcam_StreamURL, QStringLiteral("video.mjpg"));
  EXPECT_FALSE(c.ipcam_StreamURLisSetManually);
  EXPECT_EQ(c.recording_OutputFolderForVideosAndSnapshots,
            h.core->settingsStore()->defaultRecordingsFolder());
  EXPECT_TRUE(waitFor([&] { return h.logLines().contains(QStringLiteral("Added new camera Porch")); }, 5000))
      << h.logLines().join(u'|').toStdString();
  const CamerasDecodeResult saved = h.savedCameras();
  ASSERT_EQ(saved.cameras.size(), 1u);
  EXPECT_EQ(saved.cameras[0].settings.CustomTitle, QStringLiteral("Porch"));
  EXPECT_EQ(saved.cameras[0].settings.ipcam_Port, port);
  expectLivePicture(h, 0);
}

TEST(AddWizard, DirectModeWithCredentialsReachesACameraThatAsksForThem) {
  MjpegServer server;
  ASSERT_TRUE(server.start({QStringLiteral("--size"), QStringLiteral("320x240")}));
  ASSERT_TRUE(server.control(QStringLiteral("auth=basic&user=viewer&password=se%26cret")));
  WizardHarness h({directCamera(QStringLiteral("Gate"), 9, QStringLiteral("/x"))});
  const QString port = QString::number(server.port());

  h.script = [&](TDevForm& d) {
    walkToAddressPage(d);
    choose(d, "directMode");
    EXPECT_FALSE(child<QComboBox>(d, "cmbBrands")->isEnabled());
    EXPECT_EQ(child<QComboBox>(d, "ComboBox2")->currentText(), QStringLiteral("http"));
    typeInto(d, "Edit10", QStringLiteral("127.0.0.1"));
    typeInto(d, "Edit11", port);
    typeInto(d, "Edit7", QStringLiteral("/video.mjpg"));
    EXPECT_EQ(d.directAddressPreview(), QStringLiteral("http://127.0.0.1:%1/video.mjpg").arg(port));
    next(d);
    ASSERT_EQ(d.currentPage(), TDevForm::PageCredentials);
    child<QCheckBox>(d, "authBox")->setChecked(true);
    ASSERT_TRUE(child<QLineEdit>(d, "edPassword")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(d, "edPassword")->echoMode(), QLineEdit::Password);
    typeInto(d, "edUserName", QStringLiteral("viewer"));
    typeInto(d, "edPassword", QStringLiteral("se&cret"));
    next(d);
    ASSERT_TRUE(pictureArrives(d.ipTestView())) << "the test view did not log in";
    next(d);
    typeInto(d, "titleEdit", QStringLiteral("Yard"));
    next(d);
    click(editorButton(d, "OK"));
  };
  ASSERT_TRUE(h.flow().addCamera());
  ASSERT_EQ(h.core->cameras().count(), 2);
  const TCamera& c = h.camera(1);
  EXPECT_EQ(c.ActualName, QString());
  EXPECT_EQ(c.ipcam_prefix, QStringLiteral("http://"));
  EXPECT_EQ(c.ipcam_StreamURL, QStringLiteral("/video.mjpg"));
  EXPECT_TRUE(c.ipcam_StreamURLisSetManually);
  EXPECT_TRUE(c.ipcam_Authentication);
  EXPECT_EQ(c.ipcam_Username, QStringLiteral("viewer"));
  EXPECT_EQ(c.ipcam_Password, QStringLiteral("se&cret"));
  expectLivePicture(h, 1);
}

// A template or stream path with the password placeholder: what the page shows never holds
// the password itself, neither in the label nor in its tooltip.
TEST(AddWizard, AddressPreviewsMaskThePassword) {
  WizardHarness h;
  const QString secret = QStringLiteral("Sup3rSecret");
  struct Case {
    const char* name;
    bool direct;
  };
  for (const Case& c : {Case{"catalogue", false}, Case{"direct", true}}) {
    SCOPED_TRACE(c.name);
    h.script = [&](TDevForm& d) {
      walkToAddressPage(d);
      if (c.direct) {
        choose(d, "directMode");
        typeInto(d, "Edit10", QStringLiteral("127.0.0.1"));
        typeInto(d, "Edit7", QStringLiteral("/img.cgi?pwd=[PASSWORD]"));
      } else {
        child<QComboBox>(d, "cmbBrands")->setCurrentIndex(1);
        typeInto(d, "edIP", QStringLiteral("127.0.0.1"));
      }
      next(d);
      child<QCheckBox>(d, "authBox")->setChecked(true);
      typeInto(d, "edUserName", QStringLiteral("viewer"));
      typeInto(d, "edPassword", secret);
      back(d);
      QLabel* label = child<QLabel>(d, c.direct ? "streamUrl2" : "streamUrl1");
      const QString shown = c.direct ? d.directAddressPreview() : d.catalogueAddressPreview();
      EXPECT_TRUE(shown.contains(ipCamMaskedPassword())) << shown.toStdString();
      for (const QString& text : {shown, label->text(), label->toolTip()})
        EXPECT_FALSE(text.contains(secret)) << text.toStdString();
      // The engine still gets the real password.
      EXPECT_TRUE(d.currentSource().connection.url.contains(secret));
    };
    EXPECT_FALSE(h.flow().addCamera());
  }
}

// ---------------------------------------------------------------- the device search

namespace {

QByteArray probeMatch(const QString& xaddrs) {
  return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope "
          "xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
          "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
          "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><s:Header>"
          "<a:RelatesTo>{relates}</a:RelatesTo></s:Header><s:Body><d:ProbeMatches><d:ProbeMatch>"
          "<d:Types>dn:NetworkVideoTransmitter</d:Types><d:Scopes>onvif://www.onvif.org/type/video"
          "</d:Scopes><d:XAddrs>" + xaddrs + "</d:XAddrs></d:ProbeMatch></d:ProbeMatches></s:Body>"
          "</s:Envelope>").toUtf8();
}

QString upnpDescription(const QString& maker, const QString& model, const QString& udn,
                        const QString& presentation) {
  return QStringLiteral(
             "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
             "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
             "<deviceType>urn:schemas-upnp-org:device:Basic:1</deviceType>"
             "<friendlyName>x</friendlyName><manufacturer>%1</manufacturer>"
             "<modelName>%2</modelName><UDN>%3</UDN><presentationURL>%4</presentationURL>"
             "</device></root>")
      .arg(maker, model, udn, presentation);
}

bool startScripted(FixtureProcess& process, QTemporaryDir& dir, const QString& script,
                   const QJsonArray& entries) {
  QFile file(dir.filePath(script + QStringLiteral(".json")));
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(QJsonDocument(entries).toJson());
  file.close();
  return process.start(QStringLiteral("onvif/") + script, {file.fileName()});
}

// The fake ONVIF device answering the probe, and two UPnP devices: one the catalogue knows
// ("cammaker" / "C-1"), one it does not.
struct NetworkFakes {
  FixtureProcess onvifDevice, wsDiscovery, ssdp;
  bool start(QTemporaryDir& dir) {
    if (!onvifDevice.start(QStringLiteral("onvif/fake_onvif.py"),
                           {QStringLiteral("--rtsp"), QStringLiteral("rtsp://127.0.0.1:1/x"),
                            QStringLiteral("--manufacturer"), QStringLiteral("Acme"),
                            QStringLiteral("--model"), QStringLiteral("AV-1")}))
      return false;
    const QString xaddr =
        QStringLiteral("http://127.0.0.1:%1/onvif/device_service").arg(onvifDevice.port());
    if (!startScripted(wsDiscovery, dir, QStringLiteral("ws_discovery_responder.py"),
                       {QJsonObject{{QStringLiteral("from"), QStringLiteral("127.0.0.1")},
                                    {QStringLiteral("text"), QString::fromUtf8(probeMatch(xaddr))}}}))
      return false;
    auto device = [](const QString& path, const QString& xml) {
      return QJsonObject{{QStringLiteral("path"), path},
                         {QStringLiteral("usn"), QStringLiteral("uuid:") + path},
                         {QStringLiteral("description"), xml}};
    };
    return startScripted(
        ssdp, dir, QStringLiteral("ssdp_responder.py"),
        {device(QStringLiteral("/known.xml"),
                upnpDescription(QStringLiteral("cammaker"), QStringLiteral("C-1"),
                                QStringLiteral("uuid:known-cam"), QStringLiteral("http://127.0.0.7/"))),
         device(QStringLiteral("/other.xml"),
                upnpDescription(QStringLiteral("Nobody"), QStringLiteral("Z"),
                                QStringLiteral("uuid:other"), QStringLiteral("http://127.0.0.8/")))});
  }
};

// Page 1 -> 6 -> 2 with the search run; returns the list's lines.
QStringList searchFromStart(TDevForm& d) {
  next(d);
  next(d);
  EXPECT_TRUE(d.searching());
  EXPECT_TRUE(child<QWidget>(d, "searchAnimation")->isVisible());
  EXPECT_TRUE(waitFor([&] { return !d.searching(); }, 20000));
  QStringList lines;
  for (int i = 0; i < d.foundList()->count(); ++i) lines << d.foundList()->item(i)->text();
  return lines;
}

}  // namespace

TEST(AddWizard, FoundDevicesLeadToTheirPages) {
  WizardHarness h;
  NetworkFakes fakes;
  ASSERT_TRUE(fakes.start(h.tmp)) << fakes.onvifDevice.errorText().toStdString();
  h.onvifTarget = quint16(fakes.wsDiscovery.port());
  h.ssdpTarget = quint16(fakes.ssdp.port());
  const QString onvifPort = QString::number(fakes.onvifDevice.port());

  // The ONVIF entry: bold, first, and it skips the address page.
  h.script = [&](TDevForm& d) {
    const QStringList lines = searchFromStart(d);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Acme AV-1 (IP camera?) (IP: 127.0.0.1)"));
    EXPECT_TRUE(d.foundList()->item(0)->font().bold());
    EXPECT_FALSE(d.foundList()->item(1)->font().bold());
    EXPECT_FALSE(d.foundList()->item(2)->font().bold());
    EXPECT_EQ(d.foundList()->currentRow(), -1);
    // Nothing chosen yet.
    next(d);
    EXPECT_EQ(d.currentPage(), TDevForm::PageFoundDevices);
    EXPECT_EQ(h.prompt.infos.value(0), QStringLiteral("Please select your IP camera from the list."));
    // Choosing a line picks "My camera is in the list below:".
    choose(d, "choiceManual");
    d.foundList()->setCurrentRow(0);
    EXPECT_TRUE(child<QRadioButton>(d, "choiceInList")->isChecked());
    next(d);
    ASSERT_EQ(d.currentPage(), TDevForm::PageCredentials);
    EXPECT_TRUE(child<QRadioButton>(d, "directMode")->isChecked());
    EXPECT_EQ(child<QComboBox>(d, "ComboBox2")->currentText(), QStringLiteral("onvif"));
    EXPECT_EQ(child<QLineEdit>(d, "Edit10")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(child<QLineEdit>(d, "Edit11")->text(), onvifPort);
    EXPECT_EQ(child<QLineEdit>(d, "Edit7")->text(), QString());
    EXPECT_FALSE(child<QLineEdit>(d, "Edit7")->isEnabled());
    EXPECT_EQ(d.directAddressPreview(),
              QStringLiteral("onvif://127.0.0.1:%1>buffer=0>lowdelay=1>vidsync=0").arg(onvifPort));
    next(d);
    next(d);
    typeInto(d, "titleEdit", QStringLiteral("Lobby"));
    next(d);
    click(editorButton(d, "OK"));
  };
  ASSERT_TRUE(h.flow().addCamera());
  ASSERT_EQ(h.core->cameras().count(), 1);
  EXPECT_EQ(h.camera(0).ipcam_prefix, QStringLiteral("onvif://"));
  EXPECT_EQ(h.camera(0).ipcam_Port, onvifPort);
  EXPECT_TRUE(h.camera(0).ipcam_StreamURLisSetManually);

  // The UPnP entries: the known one fills the catalogue page, the other asks for a choice.
  h.prompt.infos.clear();
  h.script = [&](TDevForm& d) {
    const QStringList lines = searchFromStart(d);
    const int known = int(lines.indexOf(QStringLiteral("cammaker C-1 (IP: 127.0.0.7)")));
    const int other = int(lines.indexOf(QStringLiteral("Nobody Z (IP: 127.0.0.8)")));
    ASSERT_GE(known, 1) << lines.join(u'|').toStdString();
    ASSERT_GE(other, 1);
    d.foundList()->setCurrentRow(known);
    next(d);
    ASSERT_EQ(d.currentPage(), TDevForm::PageIPSettings);
    EXPECT_TRUE(h.prompt.infos.isEmpty());
    EXPECT_TRUE(child<QRadioButton>(d, "catalogueMode")->isChecked());
    EXPECT_EQ(child<QComboBox>(d, "cmbBrands")->currentText(), QStringLiteral("CamMaker"));
    EXPECT_EQ(child<QComboBox>(d, "cmbModels")->currentText(), QStringLiteral("C-1 (cgi)"));
    EXPECT_EQ(child<QLineEdit>(d, "edIP")->text(), QStringLiteral("127.0.0.7"));
    EXPECT_EQ(d.strUniqueDeviceName, QStringLiteral("uuid:known-cam"));
    back(d);
    d.foundList()->setCurrentRow(other);
    next(d);
    ASSERT_EQ(d.currentPage(), TDevForm::PageIPSettings);
    EXPECT_EQ(h.prompt.infos, QStringList{QStringLiteral("Please choose Brand and Model manually.")});
    next(d);
    EXPECT_EQ(d.currentPage(), TDevForm::PageIPSettings);
    EXPECT_EQ(h.prompt.infos.value(1), QStringLiteral("Please choose Brand and model."));
  };
  EXPECT_FALSE(h.flow().addCamera());
  EXPECT_EQ(h.core->cameras().count(), 1);
}

TEST(AddWizard, TheSearchHoldsThePageAndAFailureGivesItBack) {
  WizardHarness h;
  // A search target that cannot be sent to: the UPnP search cannot start.
  h.ssdpAddress = QStringLiteral("256.1.1.1");
  h.script = [&](TDevForm& d) {
    next(d);
    next(d);
    ASSERT_TRUE(d.searching());
    for (QPushButton* b : {d.backButton(), d.nextButton(), d.cancelButton()})
      EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_FALSE(child<QPushButton>(d, "rescan")->isEnabled());
    // Neither the close box nor Escape ends the dialog meanwhile.
    d.reject();
    d.close();
    EXPECT_TRUE(d.isVisible());
    ASSERT_TRUE(waitFor([&] { return !d.searching(); }, 20000));
    EXPECT_FALSE(child<QWidget>(d, "searchAnimation")->isVisible());
    for (QPushButton* b : {d.backButton(), d.nextButton(), d.cancelButton()})
      EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    ASSERT_EQ(h.prompt.infos.size(), 1);
    EXPECT_TRUE(h.prompt.infos[0].startsWith(QStringLiteral("Search failed. "))) << h.prompt.infos[0].toStdString();
    EXPECT_GT(h.prompt.infos[0].size(), QStringLiteral("Search failed. ").size());
    // "Re-scan network" runs it again; then the dialog can be left.
    click(child<QPushButton>(d, "rescan"));
    EXPECT_TRUE(d.searching());
    ASSERT_TRUE(waitFor([&] { return !d.searching(); }, 20000));
    click(d.cancelButton());
    EXPECT_FALSE(d.isVisible());
  };
  EXPECT_FALSE(h.flow().addCamera());
  EXPECT_EQ(h.prompt.infos.size(), 2);
}

// The checks of the pages, each as a user meets them: the message, and the page stays.
TEST(AddWizard, PageChecksKeepThePageWithTheirMessage) {
  WizardHarness h({directCamera(QStringLiteral("Porch"), 9, QStringLiteral("/x"))});
  struct Case {
    const char* name;
    std::function<void(TDevForm&)> fill;  // on page 9, in catalogue mode
    int page;                             // where "Next >" leaves the dialog
    QString message;
  };
  const Case cases[] = {
      {"no brand", [](TDevForm& d) { typeInto(d, "edIP", QStringLiteral("127.0.0.1")); },
       TDevForm::PageIPSettings, QStringLiteral("Please choose Brand and model.")},
      {"no host",
       [](TDevForm& d) { child<QComboBox>(d, "cmbBrands")->setCurrentIndex(0); },
       TDevForm::PageIPSettings, QStringLiteral("Please specify IP address and Port.")},
      {"blank port",
       [](TDevForm& d) {
         child<QComboBox>(d, "cmbBrands")->setCurrentIndex(0);
         typeInto(d, "edIP", QStringLiteral("127.0.0.1"));
         typeInto(d, "edPort", QStringLiteral("  "));
       },
       TDevForm::PageIPSettings, QStringLiteral("Please specify IP address and Port.")},
      {"direct mode without host",
       [](TDevForm& d) {
         choose(d, "directMode");
         typeInto(d, "Edit10", QStringLiteral(" "));
       },
       TDevForm::PageIPSettings, QStringLiteral("Please specify IP address and Port.")},
      {"direct mode: the port may be empty",
       [](TDevForm& d) {
         choose(d, "directMode");
         typeInto(d, "Edit10", QStringLiteral("127.0.0.1"));
         typeInto(d, "Edit11", QString());
       },
       TDevForm::PageCredentials, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.prompt.infos.clear();
    h.script = [&](TDevForm& d) {
      walkToAddressPage(d);
      c.fill(d);
      next(d);
      EXPECT_EQ(d.currentPage(), c.page);
    };
    h.flow().addCamera();
    EXPECT_EQ(h.prompt.infos, c.message.isEmpty() ? QStringList() : QStringList{c.message});
  }

  // The name page: a refused title keeps the page; a comma is taken after a warning.
  h.prompt.infos.clear();
  h.script = [&](TDevForm& d) {
    walkToAddressPage(d);
    choose(d, "directMode");
    typeInto(d, "Edit10", QStringLiteral("127.0.0.1"));
    next(d);
    next(d);
    next(d);
    ASSERT_EQ(d.currentPage(), TDevForm::PageName);
    for (const QString& refused : {QStringLiteral("PORCH"), QStringLiteral("  "),
                                   QStringLiteral("a/b"), QString(65, u'n')}) {
      typeInto(d, "titleEdit", refused);
      next(d);
      EXPECT_EQ(d.currentPage(), TDevForm::PageName) << refused.toStdString();
    }
    EXPECT_EQ(h.prompt.infos.size(), 4);
    EXPECT_EQ(h.prompt.infos.value(0), QStringLiteral("This title already exists."));
    EXPECT_EQ(h.prompt.infos.value(1), QStringLiteral("Please enter a Name."));
    typeInto(d, "titleEdit", QStringLiteral("Front, left"));
    next(d);
    EXPECT_EQ(d.currentPage(), TDevForm::PageEditor);
    EXPECT_EQ(h.prompt.warnings.size(), 1);
    click(editorButton(d, "OK"));
  };
  ASSERT_TRUE(h.flow().addCamera());
  EXPECT_EQ(h.camera(1).CustomTitle, QStringLiteral("Front, left"));
}

TEST(AddWizard, CancelLeavesTheCameraListAndFileUnchanged) {
  WizardHarness h({directCamera(QStringLiteral("Porch"), 9, QStringLiteral("/x"))});
  const QByteArray fileBefore = [&] {
    QFile f(h.core->cameraStore()->camerasFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  struct Case {
    const char* name;
    std::function<void(TDevForm&)> walk;
  };
  const Case cases[] = {
      {"on the first page", [](TDevForm&) {}},
      {"on the address page", [](TDevForm& d) { walkToAddressPage(d); }},
      {"on the editor",
       [](TDevForm& d) {
         walkToAddressPage(d);
         choose(d, "directMode");
         typeInto(d, "Edit10", QStringLiteral("127.0.0.1"));
         next(d);
         next(d);
         next(d);
         typeInto(d, "titleEdit", QStringLiteral("New one"));
         next(d);
         ASSERT_EQ(d.currentPage(), TDevForm::PageEditor);
         click(editorButton(d, "Cancel"));
         return;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.script = [&](TDevForm& d) {
      c.walk(d);
      if (d.isVisible()) click(d.cancelButton());
      EXPECT_FALSE(d.isVisible());
      EXPECT_EQ(d.result(), 0);
    };
    EXPECT_FALSE(h.flow().addCamera());
    EXPECT_EQ(h.core->cameras().count(), 1);
  }
  QFile f(h.core->cameraStore()->camerasFilePath());
  EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), fileBefore);
  for (const QString& line : h.logLines()) EXPECT_FALSE(line.startsWith(QStringLiteral("Added new camera")));
}

// ---------------------------------------------------------------- editing

TEST(EditCamera, CancelRestartsTheCameraWithItsOldSettings) {
  MjpegServer server;
  ASSERT_TRUE(server.start({QStringLiteral("--size"), QStringLiteral("320x240")}));
  WizardHarness h({directCamera(QStringLiteral("Porch"), server.port(), QStringLiteral("/video.mjpg"))});
  h.window->show();
  CameraRuntime& runtime = h.runtime(0);
  ASSERT_TRUE(waitFor([&] { return runtime.Grabber()->isPreviewing(); }, kStreamTimeoutMs));
  h.core->state().SelCamIndex = 0;

  h.script = [&](TDevForm& d) {
    // The camera is marked and stopped while its dialog is open.
    EXPECT_TRUE(h.core->state().CameraIsEditing);
    EXPECT_TRUE(runtime.isEditing());
    EXPECT_TRUE(runtime.Grabber()->isStopped());
    EXPECT_EQ(caption(d), QStringLiteral("Edit Camera Settings"));
    ASSERT_EQ(d.currentPage(), TDevForm::PageEditor);
    // Change the address through "Video Source...", then throw it away.
    click(editorButton(d, "Video Source..."));
    EXPECT_EQ(caption(d), QStringLiteral("Video Source"));
    ASSERT_EQ(d.currentPage(), TDevForm::PageIPSettings);
    EXPECT_TRUE(child<QRadioButton>(d, "directMode")->isChecked());
    EXPECT_EQ(child<QLineEdit>(d, "Edit7")->text(), QStringLiteral("/video.mjpg"));
    typeInto(d, "Edit11", QStringLiteral("9"));
    next(d);
    next(d);
    next(d);
    ASSERT_EQ(d.currentPage(), TDevForm::PageName);
    EXPECT_EQ(child<QLineEdit>(d, "titleEdit")->text(), QStringLiteral("Porch"));
    typeInto(d, "titleEdit", QStringLiteral("Renamed"));
    next(d);
    ASSERT_EQ(d.currentPage(), TDevForm::PageEditor);
    click(editorButton(d, "Cancel"));
  };
  EXPECT_FALSE(h.flow().editSelected());
  EXPECT_EQ(h.camera(0).CustomTitle, QStringLiteral("Porch"));
  EXPECT_EQ(h.camera(0).ipcam_Port, QString::number(server.port()));
  EXPECT_FALSE(h.core->state().CameraIsEditing);
  EXPECT_FALSE(runtime.isEditing());
  EXPECT_FALSE(runtime.Snapshot_Timer.Enabled());
  // Restarted: new pictures arrive from the old address.
  const qint64 framesBefore = server.status().value(QStringLiteral("frames")).toInteger();
  EXPECT_TRUE(waitFor([&] {
    return runtime.Grabber()->isPreviewing() &&
           server.status().value(QStringLiteral("frames")).toInteger() > framesBefore + 3;
  }, kStreamTimeoutMs));
  for (const QString& line : h.logLines()) EXPECT_FALSE(line.startsWith(QStringLiteral("Configured camera")));
}

TEST(EditCamera, OkWritesTheNewSourceAndTitleAndRestarts) {
  MjpegServer server;
  ASSERT_TRUE(server.start({QStringLiteral("--size"), QStringLiteral("320x240")}));
  WizardHarness h({directCamera(QStringLiteral("Porch"), 9, QStringLiteral("/video.mjpg")),
                   directCamera(QStringLiteral("Gate"), 9, QStringLiteral("/x"))});
  h.core->state().SelCamIndex = 0;
  h.script = [&](TDevForm& d) {
    click(editorButton(d, "Video Source..."));
    typeInto(d, "Edit11", QString::number(server.port()));
    next(d);
    next(d);
    next(d);
    // Its own title in other letters is no clash; another camera's is.
    typeInto(d, "titleEdit", QStringLiteral("gate"));
    next(d);
    EXPECT_EQ(d.currentPage(), TDevForm::PageName);
    typeInto(d, "titleEdit", QStringLiteral("PORCH"));
    next(d);
    ASSERT_EQ(d.currentPage(), TDevForm::PageEditor);
    click(editorButton(d, "OK"));
  };
  ASSERT_TRUE(h.flow().editSelected());
  EXPECT_EQ(h.prompt.infos, QStringList{QStringLiteral("This title already exists.")});
  EXPECT_EQ(h.camera(0).CustomTitle, QStringLiteral("PORCH"));
  EXPECT_TRUE(waitFor([&] { return h.logLines().contains(QStringLiteral("Configured camera PORCH")); }, 5000));
  EXPECT_EQ(h.savedCameras().cameras.at(0).settings.CustomTitle, QStringLiteral("PORCH"));
  expectLivePicture(h, 0);
}

TEST(EditCamera, VideoSourceOfAWebcamStartsAtTheDeviceTypePage) {
  CameraRecord webcam = directCamera(QStringLiteral("Desk"), 9, QString());
  webcam.settings.Kind = 1;
  webcam.settings.ActualName = QStringLiteral("Gone Camera");
  webcam.settings.webcam_resolutionindex = 2;
  WizardHarness h({webcam});
  h.core->state().SelCamIndex = 0;
  h.script = [&](TDevForm& d) {
    // The device is not present: no device and no resolution is selected.
    EXPECT_EQ(child<QComboBox>(d, "webcamDevices")->currentIndex(), -1);
    EXPECT_EQ(child<QComboBox>(d, "webcamResolutions")->count(), 0);
    click(editorButton(d, "Video Source..."));
    ASSERT_EQ(d.currentPage(), TDevForm::PageDeviceType);
    EXPECT_EQ(d.pageTitle(), QStringLiteral("    Device Type"));
    EXPECT_TRUE(child<QRadioButton>(d, "kindWebcam")->isChecked());
    next(d);
    EXPECT_EQ(d.currentPage(), TDevForm::PageWebcamTest);
    next(d);
    EXPECT_EQ(d.currentPage(), TDevForm::PageName);
    back(d);
    EXPECT_EQ(d.currentPage(), TDevForm::PageWebcamTest);
    click(d.cancelButton());
  };
  EXPECT_FALSE(h.flow().editSelected());
  EXPECT_EQ(h.camera(0).webcam_resolutionindex, 2);
  EXPECT_EQ(h.camera(0).ActualName, QStringLiteral("Gone Camera"));
}

TEST(EditCamera, NothingSelectedAmongSeveralWarnsAndOpensNothing) {
  WizardHarness h({directCamera(QStringLiteral("A"), 9, QString()), directCamera(QStringLiteral("B"), 9, QString())});
  h.core->state().SelCamIndex = -1;
  EXPECT_FALSE(h.flow().editSelected());
  EXPECT_EQ(h.runs, 0);
  EXPECT_EQ(h.prompt.warnings, QStringList{QStringLiteral("Please select camera.")});
}

// ---------------------------------------------------------------- first start

TEST(FirstStart, TheWizardOpensOnceForTheAdministratorWithoutCameras) {
  struct Case {
    const char* name;
    int cameras;
    bool administrator;
    int runs;
  };
  for (const Case& c : {Case{"administrator, no camera", 0, true, 1},
                        Case{"standard user", 0, false, 0},
                        Case{"cameras exist", 1, true, 0}}) {
    SCOPED_TRACE(c.name);
    std::vector<CameraRecord> cameras;
    if (c.cameras) cameras.push_back(directCamera(QStringLiteral("A"), 9, QString()));
    WizardHarness h(cameras);
    h.flow().setAdministratorCheck([&] { return c.administrator; });
    h.window->show();
    QTest::qWait(100);
    EXPECT_EQ(h.runs, c.runs);
    // A later showing does not open it again.
    h.window->hide();
    h.window->show();
    QTest::qWait(100);
    EXPECT_EQ(h.runs, c.runs);
  }
}
