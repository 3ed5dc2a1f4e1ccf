// The camera dialog's tabbed editor: every field it maps, the enabling rules and warnings, the
// previews of its tabs and the live effects, help pages, the folder chooser and the alarm test.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <cstring>

#include "EditorFakes.h"
#include "QtPrinters.h"
#include "alerts/BackgroundSends.h"
#include "ui/maskeditor/MaskEditor.h"
#include "ui/preview/PreviewView.h"
#include "ui/proxy/TProxyForm.h"
#include "ui/schedule/ScheduleEditor.h"

using namespace qv;
using edtest::Harness;

namespace {

// Tab indices as showTab and currentTab use them, in the order the layout test checks the tab
// texts: kDetection is 0 and kEffects is 6.
enum Tab { kDetection = 0, kPrivacy, kRecording, kAlarm, kNotifications, kScheduler, kEffects };

// A detection mask with a block masked in the top-left corner, as the editor writes it.
QImage blockMask(QRgb colour) {
  // Starts from the editor's empty mask bitmap and paints a 40 by 30 block, x 20 to 59 and y 10 to
  // 39, so point (30, 20) falls inside it and (200, 200) outside, as the overlay test relies on.
  QImage bitmap = newMaskBitmap();
  for (int y = 10; y < 40; ++y) {
    for (int x = 20; x < 60; ++x) bitmap.setPixel(x, y, colour);
  }
  return bitmap;
}

// Builds one schedule entry from a frequency and two raw TDateTime values; only Frequency, Start
// and Finish are set, and everything else keeps the type's own defaults.
TShedulerTask task(TShedFrequency f, double start, double finish) {
  TShedulerTask t;
  t.Frequency = f;
  t.Start = TDateTime(start);
  t.Finish = TDateTime(finish);
  return t;
}

// One row of the mapping table: the settings field's name, used only as a trace label, and a
// setter that moves that one field away from its new-camera value.
struct FieldCase {
  const char* field;
  std::function<void(TCameraSettings&)> set;  // a value other than the new camera's
};

// One row per mapped field; each differs from the new camera's value.
const std::vector<FieldCase>& fieldCases() {
  // Built once on first call and shared by every test. Row order matters to everyFieldChanged,
  // because the detection-grid row reads detector_Sensitivity, which the first row has already set
  // to 8 by then.
  static const std::vector<FieldCase> cases = {
      {"detector_Sensitivity",
       [](TCameraSettings& c) {
         // The grid text is encoded with a sensitivity, so this row sets both to 8 to keep them
         // consistent; the mask itself stays empty, unlike the detection-grid row below.
         c.detector_Sensitivity = 8;
         c.detector_MaskDetectionGrid = detectionBitmapToText(8, newMaskBitmap());
       }},
      {"detector_MaskDetectionEnabled",
       [](TCameraSettings& c) { c.detector_MaskDetectionEnabled = true; }},
      {"detector_ShowMaskArea", [](TCameraSettings& c) { c.detector_ShowMaskArea = false; }},
      {"detector_MaskDetectionGrid",
       [](TCameraSettings& c) {
         // Reads the sensitivity already in c: the default when the row runs alone in the round
         // trip, and 8 inside everyFieldChanged, so the text always matches the field next to it.
         c.detector_MaskDetectionGrid =
             detectionBitmapToText(c.detector_Sensitivity, blockMask(qRgb(255, 255, 255)));
       }},
      {"detector_MaskPrivacyEnabled",
       [](TCameraSettings& c) { c.detector_MaskPrivacyEnabled = true; }},
      {"detector_MaskPrivacyGrid",
       [](TCameraSettings& c) {
         // The privacy text is made from the bitmap alone, with no sensitivity; a dark grey block
         // tells it apart from the white detection block.
         c.detector_MaskPrivacyGrid = privacyBitmapToText(blockMask(qRgb(17, 17, 17)));
       }},
      {"scheduler_MonitoringEnabled",
       [](TCameraSettings& c) { c.scheduler_MonitoringEnabled = true; }},
      {"scheduler_MonitoringTasks",
       [](TCameraSettings& c) {
         // Two entries, the second with a Finish of 0.125 before its Start of 0.5, so the schedule
         // editor must carry an entry like that through unchanged and keep the order of both.
         c.scheduler_MonitoringTasks = {task(sfEveryFriday, 0.25, 0.75),
                                        task(sfEveryDay, 0.5, 0.125)};
       }},
      {"scheduler_RecordingEnabled",
       [](TCameraSettings& c) { c.scheduler_RecordingEnabled = true; }},
      {"scheduler_RecordingTasks",
       [](TCameraSettings& c) { c.scheduler_RecordingTasks = {task(sfEverySunday, 0.0, 0.5)}; }},
      {"recording_RecordVideo", [](TCameraSettings& c) { c.recording_RecordVideo = true; }},
      {"recording_ContinueVideoRecordingAfterLastMotion_sec",
       [](TCameraSettings& c) { c.recording_ContinueVideoRecordingAfterLastMotion_sec = 9999; }},
      {"recording_TakeSnapshots", [](TCameraSettings& c) { c.recording_TakeSnapshots = true; }},
      {"recording_SnapshotQuality", [](TCameraSettings& c) { c.recording_SnapshotQuality = 1; }},
      {"recording_TakeSnapshotsInterval_sec",
       [](TCameraSettings& c) { c.recording_TakeSnapshotsInterval_sec = 0; }},
      {"recording_DurationOfCapture_sec",
       [](TCameraSettings& c) { c.recording_DurationOfCapture_sec = 10000; }},
      {"recording_RecordSound", [](TCameraSettings& c) { c.recording_RecordSound = true; }},
      {"recording_OutputFolderForVideosAndSnapshots",
       [](TCameraSettings& c) {
         // A path with a space and a non-ASCII character; the read-only folder field must hand it
         // back exactly as loaded.
         c.recording_OutputFolderForVideosAndSnapshots = QStringLiteral("/mnt/cam é/out");
       }},
      {"recording_DisplayTime", [](TCameraSettings& c) { c.recording_DisplayTime = true; }},
      {"recording_DisplayTimeSize", [](TCameraSettings& c) { c.recording_DisplayTimeSize = 5; }},
      {"recording_DisplayTimeLocation",
       [](TCameraSettings& c) { c.recording_DisplayTimeLocation = 3; }},
      {"alarm_PlayAudioAlarm", [](TCameraSettings& c) { c.alarm_PlayAudioAlarm = false; }},
      {"alarm_SoundIndex", [](TCameraSettings& c) { c.alarm_SoundIndex = 4; }},
      {"alarm_DurationOfAlarm_sec", [](TCameraSettings& c) { c.alarm_DurationOfAlarm_sec = 0; }},
      {"alarm_DelayBetweenSoundAlarms_min",
       [](TCameraSettings& c) { c.alarm_DelayBetweenSoundAlarms_min = 10000; }},
      {"alarm_Volume", [](TCameraSettings& c) { c.alarm_Volume = 3; }},
      {"notification_SendToEmail", [](TCameraSettings& c) { c.notification_SendToEmail = true; }},
      {"notification_AttachSnapshotsToEmail",
       [](TCameraSettings& c) { c.notification_AttachSnapshotsToEmail = true; }},
      {"notification_SMTPFrom",
       [](TCameraSettings& c) { c.notification_SMTPFrom = QStringLiteral("cam@example.org"); }},
      {"notification_SMTPRecipient",
       [](TCameraSettings& c) {
         // Two recipients in one field, separated by a comma and a space; the round trip expects
         // this text back character for character.
         c.notification_SMTPRecipient = QStringLiteral("a@example.org, b@example.org");
       }},
      {"notification_SMTPHost",
       [](TCameraSettings& c) { c.notification_SMTPHost = QStringLiteral("mail.example.org"); }},
      {"notification_SMTPPort", [](TCameraSettings& c) { c.notification_SMTPPort = 65535; }},
      {"notification_SMTPAuthentication",
       [](TCameraSettings& c) { c.notification_SMTPAuthentication = false; }},
      {"notification_SMTPUsername",
       [](TCameraSettings& c) { c.notification_SMTPUsername = QStringLiteral("smtp-user"); }},
      {"notification_SMTPPassword",
       [](TCameraSettings& c) { c.notification_SMTPPassword = QStringLiteral("p@ss word"); }},
      {"notification_SMTPSecurity", [](TCameraSettings& c) { c.notification_SMTPSecurity = 2; }},
      {"notification_PROXYType", [](TCameraSettings& c) { c.notification_PROXYType = 2; }},
      {"notification_PROXYHost",
       [](TCameraSettings& c) { c.notification_PROXYHost = QStringLiteral("10.0.0.7"); }},
      {"notification_PROXYPort", [](TCameraSettings& c) { c.notification_PROXYPort = 1081; }},
      {"notification_PROXYAuthentication",
       [](TCameraSettings& c) { c.notification_PROXYAuthentication = true; }},
      {"notification_PROXYUsername",
       [](TCameraSettings& c) { c.notification_PROXYUsername = QStringLiteral("px"); }},
      {"notification_PROXYPassword",
       [](TCameraSettings& c) { c.notification_PROXYPassword = QStringLiteral("pxpw"); }},
      {"notification_SendSMS", [](TCameraSettings& c) { c.notification_SendSMS = true; }},
      {"notification_SMSUsername",
       [](TCameraSettings& c) { c.notification_SMSUsername = QStringLiteral("sms-user"); }},
      {"notification_SMSAPIKey",
       [](TCameraSettings& c) { c.notification_SMSAPIKey = QStringLiteral("KEY123"); }},
      {"notification_SMSMobilePhoneNumber",
       [](TCameraSettings& c) {
         c.notification_SMSMobilePhoneNumber = QStringLiteral("+15550100");
       }},
      {"effects_Brightness", [](TCameraSettings& c) { c.effects_Brightness = -20; }},
      {"effects_Contrast", [](TCameraSettings& c) { c.effects_Contrast = 128; }},
      {"effects_Saturation", [](TCameraSettings& c) { c.effects_Saturation = -64; }},
      {"effects_Hue", [](TCameraSettings& c) { c.effects_Hue = -180; }},
      {"effects_Rotation", [](TCameraSettings& c) { c.effects_Rotation = 7; }},
      {"effects_Deinterlacing", [](TCameraSettings& c) { c.effects_Deinterlacing = 2; }},
      {"effects_Pixellization", [](TCameraSettings& c) { c.effects_Pixellization = 3; }},
      {"effects_Other_FlipVertical",
       [](TCameraSettings& c) { c.effects_Other_FlipVertical = true; }},
      {"effects_Other_FlipHorizontal",
       [](TCameraSettings& c) { c.effects_Other_FlipHorizontal = true; }},
      {"effects_Other_InvertColors",
       [](TCameraSettings& c) { c.effects_Other_InvertColors = true; }},
      {"effects_Other_Grayscale", [](TCameraSettings& c) { c.effects_Other_Grayscale = true; }},
  };
  return cases;
}

// Applies every row to the defaults in table order, giving settings in which each mapped field
// differs from a new camera's. Several tests load this so that a control left at its default, or a
// value not replaced, shows up.
TCameraSettings everyFieldChanged() {
  TCameraSettings s = edtest::editorDefaults();
  for (const FieldCase& c : fieldCases()) c.set(s);
  return s;
}

// The connection fields belong to the wizard; the editor must leave them alone.
void setConnection(TCameraSettings& s, const QString& tag) {
  // Each connection field gets a value built from the tag, so a test can tell whether the source
  // or the target camera's value ended up in the written camera.
  s.CustomTitle = tag + QStringLiteral(" title");
  s.ActualName = tag + QStringLiteral("*model");
  s.Kind = 1;
  s.webcam_resolutionindex = 3;
  s.ipcam_IP = tag + QStringLiteral(".example");
  s.ipcam_Password = tag + QStringLiteral("-pw");
  s.ipcam_Authentication = true;
}

}  // namespace

// Each field alone: loaded into the controls and written back unchanged, and the camera it is
// written into (a new camera) takes it over. A field the editor forgets to load or to write
// shows as that row.
TEST(CameraEditorMapping, EveryFieldSurvivesTheRoundTrip) {
  Harness h;
  for (const FieldCase& fc : fieldCases()) {
    SCOPED_TRACE(fc.field);
    TCameraSettings wanted = edtest::editorDefaults();
    fc.set(wanted);
    // Guards the table itself: a row that set its field to the default value would pass the
    // comparison below without testing anything.
    ASSERT_FALSE(wanted == edtest::editorDefaults()) << "the row must change its field";
    // One harness serves every row; clearing the controls before each load resets them, so a value
    // from the previous row cannot leak into this one.
    h.editor->clearControls(QStringLiteral("/rec/default"));
    h.editor->cameraToControls(TCamera(wanted));
    // The output starts from the defaults, so a field the editor fails to load or write stays at
    // its default and the comparison with wanted fails for exactly this row.
    TCamera out(edtest::editorDefaults());
    ASSERT_TRUE(h.editor->controlsToCamera(out));
    EXPECT_TRUE(out.settings() == wanted);
  }
}

// All rows at once (two fields fed from one control would show here), into a camera whose
// connection fields differ: those stay as they were.
TEST(CameraEditorMapping, AllFieldsTogetherAndConnectionFieldsUntouched) {
  Harness h;
  TCameraSettings wanted = everyFieldChanged();
  // The source camera carries source tags in its connection fields; the target below carries
  // target tags, so any connection value the editor writes would show.
  setConnection(wanted, QStringLiteral("source"));
  h.editor->cameraToControls(TCamera(wanted));

  TCameraSettings target = edtest::editorDefaults();
  setConnection(target, QStringLiteral("target"));
  TCamera out(target);
  ASSERT_TRUE(h.editor->controlsToCamera(out));
  // The three connection fields checked by name must still carry the target's tags after the
  // write.
  EXPECT_EQ(out.CustomTitle, QStringLiteral("target title"));
  EXPECT_EQ(out.ActualName, QStringLiteral("target*model"));
  EXPECT_EQ(out.ipcam_Password, QStringLiteral("target-pw"));
  // Overwriting the connection fields with the source tags makes them equal to wanted's, so the
  // whole-settings comparison that follows checks only the fields the editor maps.
  setConnection(out.settings(), QStringLiteral("source"));
  EXPECT_TRUE(out.settings() == wanted);
  // Written twice, the camera does not drift.
  TCamera again(target);
  // Reloads the written camera and writes it into a fresh copy of the target; a field whose
  // conversion shifts its value on each pass would no longer equal wanted here.
  h.editor->cameraToControls(out);
  ASSERT_TRUE(h.editor->controlsToCamera(again));
  setConnection(again.settings(), QStringLiteral("source"));
  EXPECT_TRUE(again.settings() == wanted);
}

TEST(CameraEditorMapping, ClearControlsGivesTheNewCameraValues) {
  Harness h;
  // Loads a camera with every field changed and leaves the Effects tab current, so clearControls
  // has to undo both.
  h.editor->cameraToControls(TCamera(everyFieldChanged()));
  h.editor->showTab(kEffects);
  h.editor->clearControls(QStringLiteral("/home/u/.local/share/Quorvex/snapshots_video"));
  // Clearing also brings the Detection tab back to the front.
  EXPECT_EQ(h.editor->currentTab(), kDetection);
  // Written into a camera with every field changed, so equality with the defaults proves that
  // every mapped control was reset rather than left untouched.
  TCamera out(everyFieldChanged());
  ASSERT_TRUE(h.editor->controlsToCamera(out));
  // The folder given to clearControls becomes the new camera's output folder; every other field
  // takes editorDefaults' value.
  const TCameraSettings expected =
      edtest::editorDefaults(QStringLiteral("/home/u/.local/share/Quorvex/snapshots_video"));
  EXPECT_TRUE(out.settings() == expected);
  // Spot checks of the table's new-camera column, as the user sees them.
  EXPECT_EQ(h.find<QSlider>("sensitivity")->value(), 5);
  EXPECT_EQ(h.find<QLineEdit>("smtpPort")->text(), QStringLiteral("25"));
  EXPECT_EQ(h.find<TProxyForm>("proxyForm")->portEdit()->text(), QStringLiteral("80"));
  EXPECT_TRUE(h.find<QCheckBox>("playAlarm")->isChecked());
  EXPECT_TRUE(h.find<QCheckBox>("showMaskArea")->isChecked());
  EXPECT_EQ(h.find<QSpinBox>("fontSize")->value(), 24);
  EXPECT_TRUE(h.find<ScheduleEditor>("monitoringSchedule")->tasks().isEmpty());
}

// A stored value outside a control's range comes back inside it (never a crash, never a value
// the program cannot use).
TEST(CameraEditorMapping, OutOfRangeStoredValuesAreBroughtIntoRange) {
  Harness h;
  TCameraSettings odd = edtest::editorDefaults();
  // Sensitivity 42 with a grid encoded at 9; the editor writes 9 back, the same sensitivity as the
  // grid's.
  odd.detector_Sensitivity = 42;
  odd.detector_MaskDetectionGrid = detectionBitmapToText(9, newMaskBitmap());
  // Each value below is outside its control's range on one side: volume -3 comes back as 0, clock
  // size 1 as 5, sound index 99 as 4 and location -7 as 0.
  odd.alarm_Volume = -3;
  odd.recording_DisplayTimeSize = 1;
  odd.alarm_SoundIndex = 99;
  odd.recording_DisplayTimeLocation = -7;
  h.editor->cameraToControls(TCamera(odd));
  TCamera out(edtest::editorDefaults());
  ASSERT_TRUE(h.editor->controlsToCamera(out));
  EXPECT_EQ(out.detector_Sensitivity, 9);
  EXPECT_EQ(out.alarm_Volume, 0);
  EXPECT_EQ(out.recording_DisplayTimeSize, 5);
  EXPECT_EQ(out.alarm_SoundIndex, 4);
  EXPECT_EQ(out.recording_DisplayTimeLocation, 0);
}

// E-mail and proxy ports: only whole numbers 1..65535 are written; otherwise the camera is left
// exactly as it was, the message is shown and the Notifications tab comes up.
TEST(CameraEditorPorts, InvalidPortsLeaveTheCameraUnchanged) {
  // A port text and what must be stored for it; nullopt means the text must be refused.
  struct Case {
    const char* text;
    std::optional<int> stored;
  };
  // Refused: empty, zero, above 65535, letters, a sign, trailing letters, and 4294967321, which is
  // 2^32 + 25 and would become the valid 25 if wrapped into 32 bits. Spaces around a number are
  // accepted, as " 587 " shows.
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {"0", std::nullopt},
      {"65536", std::nullopt},
      {"abc", std::nullopt},
      {"-25", std::nullopt},
      {"25x", std::nullopt},
      {"4294967321", std::nullopt},
      {"1", 1},
      {" 587 ", 587},
      {"65535", 65535},
  };
  for (const bool proxyPort : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(proxyPort ? "proxy port " : "e-mail port ") + "'" + c.text + "'");
      // Only the ten-character 4294967321 is longer than five characters, so it is the one case
      // the proxy loop skips.
      if (proxyPort && std::strlen(c.text) > 5)
        continue;  // the proxy's field holds five characters
      // A fresh harness per case, so warnings from earlier cases do not add to the count of one
      // checked below.
      Harness h;
      TCameraSettings loaded = everyFieldChanged();
      h.editor->cameraToControls(TCamera(loaded));
      // The editor is shown with another tab current, so a refusal must visibly switch it to
      // Notifications.
      h.editor->show();
      h.editor->showTab(kEffects);
      // On a successful save this slider value is stored negated, as -77.
      h.find<QSlider>("brightness")->setValue(77);  // an edit that must not reach the camera either
      QLineEdit* port =
          proxyPort ? h.find<TProxyForm>("proxyForm")->portEdit() : h.find<QLineEdit>("smtpPort");
      port->setText(QString::fromLatin1(c.text));

      // A target with its own output folder, so any write, even of a single field, would break the
      // equality checked on refusal.
      const TCameraSettings before = edtest::editorDefaults(QStringLiteral("/before"));
      TCamera camera(before);
      const bool ok = h.editor->controlsToCamera(camera);
      if (c.stored) {
        ASSERT_TRUE(ok);
        EXPECT_EQ(proxyPort ? camera.notification_PROXYPort : camera.notification_SMTPPort,
                  *c.stored);
        EXPECT_EQ(camera.effects_Brightness, -77);
      } else {
        // On refusal nothing is written, neither the port nor the brightness, exactly one warning
        // is shown, and the Notifications tab is current.
        EXPECT_FALSE(ok);
        EXPECT_TRUE(camera.settings() == before)
            << "a refused port must not leave a half-written camera";
        EXPECT_EQ(h.editor->currentTab(), kNotifications);
        EXPECT_EQ(h.prompt.warnings.size(), 1);
      }
    }
  }
}

// While e-mail is off (or the proxy is "Direct connection") its port field is disabled and
// unused: a bad value there does not block saving, and the camera keeps the port it had.
TEST(CameraEditorPorts, UnusedBadPortKeepsThePreviousValue) {
  for (const bool proxyPort : {false, true}) {
    SCOPED_TRACE(proxyPort ? "proxy" : "e-mail");
    Harness h;
    TCameraSettings loaded = everyFieldChanged();
    // E-mail off and proxy type 0 make both port fields disabled and unused.
    loaded.notification_SendToEmail = false;
    loaded.notification_PROXYType = 0;
    h.editor->cameraToControls(TCamera(loaded));
    QLineEdit* port =
        proxyPort ? h.find<TProxyForm>("proxyForm")->portEdit() : h.find<QLineEdit>("smtpPort");
    // "abc" would be refused if this field were in use.
    port->setText(QStringLiteral("abc"));
    // The target's own ports 2525 and 1088 differ from the loaded 65535 and 1081, so the result
    // shows where each port came from.
    TCameraSettings before = edtest::editorDefaults();
    before.notification_SMTPPort = 2525;
    before.notification_PROXYPort = 1088;
    TCamera camera(before);
    ASSERT_TRUE(h.editor->controlsToCamera(camera));
    // With the bad e-mail port, the camera keeps 2525 while the proxy port 1081 from the controls
    // is written. With the bad proxy port, it keeps 1088 and the e-mail port 65535 is written. No
    // box of any kind appears.
    EXPECT_EQ(camera.notification_SMTPPort, proxyPort ? 65535 : 2525);
    EXPECT_EQ(camera.notification_PROXYPort, proxyPort ? 1088 : 1081);
    EXPECT_EQ(h.prompt.boxes(), 0);
  }
}

// Each box enables exactly its own controls; disabled controls keep their values.
TEST(CameraEditorEnabling, EachBoxEnablesItsControls) {
  // A box and the controls that it, and only it, enables.
  struct Rule {
    const char* box;
    std::vector<const char*> controls;
  };
  const std::vector<Rule> rules = {
      {"recordVideo", {"continueSeconds"}},
      {"takeSnapshots", {"snapshotQuality", "snapshotInterval", "snapshotDuration"}},
      {"displayTime", {"fontSize", "timeLocation"}},
      {"playAlarm", {"alarmSound", "alarmDuration", "alarmPause", "alarmVolume", "alarmTest"}},
      {"sendEmail",
       {"smtpFrom", "smtpTo", "smtpHost", "smtpPort", "smtpSecurity", "smtpUser", "smtpPassword",
        "proxySettings", "attachSnapshots", "sendTestEmail"}},
      {"sendSms", {"smsUser", "smsApiKey", "smsPhone", "sendTestSms", "smsHelp"}},
      {"enableMasking", {"showMaskArea"}},
  };
  // Without a BackgroundSends the test-e-mail and test-SMS buttons stay disabled whatever the
  // boxes say, as NoSendsNoTestButtons shows, so the rows naming them need one here.
  qv::BackgroundSends sends;  // the test buttons need somewhere to send
  Harness h(&sends);
  // The audio alarm is turned off so its controls start disabled like the others. SMTP
  // authentication is turned on so the login fields depend only on sendEmail, as the next test
  // sets out.
  TCameraSettings off = edtest::editorDefaults();
  off.alarm_PlayAudioAlarm = false;
  off.notification_SMTPAuthentication = true;
  h.editor->cameraToControls(TCamera(off));

  for (const Rule& rule : rules) {
    SCOPED_TRACE(rule.box);
    QCheckBox* box = h.find<QCheckBox>(rule.box);
    for (const char* name : rule.controls) {
      EXPECT_FALSE(h.find<QWidget>(name)->isEnabled()) << name << " before ticking";
    }
    // After one box is ticked, every control of every rule is checked: enabled exactly when it
    // belongs to this rule, matched by the rule's address in the vector. Unticking restores the
    // starting state for the next rule.
    box->setChecked(true);
    for (const Rule& other : rules) {
      for (const char* name : other.controls) {
        EXPECT_EQ(h.find<QWidget>(name)->isEnabled(), &other == &rule) << name;
      }
    }
    box->setChecked(false);
  }

  // The masks' editors follow their boxes too.
  auto* detection = h.find<MaskEditor>("detectionMask");
  // Each mask editor's clear button starts disabled and is enabled by its own box; the detection
  // and privacy boxes are separate.
  EXPECT_FALSE(detection->clearButton()->isEnabled());
  h.find<QCheckBox>("enableMasking")->setChecked(true);
  EXPECT_TRUE(detection->clearButton()->isEnabled());
  auto* privacy = h.find<MaskEditor>("privacyMask");
  EXPECT_FALSE(privacy->clearButton()->isEnabled());
  h.find<QCheckBox>("enablePrivacy")->setChecked(true);
  EXPECT_TRUE(privacy->clearButton()->isEnabled());

  // Disabled controls keep their values and are still written.
  h.find<QCheckBox>("recordVideo")->setChecked(true);
  // Set while enabled, then disabled by unticking; the 321 must still reach the camera.
  h.find<QSpinBox>("continueSeconds")->setValue(321);
  h.find<QCheckBox>("recordVideo")->setChecked(false);
  TCamera out(edtest::editorDefaults());
  ASSERT_TRUE(h.editor->controlsToCamera(out));
  EXPECT_EQ(out.recording_ContinueVideoRecordingAfterLastMotion_sec, 321);
}

// The SMTP user and password fields are enabled only in the fourth case, where e-mail and
// authentication are both on; one harness is reloaded for all four cases.
TEST(CameraEditorEnabling, SmtpLoginNeedsBothEmailAndAuthentication) {
  qv::BackgroundSends sends;
  Harness h(&sends);
  struct Case {
    bool email, auth, loginEnabled;
  };
  for (const Case c : {Case{false, false, false}, Case{false, true, false},
                       Case{true, false, false}, Case{true, true, true}}) {
    TCameraSettings s = edtest::editorDefaults();
    s.notification_SendToEmail = c.email;
    s.notification_SMTPAuthentication = c.auth;
    h.editor->cameraToControls(TCamera(s));
    EXPECT_EQ(h.find<QLineEdit>("smtpUser")->isEnabled(), c.loginEnabled) << c.email << c.auth;
    EXPECT_EQ(h.find<QLineEdit>("smtpPassword")->isEnabled(), c.loginEnabled) << c.email << c.auth;
  }
}

// Without a place to send from, the test buttons stay off whatever the boxes say.
TEST(CameraEditorEnabling, NoSendsNoTestButtons) {
  // A harness without sends; the smtpHost check shows the e-mail box itself did take effect.
  Harness h;
  TCameraSettings s = edtest::editorDefaults();
  s.notification_SendToEmail = true;
  s.notification_SendSMS = true;
  h.editor->cameraToControls(TCamera(s));
  EXPECT_FALSE(h.find<QPushButton>("sendTestEmail")->isEnabled());
  EXPECT_FALSE(h.find<QPushButton>("sendTestSms")->isEnabled());
  EXPECT_TRUE(h.find<QLineEdit>("smtpHost")->isEnabled());
}

TEST(CameraEditorWarnings, AttachSnapshotsWithoutSnapshotsSwitchesToRecording) {
  struct Case {
    bool snapshots;
    bool visible;
    bool warned;
  };
  // Three cases: without snapshots, a user click warns; with snapshots already on, nothing warns;
  // without snapshots, ticking the box from code on a hidden editor does not warn.
  for (const Case c :
       {Case{false, true, true}, Case{true, true, false}, Case{false, false, false}}) {
    SCOPED_TRACE(testing::Message() << "snapshots " << c.snapshots << " visible " << c.visible);
    Harness h;
    TCameraSettings s = edtest::editorDefaults();
    s.notification_SendToEmail = true;
    s.recording_TakeSnapshots = c.snapshots;
    h.editor->cameraToControls(TCamera(s));
    // Only the visible cases are shown, so the third case ticks the box from code instead of
    // clicking it.
    if (c.visible) h.editor->show();
    h.editor->showTab(kNotifications);
    auto* attach = h.find<QCheckBox>("attachSnapshots");
    if (c.visible) {
      attach->click();
    } else {
      attach->setChecked(true);
    }
    // The warning leaves the box ticked; it does not undo the user's choice.
    EXPECT_TRUE(attach->isChecked()) << "the box stays ticked";
    if (c.warned) {
      ASSERT_EQ(h.prompt.boxes(), 1);
      EXPECT_EQ(h.prompt.infos.value(0),
                QStringLiteral(
                    "Please enable the option \"Take snapshots on motion detection\" at first!"));
      EXPECT_EQ(h.editor->currentTab(), kRecording);
      // isVisible is true only for a widget on the current tab of a shown window, so this confirms
      // the Recording tab is really displayed.
      EXPECT_TRUE(h.find<QCheckBox>("takeSnapshots")->isVisible())
          << "the Recording tab is what the user sees";
    } else {
      EXPECT_EQ(h.prompt.boxes(), 0);
      EXPECT_EQ(h.editor->currentTab(), kNotifications);
    }
  }
}

// Only the user's tick warns and opens the SMS page; loading a camera with SMS on does not.
TEST(CameraEditorWarnings, SmsTickByTheUserWarnsAndOpensHelp) {
  Harness h;
  TCameraSettings s = edtest::editorDefaults();
  s.notification_SendSMS = true;
  // Loading with SMS on ticks the box from code, which must raise no box and open no page, even
  // once the editor is shown.
  h.editor->cameraToControls(TCamera(s));
  h.editor->show();
  EXPECT_EQ(h.prompt.boxes(), 0);
  EXPECT_TRUE(h.urls.isEmpty());

  h.editor->showTab(kNotifications);
  auto* sms = h.find<QCheckBox>("sendSms");
  // Unticking raises nothing. Only the click that ticks the box again warns once and opens the SMS
  // help page, and the box stays ticked afterwards.
  sms->click();  // off
  EXPECT_EQ(h.prompt.boxes(), 0);
  sms->click();  // on
  EXPECT_EQ(h.prompt.warnings,
            QStringList{QStringLiteral("Please learn how to start sending SMS.")});
  EXPECT_EQ(h.urls, QStringList{QStringLiteral("https://help.example/manual?sms.html")});
  EXPECT_TRUE(sms->isChecked());
}

TEST(CameraEditorControls, HelpButtonsOpenTheirPages) {
  Harness h;
  TCameraSettings s = edtest::editorDefaults();
  s.notification_SendSMS = true;  // its help button is enabled only then
  h.editor->cameraToControls(TCamera(s));
  // Each help button paired with the page suffix appended to the manual's base address; the two
  // schedule editors each expose their own help button, with different pages.
  const std::vector<std::pair<QAbstractButton*, QString>> cases = {
      {h.find<QToolButton>("alarmHelp"), QStringLiteral("?sirene.html")},
      {h.find<QToolButton>("detectionHelp"), QStringLiteral("?detection.html")},
      {h.find<QToolButton>("privacyHelp"), QStringLiteral("?privacy_mask.html")},
      {h.find<QToolButton>("emailHelp"), QStringLiteral("?delivery-of-notifications.html")},
      {h.find<QToolButton>("smsHelp"), QStringLiteral("?sms.html")},
      {h.find<ScheduleEditor>("monitoringSchedule")->helpButton(),
       QStringLiteral("?scheduler.html")},
      {h.find<ScheduleEditor>("recordingSchedule")->helpButton(),
       QStringLiteral("?scheduler_2.html")},
  };
  for (const auto& [button, page] : cases) {
    // The list of opened addresses is cleared before each click, so each comparison sees only that
    // click's page.
    h.urls.clear();
    button->click();
    EXPECT_EQ(h.urls, QStringList{QStringLiteral("https://help.example/manual") + page});
  }
}

TEST(CameraEditorControls, SecretsAreShownMasked) {
  Harness h;
  TCameraSettings s = everyFieldChanged();
  h.editor->cameraToControls(TCamera(s));
  // Both secrets are set by everyFieldChanged, so their text is not empty; the displayed text must
  // not contain the real value.
  for (const char* name : {"smtpPassword", "smsApiKey"}) {
    auto* e = h.find<QLineEdit>(name);
    EXPECT_EQ(e->echoMode(), QLineEdit::Password) << name;
    EXPECT_FALSE(e->displayText().contains(e->text())) << name << " shows its secret";
  }
}

TEST(CameraEditorControls, OutputFolderChooserAndOpenFolder) {
  Harness h;
  // Clearing puts /rec/default in the folder field. The field is read-only, so the chooser is the
  // only way to change it.
  h.editor->clearControls(QStringLiteral("/rec/default"));
  auto* folder = h.find<QLineEdit>("outputFolder");
  EXPECT_TRUE(folder->isReadOnly());

  // An empty answer counts as cancelling: the dialog's title is recorded but the field keeps its
  // value.
  h.folderAnswer = QString();  // cancelled
  h.find<QPushButton>("chooseFolder")->click();
  EXPECT_EQ(h.folderTitles, QStringList{QStringLiteral("Select output directory")});
  EXPECT_EQ(folder->text(), QStringLiteral("/rec/default"));

  h.folderAnswer = QStringLiteral("/media/disk/cams");
  h.find<QPushButton>("chooseFolder")->click();
  EXPECT_EQ(folder->text(), QStringLiteral("/media/disk/cams"));

  // Open folder uses the field's current text, and that chosen folder is also what gets written to
  // the camera.
  h.find<QPushButton>("openFolder")->click();
  EXPECT_EQ(h.openedFolders, QStringList{QStringLiteral("/media/disk/cams")});
  TCamera out(edtest::editorDefaults());
  ASSERT_TRUE(h.editor->controlsToCamera(out));
  EXPECT_EQ(out.recording_OutputFolderForVideosAndSnapshots, QStringLiteral("/media/disk/cams"));
}

// "Test" plays <program folder>/<position>.wav at position x 65535 / 10, rounded.
TEST(CameraEditorControls, AlarmTestPlaysTheChosenSoundAtTheSliderVolume) {
  // Sound index, slider position and the expected player volume.
  struct Case {
    int sound, volume, playerVolume;
  };
  // 10 gives 65535; 7 gives 45874.5, rounded to 45875; 1 gives 6553.5, rounded to 6554; 0 gives 0.
  // Sound index 3 plays /opt/qv/3.wav.
  for (const Case c : {Case{0, 10, 65535}, Case{3, 7, 45875}, Case{4, 1, 6554}, Case{1, 0, 0}}) {
    Harness h;
    TCameraSettings s = edtest::editorDefaults();
    s.alarm_SoundIndex = c.sound;
    s.alarm_Volume = c.volume;
    h.editor->cameraToControls(TCamera(s));
    h.find<QPushButton>("alarmTest")->click();
    ASSERT_EQ(h.sound.opened.size(), 1);
    EXPECT_EQ(h.sound.opened[0], QStringLiteral("/opt/qv/%1.wav").arg(c.sound));
    ASSERT_FALSE(h.sound.volumes.empty());
    // Only the last volume set on the player is checked, so earlier volume calls do not matter.
    EXPECT_EQ(h.sound.volumes.back(), c.playerVolume);
  }
}

TEST(CameraEditorControls, ButtonsRaiseTheirSignals) {
  Harness h;
  int ok = 0, cancel = 0, source = 0;
  // A counter for each signal; each button must raise its own signal exactly once and no other.
  QObject::connect(h.editor.get(), &CameraEditor::okClicked, [&] { ++ok; });
  QObject::connect(h.editor.get(), &CameraEditor::cancelClicked, [&] { ++cancel; });
  QObject::connect(h.editor.get(), &CameraEditor::videoSourceClicked, [&] { ++source; });
  h.find<QPushButton>("ok")->click();
  h.find<QPushButton>("cancel")->click();
  auto* videoSource = h.find<QPushButton>("videoSource");
  // The caption is checked both on the button and through videoSourceCaption.
  EXPECT_EQ(videoSource->text(), QStringLiteral("Video Source..."));
  EXPECT_EQ(h.editor->videoSourceCaption(), QStringLiteral("Video Source..."));
  videoSource->click();
  EXPECT_EQ(std::make_tuple(ok, cancel, source), std::make_tuple(1, 1, 1));
}

// ---- previews ----

// Every tab switch stops what is not shown and starts the shown tab's preview when it has one.
TEST(CameraEditorPreviews, TabSwitchesStartOnlyTheShownPreview) {
  Harness h;
  TCameraSettings s = edtest::editorDefaults();
  // Detection masking on and privacy masking off; rotation 2 checks that the mask previews receive
  // the rotation, not only the Effects preview.
  s.detector_MaskDetectionEnabled = true;
  s.detector_MaskPrivacyEnabled = false;
  s.effects_Rotation = 2;
  h.editor->cameraToControls(TCamera(s));
  PreviewView* detection = h.find<MaskEditor>("detectionMask")->view();
  PreviewView* privacy = h.find<MaskEditor>("privacyMask")->view();
  PreviewView* effects = h.find<PreviewView>("effectsPreview");
  // Before show, the Detection preview is not running even though its tab is current and its box
  // ticked.
  EXPECT_FALSE(h.group->isRunning(detection)) << "nothing runs while the editor is hidden";

  h.editor->show();
  EXPECT_TRUE(h.group->isRunning(detection));
  // engineOf gives the engine behind a view, and processing records each settings object sent to
  // it, so back() is the latest.
  ASSERT_NE(h.engineOf(detection), nullptr);
  ASSERT_FALSE(h.engineOf(detection)->processing.empty());
  EXPECT_EQ(h.engineOf(detection)->processing.back().rotation, 2)
      << "the mask previews get the rotation";

  struct Step {
    int tab;
    bool detection, privacy, effects;
  };
  // Privacy never runs in these steps because its box is off. Each step checks all three previews,
  // so a preview left running after a switch shows up.
  for (const Step st : {Step{kPrivacy, false, false, false}, Step{kEffects, false, false, true},
                        Step{kRecording, false, false, false}, Step{kDetection, true, false, false},
                        Step{kEffects, false, false, true}, Step{kDetection, true, false, false}}) {
    h.editor->showTab(st.tab);
    SCOPED_TRACE(st.tab);
    EXPECT_EQ(h.group->isRunning(detection), st.detection);
    EXPECT_EQ(h.group->isRunning(privacy), st.privacy);
    EXPECT_EQ(h.group->isRunning(effects), st.effects);
  }

  // Unticking stops the Detection preview, ticking starts it again.
  h.find<QCheckBox>("enableMasking")->setChecked(false);
  EXPECT_FALSE(h.group->isRunning(detection));
  h.find<QCheckBox>("enableMasking")->setChecked(true);
  EXPECT_TRUE(h.group->isRunning(detection));

  // Privacy starts only when its box is ticked.
  h.editor->showTab(kPrivacy);
  EXPECT_FALSE(h.group->isRunning(privacy));
  h.find<QCheckBox>("enablePrivacy")->setChecked(true);
  EXPECT_TRUE(h.group->isRunning(privacy));

  // stopPreviews stops the running Privacy preview. Then the Effects tab is shown, and hiding the
  // editor must stop its preview as well.
  h.editor->stopPreviews();
  EXPECT_FALSE(h.group->isRunning(privacy));
  h.editor->showTab(kEffects);
  h.editor->hide();
  EXPECT_FALSE(h.group->isRunning(effects)) << "hiding the page stops its preview";
}

// The camera's stored masks are drawn over their previews; the detection mask only while
// "Show mask area on camera preview" is ticked.
TEST(CameraEditorPreviews, StoredMasksAreOverlaid) {
  Harness h;
  TCameraSettings s = edtest::editorDefaults();
  s.detector_MaskDetectionEnabled = true;
  s.detector_MaskPrivacyEnabled = true;
  // Both masks use the same block: the detection mask in white, encoded at sensitivity 5, and the
  // privacy mask in dark grey.
  s.detector_MaskDetectionGrid = detectionBitmapToText(5, blockMask(qRgb(255, 255, 255)));
  s.detector_MaskPrivacyGrid = privacyBitmapToText(blockMask(qRgb(17, 17, 17)));
  h.editor->cameraToControls(TCamera(s));
  PreviewView* detection = h.find<MaskEditor>("detectionMask")->view();
  PreviewView* privacy = h.find<MaskEditor>("privacyMask")->view();
  ASSERT_FALSE(detection->overlay().isNull());
  // The alpha bits are masked off so only colour counts: inside the block at (30, 20) the overlay
  // is not black, at (200, 200) it is.
  EXPECT_NE(detection->overlay().pixel(30, 20) & 0xffffff, 0u) << "masked cell";
  EXPECT_EQ(detection->overlay().pixel(200, 200) & 0xffffff, 0u) << "unmasked cell";
  ASSERT_FALSE(privacy->overlay().isNull());
  EXPECT_NE(privacy->overlay().pixel(30, 20) & 0xffffff, 0u);
  // Unticking "show mask area" removes the detection overlay entirely rather than clearing it to
  // black.
  h.find<QCheckBox>("showMaskArea")->setChecked(false);
  EXPECT_TRUE(detection->overlay().isNull());
  // Loading a camera without masks clears what the previous one drew.
  h.editor->cameraToControls(TCamera(edtest::editorDefaults()));
  // Loading a camera without masks leaves the privacy overlay black where the block used to be.
  EXPECT_EQ(privacy->overlay().pixel(30, 20) & 0xffffff, 0u);
}

TEST(CameraEditorPreviews, RefreshDetectionPreviewNeedsTheBoxAndTheTab) {
  Harness h;
  PreviewView* detection = h.find<MaskEditor>("detectionMask")->view();
  // With the defaults, masking is off, so refreshing starts nothing. The preview starts only once
  // the box is ticked and the Detection tab is current.
  h.editor->refreshDetectionPreview();
  EXPECT_FALSE(h.group->isRunning(detection)) << "masking is off";
  TCameraSettings s = edtest::editorDefaults();
  s.detector_MaskDetectionEnabled = true;
  h.editor->cameraToControls(TCamera(s));
  h.editor->showTab(kAlarm);
  h.editor->refreshDetectionPreview();
  EXPECT_FALSE(h.group->isRunning(detection)) << "another tab is shown";
  h.editor->showTab(kDetection);
  h.editor->refreshDetectionPreview();
  EXPECT_TRUE(h.group->isRunning(detection));
}

// Brightness 20 on the slider: the engine gets -20, the camera stores -20, and reopening shows
// the slider at 20 again.
TEST(CameraEditorEffects, SliderPositionsReachTheEngineNegated) {
  Harness h;
  h.editor->show();
  h.editor->showTab(kEffects);
  PreviewView* effects = h.find<PreviewView>("effectsPreview");
  ASSERT_TRUE(h.group->isRunning(effects));
  edtest::PreviewEngine* engine = h.engineOf(effects);
  ASSERT_NE(engine, nullptr);

  // A slider name, the position to set, and readers for the value the engine got and the value the
  // camera stores.
  struct Case {
    const char* slider;
    int position;
    std::function<int(const VideoProcessingSettings&)> applied;
    std::function<int(const TCameraSettings&)> stored;
  };
  const std::vector<Case> cases = {
      {"brightness", 20, [](auto& p) { return p.brightness; },
       [](auto& c) { return c.effects_Brightness; }},
      {"contrast", -128, [](auto& p) { return p.contrast; },
       [](auto& c) { return c.effects_Contrast; }},
      {"saturation", 64, [](auto& p) { return p.saturation; },
       [](auto& c) { return c.effects_Saturation; }},
      {"hue", -45, [](auto& p) { return p.hue; }, [](auto& c) { return c.effects_Hue; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slider);
    h.find<QSlider>(c.slider)->setValue(c.position);
    ASSERT_FALSE(engine->processing.empty());
    // Brightness, contrast and saturation reach the engine and the camera negated, so slider 20
    // gives -20 and -128 gives 128; hue passes with its sign unchanged.
    const int expected = std::string(c.slider) == "hue" ? c.position : -c.position;
    EXPECT_EQ(c.applied(engine->processing.back()), expected);
    TCamera out(edtest::editorDefaults());
    ASSERT_TRUE(h.editor->controlsToCamera(out));
    EXPECT_EQ(c.stored(out), expected);
    // A second harness loads the written camera, so the negation must be undone on load for the
    // slider to come back at its position.
    Harness reopened;
    reopened.editor->cameraToControls(out);
    EXPECT_EQ(reopened.find<QSlider>(c.slider)->value(), c.position);
  }
}

TEST(CameraEditorEffects, BoxesApplyTheirOwnStateAndRotationRestarts) {
  Harness h;
  h.editor->show();
  h.editor->showTab(kEffects);
  PreviewView* effects = h.find<PreviewView>("effectsPreview");
  edtest::PreviewEngine* engine = h.engineOf(effects);
  ASSERT_NE(engine, nullptr);

  // Each box or combo change sends a new settings object. The flags accumulate, so greyscale keeps
  // the earlier horizontal flip.
  h.find<QCheckBox>("flipHorizontal")->setChecked(true);
  const VideoProcessingSettings p = engine->processing.back();
  EXPECT_TRUE(p.flipHorizontal);
  EXPECT_FALSE(p.flipVertical) << "only the horizontal flip was ticked";
  h.find<QCheckBox>("greyscale")->setChecked(true);
  EXPECT_TRUE(engine->processing.back().grayScale);
  EXPECT_TRUE(engine->processing.back().flipHorizontal);
  h.find<QComboBox>("deinterlacing")->setCurrentIndex(1);
  EXPECT_EQ(engine->processing.back().deinterlacing, 1);

  // Rotation, unlike the other effects, stops and restarts the engine; the counts taken here are
  // compared with the counts after the change.
  const int startsBefore = engine->starts;
  const int stopsBefore = engine->stops;
  h.find<QComboBox>("rotation")->setCurrentIndex(3);
  EXPECT_GT(engine->stops, stopsBefore) << "a new rotation restarts the preview";
  EXPECT_GT(engine->starts, startsBefore);
  EXPECT_TRUE(h.group->isRunning(effects));
  EXPECT_EQ(engine->processing.back().rotation, 3);
  EXPECT_TRUE(engine->processing.back().grayScale) << "the restart keeps the other effects";
}

// What the user sees: with only "Flip horizontal" ticked the preview shows the picture mirrored
// left to right and not upside down; the saved camera says the same.
TEST(CameraEditorEffects, PreviewShowsOnlyTheHorizontalFlip) {
  // A 64 by 48 frame split into four coloured quadrants. Flipping left to right swaps tl with tr
  // and bl with br, while turning it upside down would swap tl with bl.
  QImage frame(64, 48, QImage::Format_RGB32);
  const QRgb tl = qRgb(255, 0, 0), tr = qRgb(0, 255, 0), bl = qRgb(0, 0, 255),
             br = qRgb(255, 255, 255);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x)
      frame.setPixel(x, y, y < 24 ? (x < 32 ? tl : tr) : (x < 32 ? bl : br));
  }
  Harness h;
  h.editor->show();
  PreviewView* effects = h.find<PreviewView>("effectsPreview");
  // The engine is made on the first start; give it the camera's frame before that start.
  h.editor->showTab(kEffects);
  edtest::PreviewEngine* engine = h.engineOf(effects);
  ASSERT_NE(engine, nullptr);
  engine->picture = frame;
  // Switching away and back restarts the preview, so the engine starts again with the frame just
  // given.
  h.editor->showTab(kRecording);
  h.editor->showTab(kEffects);

  // Grabs the widget and samples at fractions of the drawn picture's rectangle, scaled by the
  // device pixel ratio. For example, (0.25, 0.25) is the middle of the top-left quadrant.
  auto colourAt = [&](double fx, double fy) {
    const QImage shot = effects->grab().toImage();
    const QRect r = effects->pictureRect();
    const qreal dpr = shot.devicePixelRatio();
    const QPoint p(int((r.left() + fx * r.width()) * dpr), int((r.top() + fy * r.height()) * dpr));
    return shot.pixel(p);
  };
  ASSERT_FALSE(effects->pictureRect().isEmpty());
  EXPECT_EQ(colourAt(0.25, 0.25), tl) << "unflipped to begin with";

  h.find<QCheckBox>("flipHorizontal")->setChecked(true);
  EXPECT_EQ(colourAt(0.25, 0.25), tr);
  EXPECT_EQ(colourAt(0.75, 0.25), tl);
  // The lower half still shows the lower colours, only swapped left to right.
  EXPECT_EQ(colourAt(0.25, 0.75), br) << "the picture is not turned upside down";
  EXPECT_EQ(colourAt(0.75, 0.75), bl);

  TCamera saved(edtest::editorDefaults());
  ASSERT_TRUE(h.editor->controlsToCamera(saved));
  EXPECT_TRUE(saved.effects_Other_FlipHorizontal);
  EXPECT_FALSE(saved.effects_Other_FlipVertical);
}

TEST(CameraEditorEffects, ResetPutsEveryEffectBack) {
  Harness h;
  // everyFieldChanged gives rotation 7 and brightness -20, which the started preview must already
  // carry.
  h.editor->cameraToControls(TCamera(everyFieldChanged()));
  h.editor->show();
  h.editor->showTab(kEffects);
  PreviewView* effects = h.find<PreviewView>("effectsPreview");
  edtest::PreviewEngine* engine = h.engineOf(effects);
  ASSERT_NE(engine, nullptr);
  ASSERT_FALSE(engine->processing.empty());
  EXPECT_EQ(engine->processing.back().rotation, 7) << "the preview starts with the loaded effects";
  EXPECT_EQ(engine->processing.back().brightness, -20);

  // Reset keeps the preview running and sends it default settings. In the camera it writes zeros,
  // except pixellization, which is 1; the alarm volume 3 from the loaded camera stays.
  h.find<QPushButton>("resetEffects")->click();
  EXPECT_TRUE(h.group->isRunning(effects));
  VideoProcessingSettings identity;
  EXPECT_TRUE(engine->processing.back() == identity);
  TCamera out(everyFieldChanged());
  ASSERT_TRUE(h.editor->controlsToCamera(out));
  EXPECT_EQ(std::make_tuple(out.effects_Brightness, out.effects_Contrast, out.effects_Saturation,
                            out.effects_Hue, out.effects_Rotation, out.effects_Deinterlacing,
                            out.effects_Pixellization),
            std::make_tuple(0, 0, 0, 0, 0, 0, 1));
  EXPECT_FALSE(out.effects_Other_FlipVertical || out.effects_Other_FlipHorizontal ||
               out.effects_Other_InvertColors || out.effects_Other_Grayscale);
  EXPECT_EQ(out.alarm_Volume, 3) << "Reset touches only the effects";
}

// The tabs, in order, with the user's texts.
TEST(CameraEditorLayout, SevenTabsInOrder) {
  Harness h;
  auto* tabs = h.find<QTabWidget>("tabs");
  QStringList texts;
  // Collects the tab texts in index order, so both the names and the order match the Tab enum
  // above.
  for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Detection"), QStringLiteral("Privacy"),
                                QStringLiteral("Recording"), QStringLiteral("Alarm"),
                                QStringLiteral("Notifications"), QStringLiteral("Scheduler"),
                                QStringLiteral("Effects")}));
  QStringList rotations;
  auto* rotation = h.find<QComboBox>("rotation");
  for (int i = 0; i < rotation->count(); ++i) rotations << rotation->itemText(i);
  EXPECT_EQ(rotations, (QStringList{QStringLiteral("No rotation"), QStringLiteral("90°"),
                                    QStringLiteral("180°"), QStringLiteral("270°"),
                                    QStringLiteral("0°  mirror"), QStringLiteral("90°  mirror"),
                                    QStringLiteral("180° mirror"), QStringLiteral("270° mirror")}));
  // The SMTP authentication box and the pixellization spin box exist but are not shown within the
  // editor.
  EXPECT_FALSE(h.find<QCheckBox>("smtpAuth")->isVisibleTo(h.editor.get()));
  EXPECT_FALSE(h.find<QSpinBox>("pixellization")->isVisibleTo(h.editor.get()));
}

// A user draws a detection mask with the mouse on the Detection tab: the area is tinted on the
// preview as shown, and the stored text masks exactly those cells. With QV_README_SHOTS set,
// the tab is also saved there as a picture for the README.
TEST(CameraEditorDetectionTab, AMaskDrawnWithTheMouseShowsOnThePreviewAndInTheText) {
  Harness h;
  TCameraSettings s = edtest::editorDefaults();
  s.detector_MaskDetectionEnabled = true;
  h.editor->cameraToControls(TCamera(s));
  // A fixed size gives the preview a definite area to map picture points onto.
  h.editor->resize(900, 720);
  h.editor->show();
  h.editor->showTab(0);
  // Lets the show and the layout take effect before the view is used.
  QApplication::processEvents();
  PreviewView* view = h.find<MaskEditor>("detectionMask")->view();
  edtest::PreviewEngine* engine = h.engineOf(view);
  ASSERT_NE(engine, nullptr) << "the Detection preview runs while masking is ticked";
  // A made-up yard: sky above, grass below, a grey shed on the right.
  QImage yard(640, 480, QImage::Format_RGB32);
  // Sky shading above y 200, grass below, and a grey shed block at x 430 to 599, y 120 to 329.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      yard.setPixel(x, y, y < 200 ? qRgb(110, 160, 220 - y / 4) : qRgb(60, 130 + (x + y) % 30, 50));
  for (int y = 120; y < 330; ++y)
    for (int x = 430; x < 600; ++x) yard.setPixel(x, y, qRgb(120, 120, 125));
  engine->picture = yard;
  // The engine announces the new picture, and the view is repainted so it has a picture rectangle
  // to map onto.
  emit engine->frameAvailable();
  QApplication::processEvents();
  view->repaint();
  ASSERT_FALSE(view->pictureRect().isEmpty());
  // Maps a picture pixel to widget coordinates by converting a 1x1 rectangle and taking its
  // centre.
  auto at = [view](QPoint picture) { return view->toWidget(QRect(picture, QSize(1, 1))).center(); };

  // The rectangle tool (the default) over the shed, by mouse.
  const QPoint from = at(QPoint(420, 110));
  const QPoint to = at(QPoint(610, 340));
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
  // The move event is built by hand so that it carries the held left button, as a drag does.
  QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &move);
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
  QApplication::processEvents();

  TCamera written(edtest::editorDefaults());
  ASSERT_TRUE(h.editor->controlsToCamera(written));
  QImage bitmap = newMaskBitmap();
  // Decodes the written text back into a bitmap to inspect single cells.
  textToDetectionBitmap(written.detector_MaskDetectionGrid, bitmap);
  // Cells over the shed are masked (mask cells are picture pixels / 2 here), the sky is not.
  EXPECT_EQ(bitmap.pixel(255, 110) & 0xffffff, 0xffffffu) << "a cell on the shed";
  EXPECT_EQ(bitmap.pixel(50, 50) & 0xffffff, 0u) << "a cell in the sky";

  // What the user sees: the shed's area is lighter than the same picture without the mask.
  const QImage shot = view->grab().toImage();
  const QPoint inside = at(QPoint(500, 200));
  const QPoint outside = at(QPoint(100, 100));
  // The tint must raise the grey level by more than 20 inside the mask; outside it may differ from
  // the source by at most 12, allowing for scaling.
  EXPECT_GT(qGray(shot.pixel(inside)), qGray(yard.pixel(500, 200)) + 20) << "tinted";
  EXPECT_NEAR(qGray(shot.pixel(outside)), qGray(yard.pixel(100, 100)), 12) << "untouched";

  // The picture is saved only when the variable names a folder; otherwise the test ends here.
  const QString dir = qEnvironmentVariable("QV_README_SHOTS");
  if (!dir.isEmpty()) h.editor->grab().save(dir + QStringLiteral("/detection-mask.png"));
}
