// Prepares a data folder for run_load.sh and run_abuse.sh: settings with web access on <port>
// and an administrator, and a camera file with one camera on the fixture's MJPEG stream; with
// --https, the per-user configuration below <config home> turns HTTPS on.
// Usage: qv_web_bench_setup <data dir> <cams file> <web port> <stream port> <output dir>
//        [--https <config home>]
#include "core/CamerasFile.h"
#include "core/SettingsStore.h"
#include "core/startup/Branding.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments();
  const bool https = a.size() == 8 && a[6] == QStringLiteral("--https");
  if (a.size() != 6 && !https) {
    std::fprintf(stderr,
                 "usage: %s <data dir> <cams file> <web port> <stream port> <output dir> "
                 "[--https <config home>]\n",
                 argv[0]);
    return 2;
  }
  if (https) {
    const QString dir = a[7] + QStringLiteral("/Tandrel");
    QDir().mkpath(dir);
    QSettings user(dir + u'/' + qv::titleFileName(qv::branding().applicationTitle) +
                       QStringLiteral(".conf"),
                   QSettings::IniFormat);
    user.setValue(QStringLiteral("WebAccess_Https"), true);
    user.sync();
    if (user.status() != QSettings::NoError) return 1;
  }
  qv::TGlobalSettings s = qv::defaultGlobalSettings(0);
  s.WebAccess_AllowAccessFromLAN = true;
  s.WebAccess_Port = a[3].toInt();
  s.AdminUser = {QStringLiteral("admin"), QStringLiteral("benchpw")};
  s.AutoDeleteOldRecordings = false;
  QDir().mkpath(a[1]);
  qv::SettingsStore store(a[1]);
  if (!store.writeSettings(s)) return 1;

  qv::CameraRecord rec;
  qv::TCameraSettings& c = rec.settings;
  c = qv::newCameraDefaults(a[5]);
  c.CustomTitle = QStringLiteral("Bench");
  c.ipcam_prefix = QStringLiteral("http://");
  c.ipcam_IP = QStringLiteral("127.0.0.1");
  c.ipcam_Port = a[4];
  c.ipcam_StreamURL = QStringLiteral("/video.mjpg");
  c.ipcam_StreamURLisSetManually = true;
  c.alarm_PlayAudioAlarm = false;
  c.recording_RecordVideo = false;
  c.recording_TakeSnapshots = false;
  c.scheduler_MonitoringEnabled = false;
  QFile f(a[2]);
  if (!f.open(QIODevice::WriteOnly)) return 1;
  f.write(qv::encodeCamerasFile(qv::equalGrid(1, 1), std::vector<qv::CameraRecord>{rec}));
  return 0;
}
