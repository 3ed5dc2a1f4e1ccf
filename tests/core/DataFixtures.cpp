#include "DataFixtures.h"

#include <gtest/gtest.h>

#include <QFile>

#include "core/DumpJson.h"
#include "core/SettingsFile.h"

namespace qvtest {

namespace {
QString s(const char* text, int n) { return QString::fromUtf8(text) + QString::number(n); }
}  // namespace

void put(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(data), data.size());
}

QByteArray get(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

FixtureBytes settingsFixture(int v, const QString& folder) {
  FixtureBytes b;
  b.i32(v);
  b.i32(3).mark("Language");
  b.byte(1).byte(0).byte(1);  // autostart, hide to tray, maximize
  b.byte(1);                  // reserved
  b.byte(0);                  // auto delete
  b.i32(15);                  // reserved
  b.i32(7);                   // days
  b.mark("folderCount").str(folder).mark("folder");
  if (v < 49) b.byte(0);  // reserved
  b.byte(1);              // title overlay
  b.i32(9);               // minimum delay
  b.byte(1);              // SMS control
  b.str(QString::fromUtf8("smsüser")).str("smskey");
  b.str("AUS").str("AN").str("STAT").str("FOTO");
  b.byte(1).byte(1);  // LAN, web
  if (v <= 40) b.str("oldadmin").str("oldpw");
  if (v >= 36) b.i32(8123);
  if (v >= 40) {
    b.mark("userCount").i32(2).str("anna").str("pw-a").str("bob").str("").mark("users");
    b.str("root").str("rootpw");
    b.i32(60);
  }
  if (v >= 46) b.byte(0).byte(0);
  b.mark("end");
  return b;
}

qv::TGlobalSettings expectedSettings(int v) {
  qv::TGlobalSettings e = qv::defaultGlobalSettings(0);
  e.Language = 3;
  e.AutostartWithWindows = true;
  e.HideToTrayOnAutostart = false;
  e.MaximizeAppOnDetection = true;
  e.AutoDeleteOldRecordings = false;
  e.AutoDeleteOlderThen_Days = 7;
  e.CameraTitleOverlay = true;
  e.MinimumDelayBetweenEmailSMSAndRecording_min = 9;
  e.SMS_ControlEnabled = true;
  e.SMS_Username = QString::fromUtf8("smsüser");
  e.SMS_APIKey = "smskey";
  e.SMS_Command_DisableDetection = "AUS";
  e.SMS_Command_EnableDetection = "AN";
  e.SMS_Command_CheckStatus = "STAT";
  e.SMS_Command_MakeSnapshot = "FOTO";
  e.WebAccess_AllowAccessFromLAN = true;
  e.WebAccess_AllowAccessFromWeb = true;
  e.WebAccess_Port = v >= 36 ? 8123 : 8099;
  if (v >= 40) {
    e.LimitedUsers = {{"anna", "pw-a"}, {"bob", ""}};
    e.AdminUser = {"root", "rootpw"};
    e.VideoSplit_min = 60;
  }
  if (v >= 46) {
    e.ToolbarVisible = false;
    e.LogVisible = false;
  }
  return e;
}

void writeCameraFixture(FixtureBytes& b, int v, int n) {
  b.str(s("Cam ", n)).str(s("Brand*Model", n));
  b.i32(n % 2).i32(40 + n);  // kind, resolution index
  b.byte(1).str(s("user", n)).str(s("pass", n)).str(s("8", n)).str(s("10.0.0.", n));
  b.str(s("/video", n));
  if (v >= 34) b.str("rtsp://");
  b.str(s("uuid:", n));
  if (v >= 35) b.byte(1);
  b.byte(1).mark(s("sched", n)).i32(2);  // monitoring schedule: 2 entries
  b.byte(7).f64(0).f64(0.25 + n).f64(0.75);
  b.byte(8).f64(45000 + n).f64(0.5).f64(0.125);
  b.byte(0).i32(1);  // recording schedule: 1 entry
  b.byte(uint8_t(n % 7)).f64(0).f64(0.9).f64(0.1);
  b.i32(6 + n);  // sensitivity
  if (v >= 37) b.byte(1).byte(0).str(s("1 1 0 ", n));
  if (v >= 41) b.byte(1).str(s("0 0 9 ", n));
  b.byte(1).i32(11 + n).byte(1).i32(8).i32(3 + n).i32(31 + n);
  if (v >= 46) b.byte(1);
  if (v >= 48) b.str(s("/rec/", n));
  if (v >= 49) b.byte(1).i32(30 + n).i32(2);
  b.byte(0).i32(3).i32(21 + n).i32(7).i32(2 + n);  // alarm: play, index, duration, volume, delay
  b.byte(1).byte(1).byte(0).byte(1);               // attach, send, SMTP auth, proxy auth
  b.str(s("from", n)).str(s("to", n)).str(s("smtp", n)).str(s("smtpuser", n));
  b.str(s("smtppw", n)).str(s("proxy", n)).str(s("proxyuser", n)).str(s("proxypw", n));
  b.i32(587 + n).i32(2).i32(1).i32(1080 + n);  // SMTP port, security, proxy type, proxy port
  b.byte(1).str(s("smsu", n)).str(s("smskey", n)).str(s("+100", n));
  if (v >= 41) {
    b.i32(-10 - n).i32(20).i32(-30).i32(40 + n).i32(5);  // brightness .. pixellization
    b.byte(1).byte(0).byte(1).byte(0);                   // flips, invert, gray
    b.i32(5).i32(2);                                     // rotation, deinterlacing
  }
  b.i32(expectedColumn(n)).i32(expectedRow(n));
  b.mark(s("cam", n));
}

int expectedColumn(int n) { return n == 2 ? -1 : n % 3; }
int expectedRow(int n) { return n == 2 ? -1 : n / 3; }

FixtureBytes camerasFixture(int v, int cameras) {
  FixtureBytes b;
  b.i32(v).i32(3).i32(2);
  if (v >= 41) b.f64(50).f64(30).f64(20).f64(60).f64(40);
  b.i32(cameras).mark("header");
  for (int n = 0; n < cameras; ++n) writeCameraFixture(b, v, n);
  return b;
}

qv::CameraGridLayout expectedGrid(int v) {
  if (v < 41) return qv::equalGrid(3, 2);
  qv::CameraGridLayout g;
  g.columns = 3;
  g.rows = 2;
  g.columnSizes = {50, 30, 20};
  g.rowSizes = {60, 40};
  return g;
}

qv::TCameraSettings expectedCamera(int v, int n, const QString& defaultOutputFolder) {
  qv::TCameraSettings c;
  c.CustomTitle = s("Cam ", n);
  c.ActualName = s("Brand*Model", n);
  c.Kind = n % 2;
  c.webcam_resolutionindex = 40 + n;
  c.ipcam_Authentication = true;
  c.ipcam_Username = s("user", n);
  c.ipcam_Password = s("pass", n);
  c.ipcam_Port = s("8", n);
  c.ipcam_IP = s("10.0.0.", n);
  c.ipcam_StreamURL = s("/video", n);
  c.ipcam_prefix = v >= 34 ? "rtsp://" : "http://";
  c.ipcam_UniqueDeviceName = s("uuid:", n);
  c.ipcam_StreamURLisSetManually = v >= 35;
  c.scheduler_MonitoringEnabled = true;
  c.scheduler_MonitoringTasks = {
      {qv::sfEveryDay, qv::TDateTime(0), qv::TDateTime(0.25 + n), qv::TDateTime(0.75)},
      {qv::sfOneTime, qv::TDateTime(45000 + n), qv::TDateTime(0.5), qv::TDateTime(0.125)}};
  c.scheduler_RecordingEnabled = false;
  c.scheduler_RecordingTasks = {
      {qv::TShedFrequency(n % 7), qv::TDateTime(0), qv::TDateTime(0.9), qv::TDateTime(0.1)}};
  c.detector_Sensitivity = 6 + n;
  if (v >= 37) {
    c.detector_MaskDetectionEnabled = true;
    c.detector_ShowMaskArea = false;
    c.detector_MaskDetectionGrid = s("1 1 0 ", n);
  }
  if (v >= 41) {
    c.detector_MaskPrivacyEnabled = true;
    c.detector_MaskPrivacyGrid = s("0 0 9 ", n);
  }
  c.recording_RecordVideo = true;
  c.recording_ContinueVideoRecordingAfterLastMotion_sec = 11 + n;
  c.recording_TakeSnapshots = true;
  c.recording_SnapshotQuality = 8;
  c.recording_TakeSnapshotsInterval_sec = 3 + n;
  c.recording_DurationOfCapture_sec = 31 + n;
  c.recording_RecordSound = v >= 46;
  c.recording_OutputFolderForVideosAndSnapshots = v >= 48 ? s("/rec/", n) : defaultOutputFolder;
  c.recording_DisplayTime = v >= 49;
  c.recording_DisplayTimeSize = v >= 49 ? 30 + n : 24;
  c.recording_DisplayTimeLocation = v >= 49 ? 2 : 0;
  c.alarm_PlayAudioAlarm = false;
  c.alarm_SoundIndex = 3;
  c.alarm_DurationOfAlarm_sec = 21 + n;
  c.alarm_Volume = 7;
  c.alarm_DelayBetweenSoundAlarms_min = 2 + n;
  c.notification_AttachSnapshotsToEmail = true;
  c.notification_SendToEmail = true;
  c.notification_SMTPAuthentication = false;
  c.notification_PROXYAuthentication = true;
  c.notification_SMTPFrom = s("from", n);
  c.notification_SMTPRecipient = s("to", n);
  c.notification_SMTPHost = s("smtp", n);
  c.notification_SMTPUsername = s("smtpuser", n);
  c.notification_SMTPPassword = s("smtppw", n);
  c.notification_PROXYHost = s("proxy", n);
  c.notification_PROXYUsername = s("proxyuser", n);
  c.notification_PROXYPassword = s("proxypw", n);
  c.notification_SMTPPort = 587 + n;
  c.notification_SMTPSecurity = 2;
  c.notification_PROXYType = 1;
  c.notification_PROXYPort = 1080 + n;
  c.notification_SendSMS = true;
  c.notification_SMSUsername = s("smsu", n);
  c.notification_SMSAPIKey = s("smskey", n);
  c.notification_SMSMobilePhoneNumber = s("+100", n);
  if (v >= 41) {
    c.effects_Brightness = -10 - n;
    c.effects_Contrast = 20;
    c.effects_Saturation = -30;
    c.effects_Hue = 40 + n;
    c.effects_Pixellization = 5;
    c.effects_Other_FlipVertical = true;
    c.effects_Other_InvertColors = true;
    c.effects_Rotation = 5;
    c.effects_Deinterlacing = 2;
  }
  return c;
}

}  // namespace qvtest

namespace qv {

void PrintTo(const TCameraSettings& c, std::ostream* os) {
  // Passwords are masked in the dump; show them here too so a mismatch in them is visible.
  *os << camerasJson(encodeCamerasFile(CameraGridLayout{}, std::vector<CameraRecord>{{c, -1, -1}}),
                     nullptr)
             .constData()
      << "passwords: " << c.ipcam_Password.toStdString() << ' '
      << c.notification_SMTPPassword.toStdString() << ' '
      << c.notification_PROXYPassword.toStdString();
}

void PrintTo(const TGlobalSettings& s, std::ostream* os) {
  *os << settingsJson(encodeSettingsFile(s), nullptr).constData()
      << "passwords: " << s.AdminUser.Password.toStdString();
  for (const TUser& u : s.LimitedUsers) *os << ' ' << u.Password.toStdString();
}

}  // namespace qv
