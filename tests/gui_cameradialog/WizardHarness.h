#pragma once
// The main window over a real program core with real engines, and its camera dialog driven
// without a modal loop: a test gives the script that walks the dialog's pages; the flow then
// carries on as after the modal dialog closed.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <functional>
#include <memory>

#include "ScriptedPrompt.h"
#include "camera/runtime/CameraRuntime.h"
#include "camera/runtime/CameraTimer.h"
#include "camera/runtime/TAdvancedVideoGrabber.h"
#include "core/CameraStore.h"
#include "core/CamerasFile.h"
#include "core/Clock.h"
#include "core/startup/Translation.h"
#include "mainwindow/TMainForm.h"
#include "ui/eventlog/EventLogWidget.h"
#include "program/ProgramCore.h"
#include "ui/cameradialog/CameraDialogFlow.h"
#include "ui/cameradialog/TDevForm.h"

namespace qvtest {

// Two brands: one with the fixture's MJPEG path, one with credentials in its template.
inline QByteArray fixtureCatalogue() {
  return "<?xml version=\"1.0\"?>\n"
         "<Manufacturer name=\"Fixture Cams\">\n"
         "  <url version=\"MJPEG\" Source=\"test\" prefix=\"http://\" url=\"video.mjpg\"/>\n"
         "  <url version=\"RTSP\" Source=\"test\" prefix=\"rtsp://\" url=\"/live\"/>\n"
         "</Manufacturer>\n"
         "<Manufacturer name=\"CamMaker\">\n"
         "  <url version=\"C-1\" Source=\"cgi\" prefix=\"http://\" "
         "url=\"/img.cgi?user=[USERNAME]&pwd=[PASSWORD]\"/>\n"
         "</Manufacturer>\n";
}

class WizardHarness {
public:
  // `cameras`: records written to the camera file read at start-up.
  explicit WizardHarness(const std::vector<qv::CameraRecord>& cameras = {}) {
    qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", tmp.filePath(QStringLiteral("config")).toUtf8());
    QDir().mkpath(tmp.filePath(QStringLiteral("program")));
    QDir().mkpath(tmp.filePath(QStringLiteral("nodev")));
    outFolder = tmp.filePath(QStringLiteral("out"));
    QDir().mkpath(outFolder);
    catalogueFile = tmp.filePath(QStringLiteral("ipcamdata.xml"));
    QFile cat(catalogueFile);
    if (cat.open(QIODevice::WriteOnly)) cat.write(fixtureCatalogue());
    cat.close();
    // The device search probes a local port that never answers unless a test aims it elsewhere.
    silent.bind(QHostAddress::LocalHost, 0);
    onvifTarget = silent.localPort();
    ssdpTarget = silent.localPort();

    const QString cams = tmp.filePath(QStringLiteral("start.cams"));
    QFile f(cams);
    if (f.open(QIODevice::WriteOnly)) f.write(qv::encodeCamerasFile(qv::equalGrid(2, 2), cameras));
    f.close();

    window = std::make_unique<qv::TMainForm>();
    window->setBoxPrompt(&prompt);
    qv::ProgramParts parts;
    parts.ui = window.get();
    parts.prompt = &window->prompt();
    parts.clock = &clock;
    parts.timers = &timers;
    parts.makeEngine = [] { return std::make_unique<qv::TAdvancedVideoGrabber>(); };
    core = std::make_unique<qv::ProgramCore>(parts);
    window->attachCore(*core);
    qv::ProgramOptions options;
    options.firstArgument = cams;
    options.dataFolders = {tmp.filePath(QStringLiteral("program"))};
    options.programFolder = tmp.filePath(QStringLiteral("program"));
    started = core->startUp(options) == qv::ProgramCore::StartResult::Ready;
    if (started) window->applyStartup(false);

    flow().setDialogContext([this](qv::DevFormContext& c) {
      c.catalogueFile = catalogueFile;
      c.captureDeviceDir = tmp.filePath(QStringLiteral("nodev"));
      c.openUrl = [this](const QString& url) { openedUrls << url; };
    });
    flow().setSearchOptions([this](qv::OnvifSearchOptions& o, qv::SsdpSearchOptions& s) {
      o.targetAddress = QStringLiteral("127.0.0.1");
      o.targetPort = onvifTarget;
      o.listenMs = 700;
      o.informationTimeoutMs = 1500;
      s.targetAddress = ssdpAddress;
      s.targetPort = ssdpTarget;
      s.mxSeconds = 1;
      s.listenMs = 700;
    });
    flow().setRunner([this](qv::TDevForm& dialog) {
      dialog.show();
      ++runs;
      if (script) script(dialog);
      // A script that did not end the dialog leaves it as a cancel would.
      if (dialog.isVisible()) dialog.done(0);
      return dialog.result();
    });
  }

  ~WizardHarness() {
    window->hide();
    if (core) core->shutdown();
    core.reset();
    window.reset();
    qv::translationTable().clear();
    qv::setCurrentLanguage(0);
  }

  qv::CameraDialogFlow& flow() { return *window->cameraDialog(); }
  qv::TCamera& camera(int i) { return core->cameras().at(i); }
  qv::CameraRuntime& runtime(int i) { return *qv::CameraRuntime::of(camera(i)); }

  // The camera file as written now.
  qv::CamerasDecodeResult savedCameras() const {
    QFile f(core->cameraStore()->camerasFilePath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return qv::decodeCamerasFile(f.readAll(), outFolder);
  }

  QStringList logLines() const {
    QStringList lines;
    for (int i = 0; i < window->eventLog().rowCount(); ++i)
      lines << window->eventLog().rowParts(i).message;
    return lines;
  }

  QTemporaryDir tmp;
  QString outFolder;
  QString catalogueFile;
  QUdpSocket silent;
  quint16 onvifTarget = 0;
  quint16 ssdpTarget = 0;
  QString ssdpAddress = QStringLiteral("127.0.0.1");
  ScriptedPrompt prompt;
  qv::ManualClock clock{qv::TDateTime::fromQDateTime(QDateTime::currentDateTime())};
  qv::QtTimerScheduler timers;
  std::unique_ptr<qv::TMainForm> window;
  std::unique_ptr<qv::ProgramCore> core;
  std::function<void(qv::TDevForm&)> script;
  QStringList openedUrls;
  int runs = 0;
  bool started = false;
};

// --- driving the dialog ---

template <typename T>
T* child(qv::TDevForm& d, const char* name) {
  return d.findChild<T*>(QString::fromLatin1(name));
}

inline void click(QAbstractButton* b) {
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
  b->click();
}

// The button of `parent` whose caption is `caption` (mnemonic marks ignored).
inline QAbstractButton* buttonCaptioned(QWidget* parent, const QString& caption) {
  for (QAbstractButton* b : parent->findChildren<QAbstractButton*>()) {
    QString text = b->text();
    text.remove(u'&');
    if (text == caption) return b;
  }
  return nullptr;
}

inline bool waitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QTest::qWait(20);
  }
  return true;
}

}  // namespace qvtest
