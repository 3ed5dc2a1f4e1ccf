// qv_bench_cams: writes a ".cams" file for N network cameras on the MJPEG fixture
// (tests/fixtures/stream_server.py at 127.0.0.1:<port>/video.mjpg), for the long runs under
// bench/. Every camera has motion detection on through a monitoring schedule that covers every
// minute of every day, the alert text on motion, and no alarm sound.
//
//   qv_bench_cams --out FILE --ports P1,P2,... [--columns C --rows R] [--record] [--snapshots]
//                 [--email-to ADDR --smtp-port N] [--output-folder DIR] [--always-on]
//                 [--data-dir DIR [--min-delay MIN]] [--capture-sec S] [--title-prefix T]
//
// --record          AVI recording on motion (kept going 2 s after the last motion)
// --snapshots       JPEG snapshots on motion, one a second for --capture-sec (default 2) after
//                   the last motion; each alarm then prints "ALARM on camera <t>: Capturing
//                   snapshots", the line the scale run times
// --email-to ADDR   alert e-mail per camera through plain SMTP on 127.0.0.1:<--smtp-port>, no
//                   login (the SMTP settings are kept per camera); snapshots are attached when
//                   --snapshots is given too
// --always-on       also records all the time by the recording schedule ("_rec_" files)
// --data-dir DIR    also writes DIR/settings.dat (the program's data folder: $XDG_DATA_HOME/
//                   Quorvex): automatic deletion off, web access off, the minimum delay between
//                   alerts of one camera set to --min-delay minutes (default 1; the program's
//                   own default is 5)
// Cameras are titled Cam01, Cam02, ... (--title-prefix changes "Cam") and fill the grid row by
// row; the grid defaults to the smallest square that holds them all.
#include "core/CamerasFile.h"
#include "core/GlobalSettings.h"
#include "core/SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTime>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kMaxCameras = 256;

int usage(const char* argv0) {
  std::fprintf(stderr,
               "usage: %s --out FILE --ports P1,P2,... [--columns C --rows R] [--record] "
               "[--snapshots]\n"
               "       [--email-to ADDR --smtp-port N] [--output-folder DIR] [--always-on]\n"
               "       [--data-dir DIR [--min-delay MIN]] [--capture-sec S] [--title-prefix T]\n",
               argv0);
  return 2;
}

// Two every-day entries that together hold every millisecond of the day: an entry holds the
// times strictly between its start and finish, so one alone would leave a gap at its ends.
QVector<qv::TShedulerTask> wholeDay() {
  const auto at = [](int h, int m, int s, int ms) { return qv::TDateTime::fromTime(QTime(h, m, s, ms)); };
  return {{qv::sfEveryDay, {}, at(0, 0, 0, 0), at(23, 59, 59, 999)},
          {qv::sfEveryDay, {}, at(23, 0, 0, 0), at(1, 0, 0, 0)}};
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(bytes);
  return f.commit();
}

bool parsePort(const QString& text, int* port) {
  bool ok = false;
  const int p = text.trimmed().toInt(&ok);
  if (!ok || p < 1 || p > 65535) return false;
  *port = p;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments();
  QString out, outputFolder, emailTo, dataDir, titlePrefix = QStringLiteral("Cam");
  QList<int> ports;
  int columns = 0, rows = 0, smtpPort = 0, minDelay = 1, captureSec = 2;
  bool record = false, snapshots = false, alwaysOn = false;

  for (int i = 1; i < a.size(); ++i) {
    const QString& opt = a[i];
    const bool hasValue = i + 1 < a.size();
    const auto intValue = [&](int* v, int lo, int hi) {
      bool ok = false;
      *v = a[++i].toInt(&ok);
      return ok && *v >= lo && *v <= hi;
    };
    if (opt == QStringLiteral("--record")) record = true;
    else if (opt == QStringLiteral("--snapshots")) snapshots = true;
    else if (opt == QStringLiteral("--always-on")) alwaysOn = true;
    else if (!hasValue) return usage(argv[0]);
    else if (opt == QStringLiteral("--out")) out = a[++i];
    else if (opt == QStringLiteral("--output-folder")) outputFolder = a[++i];
    else if (opt == QStringLiteral("--email-to")) emailTo = a[++i];
    else if (opt == QStringLiteral("--data-dir")) dataDir = a[++i];
    else if (opt == QStringLiteral("--title-prefix")) titlePrefix = a[++i];
    else if (opt == QStringLiteral("--ports")) {
      for (const QString& p : a[++i].split(u',', Qt::SkipEmptyParts)) {
        int port = 0;
        if (!parsePort(p, &port)) {
          std::fprintf(stderr, "bad port: %s\n", qPrintable(p));
          return 2;
        }
        ports << port;
      }
    } else if (opt == QStringLiteral("--columns")) {
      if (!intValue(&columns, 1, 64)) return usage(argv[0]);
    } else if (opt == QStringLiteral("--rows")) {
      if (!intValue(&rows, 1, 64)) return usage(argv[0]);
    } else if (opt == QStringLiteral("--smtp-port")) {
      if (!intValue(&smtpPort, 1, 65535)) return usage(argv[0]);
    } else if (opt == QStringLiteral("--min-delay")) {
      if (!intValue(&minDelay, 1, 1440)) return usage(argv[0]);
    } else if (opt == QStringLiteral("--capture-sec")) {
      if (!intValue(&captureSec, 1, 3600)) return usage(argv[0]);
    } else {
      return usage(argv[0]);
    }
  }
  if (out.isEmpty() || ports.isEmpty() || ports.size() > kMaxCameras) return usage(argv[0]);
  if (!emailTo.isEmpty() && smtpPort == 0) {
    std::fprintf(stderr, "--email-to needs --smtp-port\n");
    return 2;
  }
  const int n = int(ports.size());
  if (columns == 0 && rows == 0) {
    columns = int(std::ceil(std::sqrt(double(n))));
    rows = (n + columns - 1) / columns;
  } else if (columns == 0) {
    columns = (n + rows - 1) / rows;
  } else if (rows == 0) {
    rows = (n + columns - 1) / columns;
  }
  if (columns > 64 || rows > 64) return usage(argv[0]);
  if (outputFolder.isEmpty()) outputFolder = QFileInfo(out).absolutePath() + QStringLiteral("/recordings");
  outputFolder = QDir(outputFolder).absolutePath();
  if (!QDir().mkpath(outputFolder)) {
    std::fprintf(stderr, "cannot make %s\n", qPrintable(outputFolder));
    return 1;
  }

  std::vector<qv::CameraRecord> cameras;
  for (int i = 0; i < n; ++i) {
    qv::CameraRecord rec;
    qv::TCameraSettings& c = rec.settings;
    c = qv::newCameraDefaults(outputFolder);
    c.CustomTitle = titlePrefix + QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
    c.ipcam_prefix = QStringLiteral("http://");
    c.ipcam_IP = QStringLiteral("127.0.0.1");
    c.ipcam_Port = QString::number(ports[i]);
    c.ipcam_StreamURL = QStringLiteral("/video.mjpg");
    c.ipcam_StreamURLisSetManually = true;
    c.alarm_PlayAudioAlarm = false;
    c.scheduler_MonitoringEnabled = true;
    c.scheduler_MonitoringTasks = wholeDay();
    c.recording_RecordVideo = record;
    c.recording_ContinueVideoRecordingAfterLastMotion_sec = 2;
    c.recording_TakeSnapshots = snapshots;
    c.recording_TakeSnapshotsInterval_sec = 1;
    c.recording_DurationOfCapture_sec = captureSec;
    if (alwaysOn) {
      c.scheduler_RecordingEnabled = true;
      c.scheduler_RecordingTasks = wholeDay();
    }
    if (!emailTo.isEmpty()) {
      c.notification_SendToEmail = true;
      c.notification_AttachSnapshotsToEmail = snapshots;
      c.notification_SMTPFrom = QStringLiteral("camera@example.test");
      c.notification_SMTPRecipient = emailTo;
      c.notification_SMTPHost = QStringLiteral("127.0.0.1");
      c.notification_SMTPPort = smtpPort;
      c.notification_SMTPSecurity = 0;
      c.notification_SMTPAuthentication = false;
    }
    // Row by row; cameras beyond the grid are placed by the program.
    rec.gridColumn = i < columns * rows ? i % columns : -1;
    rec.gridRow = i < columns * rows ? i / columns : -1;
    cameras.push_back(rec);
  }
  if (!writeFile(out, qv::encodeCamerasFile(qv::equalGrid(columns, rows), cameras))) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
    return 1;
  }
  std::printf("cams %s (%d cameras, grid %dx%d)\nrecordings %s\n", qPrintable(QFileInfo(out).absoluteFilePath()),
              n, columns, rows, qPrintable(outputFolder));

  if (!dataDir.isEmpty()) {
    qv::TGlobalSettings s = qv::defaultGlobalSettings(0);
    s.AutoDeleteOldRecordings = false;
    s.WebAccess_AllowAccessFromLAN = false;
    s.MinimumDelayBetweenEmailSMSAndRecording_min = minDelay;
    const QString path = QDir(dataDir).absoluteFilePath(QStringLiteral("settings.dat"));
    if (!QDir().mkpath(dataDir) || !writeFile(path, qv::encodeSettingsFile(s))) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
    std::printf("settings %s\n", qPrintable(path));
  }
  return 0;
}
