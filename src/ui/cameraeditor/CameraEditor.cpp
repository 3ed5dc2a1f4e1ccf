/*
 * Builds the tabbed editor for one camera's detection, privacy, recording, alarm, notification,
 * schedule and effects settings, and copies them between a TCamera and its controls.
 * cameraToControls loads a camera while the loading and effectsBulk flags hold back warnings and
 * per-control effect updates; controlsToCamera checks the port and proxy values before it writes
 * any field. Previews run through the PreviewGroup from the context: each tab change, show or hide
 * stops what is running and starts the preview of the tab now shown. Test e-mail and SMS sends run
 * in the background, with a busy flag, a counted override cursor and a QPointer guard that ends
 * each send safely even if the editor has gone.
 */
#include "ui/cameraeditor/CameraEditor.h"
#include "ui/player/FileManagerReveal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "alerts/AlertText.h"
#include "alerts/SmsAlert.h"
#include "alerts/TestEmail.h"
#include "camera/runtime/CameraEngine.h"
#include "camera/runtime/SharedAlarmSound.h"
#include "core/Camera.h"
#include "core/startup/Prompt.h"
#include "core/startup/Translation.h"
#include "ui/maskeditor/MaskEditor.h"
#include "ui/preview/PreviewGroup.h"
#include "ui/preview/PreviewView.h"
#include "ui/proxy/TProxyForm.h"
#include "ui/schedule/ScheduleEditor.h"

namespace qv {

namespace {

// Every caption goes through the program's translation, after decoding as UTF-8.
QString t(const char* english) { return qv::tr(QString::fromUtf8(english)); }

// Each factory below creates the widget with the given parent, so Qt deletes it with that parent,
// and gives it an object name that findChild can look up.
QSpinBox* spin(QWidget* parent, const char* name, int min, int max) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QLatin1String(name));
  s->setRange(min, max);
  return s;
}

QSlider* slider(QWidget* parent, const char* name, int min, int max) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(QLatin1String(name));
  s->setRange(min, max);
  return s;
}

QCheckBox* check(QWidget* parent, const char* name, const char* caption) {
  auto* c = new QCheckBox(t(caption), parent);
  c->setObjectName(QLatin1String(name));
  return c;
}

QLineEdit* edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  return e;
}

// Items are added in the order given; their position is the index that cameraToControls and
// controlsToCamera store.
QComboBox* combo(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  for (const char* item : items) c->addItem(t(item));
  return c;
}

QToolButton* helpButton(QWidget* parent, const char* name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setText(QStringLiteral("?"));
  b->setToolTip(t("Help"));
  return b;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

// A port as the user typed it: a whole number 1..65535, surrounding blanks ignored.
std::optional<int> parsePort(const QString& text) {
  // Example: " 587 " gives 587; "0", "65536", "8a" and "" give no value. Base 10 is forced, so
  // "0x19" is refused.
  bool ok = false;
  const int port = text.trimmed().toInt(&ok, 10);
  if (!ok || port < 1 || port > 65535) return std::nullopt;
  return port;
}

// A stored item position outside the list picks the nearest item: the list never ends up
// without a choice, which would be written back as -1.
void setIndex(QComboBox* c, int index) { c->setCurrentIndex(qBound(0, index, c->count() - 1)); }

}  // namespace

// These values must follow the order of the addTab calls in the constructor, because they are used
// directly as QTabWidget indices.
enum Tab { kDetection = 0, kPrivacy, kRecording, kAlarm, kNotifications, kScheduler, kEffects };

// Holds the editor's widgets and flags. The widgets belong to their Qt parents; only ownSound is
// owned here.
struct CameraEditor::Impl {
  CameraEditorContext ctx;
  // Created on the first alarm test, and only when the context gives no soundTest output.
  std::unique_ptr<AlarmSoundOutput> ownSound;

  QTabWidget* tabs = nullptr;

  // Detection / Privacy
  QSlider* sensitivity = nullptr;
  QCheckBox* enableMasking = nullptr;
  QCheckBox* showMaskArea = nullptr;
  MaskEditor* detectionMask = nullptr;
  QCheckBox* enablePrivacy = nullptr;
  MaskEditor* privacyMask = nullptr;

  // Recording
  QCheckBox* recordVideo = nullptr;
  QSpinBox* continueSeconds = nullptr;
  QLabel* continueLabel = nullptr;
  QCheckBox* takeSnapshots = nullptr;
  QSlider* snapshotQuality = nullptr;
  QLabel* qualityLabel = nullptr;
  QSpinBox* snapshotInterval = nullptr;
  QSpinBox* snapshotDuration = nullptr;
  QLabel* intervalLabel = nullptr;
  QLabel* durationLabel = nullptr;
  QLabel* secondsLabel = nullptr;
  QCheckBox* recordSound = nullptr;
  QLineEdit* outputFolder = nullptr;
  QCheckBox* displayTime = nullptr;
  QSpinBox* fontSize = nullptr;
  QLabel* fontSizeLabel = nullptr;
  QComboBox* timeLocation = nullptr;
  QLabel* timeLocationLabel = nullptr;

  // Alarm
  QCheckBox* playAlarm = nullptr;
  QComboBox* alarmSound = nullptr;
  QSpinBox* alarmDuration = nullptr;
  QSpinBox* alarmPause = nullptr;
  QSlider* alarmVolume = nullptr;
  QPushButton* alarmTest = nullptr;
  // The labels that addRow collects, so that updateEnabling greys them out together with the alarm
  // controls.
  QList<QLabel*> alarmLabels;

  // Notifications
  QCheckBox* sendEmail = nullptr;
  QCheckBox* attachSnapshots = nullptr;
  QLineEdit* smtpFrom = nullptr;
  QLineEdit* smtpTo = nullptr;
  QLineEdit* smtpHost = nullptr;
  QLineEdit* smtpPort = nullptr;
  QCheckBox* smtpAuth = nullptr;
  QLineEdit* smtpUser = nullptr;
  QLineEdit* smtpPassword = nullptr;
  QComboBox* smtpSecurity = nullptr;
  // Holds every e-mail label except user and password, which follow the authentication box
  // instead.
  QList<QLabel*> emailLabels;
  QLabel* smtpUserLabel = nullptr;
  QLabel* smtpPasswordLabel = nullptr;
  QPushButton* proxySettings = nullptr;
  QPushButton* sendTestEmail = nullptr;
  TProxyForm* proxy = nullptr;
  QCheckBox* sendSms = nullptr;
  QLineEdit* smsUser = nullptr;
  QLineEdit* smsApiKey = nullptr;
  QLineEdit* smsPhone = nullptr;
  QList<QLabel*> smsLabels;
  QPushButton* sendTestSms = nullptr;
  QToolButton* smsHelp = nullptr;

  // Scheduler
  ScheduleEditor* monitoringSchedule = nullptr;
  ScheduleEditor* recordingSchedule = nullptr;

  // Effects
  PreviewView* effectsView = nullptr;
  QSlider* brightness = nullptr;
  QSlider* contrast = nullptr;
  QSlider* saturation = nullptr;
  QSlider* hue = nullptr;
  QComboBox* rotation = nullptr;
  QComboBox* deinterlacing = nullptr;
  QSpinBox* pixellization = nullptr;
  QCheckBox* flipVertical = nullptr;
  QCheckBox* flipHorizontal = nullptr;
  QCheckBox* invertColors = nullptr;
  QCheckBox* greyscale = nullptr;

  QPushButton* videoSource = nullptr;

  // One test send of each kind at a time: while the flag is set, the send button stays disabled
  // and a new start is refused.
  bool emailBusy = false;
  bool smsBusy = false;
  int cursorsHeld = 0;       // override cursors this editor set and has not restored yet
  bool effectsBulk = false;  // "Reset" and loading: apply once at the end
  bool loading = false;      // cameraToControls: the user's warnings stay quiet
};

CameraEditor::CameraEditor(CameraEditorContext context, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>()) {
  d->ctx = std::move(context);
  // Each callback the context leaves empty gets a default here, so later code calls them without a
  // null check.
  if (!d->ctx.openUrl) {
    d->ctx.openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
  }
  if (!d->ctx.chooseFolder) {
    // Returns an empty string when the dialog is cancelled; the caller then keeps the old folder.
    d->ctx.chooseFolder = [this](const QString& title, const QString& start) {
      return QFileDialog::getExistingDirectory(this, title, start);
    };
  }
  if (!d->ctx.openFolder) {
    // The desktop's file manager shows the folder; without one on the session bus, or when it
    // refuses, the folder opens the plain way.
    d->ctx.openFolder = [this](const QString& folder) {
      // The fallback runs inside the asynchronous reply, only when the file manager did not show
      // the folder.
      showFolderInFileManager(folder, QString(), this, [this, folder](bool shown) {
        if (!shown) d->ctx.openUrl(QUrl::fromLocalFile(folder).toString());
      });
    };
  }

  auto* root = new QVBoxLayout(this);
  d->tabs = new QTabWidget(this);
  d->tabs->setObjectName(QStringLiteral("tabs"));
  root->addWidget(d->tabs, 1);

  // ---- Detection ----
  {
    auto* page = new QWidget(d->tabs);
    auto* l = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(t("Sensitivity for motion detection:"), page));
    // The slider offers ten steps, 0 to 9; the chosen value is stored as detector_Sensitivity.
    d->sensitivity = slider(page, "sensitivity", 0, 9);
    d->sensitivity->setTickPosition(QSlider::TicksBelow);
    top->addWidget(d->sensitivity, 1);
    auto* help = helpButton(page, "detectionHelp");
    top->addWidget(help);
    l->addLayout(top);
    auto* info = new QLabel(
        t("You can mask an area on the camera frame to avoid false alarms. Program will "
          "ignore any movement in the area that is masked.  Masking the region will not "
          "affect quality of video recording or photos. The entire image is always recorded."),
        page);
    info->setWordWrap(true);
    l->addWidget(info);
    d->enableMasking = check(page, "enableMasking", "Enable masking");
    l->addWidget(d->enableMasking);
    d->detectionMask = new MaskEditor(MaskEditor::Kind::Detection, page);
    d->detectionMask->setObjectName(QStringLiteral("detectionMask"));
    l->addWidget(d->detectionMask, 1);
    d->showMaskArea = check(page, "showMaskArea", "Show mask area on camera preview");
    l->addWidget(d->showMaskArea);
    d->tabs->addTab(page, t("Detection"));
    connect(help, &QToolButton::clicked, this,
            [this] { openHelp(QStringLiteral("?detection.html")); });
  }

  // ---- Privacy ----
  {
    auto* page = new QWidget(d->tabs);
    auto* l = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    d->enablePrivacy = check(page, "enablePrivacy", "Enable privacy mask");
    top->addWidget(d->enablePrivacy, 1);
    auto* help = helpButton(page, "privacyHelp");
    top->addWidget(help);
    l->addLayout(top);
    auto* info = new QLabel(
        t("You can hide any area on the video for reasons of privacy. Program will NOT ignore "
          "movements in this area unless it is masked on the \"Monitoring\" tab.  Masked "
          "region will be hidden on video recording and photos."),
        page);
    info->setWordWrap(true);
    l->addWidget(info);
    d->privacyMask = new MaskEditor(MaskEditor::Kind::Privacy, page);
    d->privacyMask->setObjectName(QStringLiteral("privacyMask"));
    l->addWidget(d->privacyMask, 1);
    d->tabs->addTab(page, t("Privacy"));
    connect(help, &QToolButton::clicked, this,
            [this] { openHelp(QStringLiteral("?privacy_mask.html")); });
  }

  // ---- Recording ----
  {
    auto* page = new QWidget(d->tabs);
    // Column 0 stays empty with a minimum width of 20, indenting the dependent rows under their
    // checkboxes.
    auto* g = new QGridLayout(page);
    int row = 0;
    d->recordVideo =
        check(page, "recordVideo", "On motion detection, record videos in AVI / MPEG-4 format");
    g->addWidget(d->recordVideo, row++, 0, 1, 4);
    d->continueLabel = new QLabel(t("Continue recording after the last motion (seconds):"), page);
    d->continueSeconds = spin(page, "continueSeconds", 0, 10000);
    g->addWidget(d->continueLabel, row, 1);
    g->addWidget(d->continueSeconds, row++, 2);

    d->takeSnapshots =
        check(page, "takeSnapshots", "On motion detection, take snapshots in JPEG format");
    g->addWidget(d->takeSnapshots, row++, 0, 1, 4);
    d->qualityLabel = new QLabel(t("Quality:"), page);
    d->snapshotQuality = slider(page, "snapshotQuality", 1, 10);
    g->addWidget(d->qualityLabel, row, 1);
    g->addWidget(d->snapshotQuality, row++, 2, 1, 2);
    d->intervalLabel = new QLabel(t("Take snapshot every"), page);
    d->snapshotInterval = spin(page, "snapshotInterval", 0, 10000);
    d->durationLabel = new QLabel(t("seconds for next"), page);
    d->snapshotDuration = spin(page, "snapshotDuration", 0, 10000);
    d->secondsLabel = new QLabel(t("seconds"), page);
    auto* every = new QHBoxLayout;
    every->addWidget(d->intervalLabel);
    every->addWidget(d->snapshotInterval);
    every->addWidget(d->durationLabel);
    every->addWidget(d->snapshotDuration);
    every->addWidget(d->secondsLabel);
    every->addStretch(1);
    g->addLayout(every, row++, 1, 1, 3);

    d->recordSound = check(page, "recordSound", "Record sound in addition to video, if possible");
    g->addWidget(d->recordSound, row++, 0, 1, 4);

    auto* folderRow = new QHBoxLayout;
    d->outputFolder = edit(page, "outputFolder");
    // The folder changes only through the "..." chooser, so nothing typed by hand reaches the
    // camera.
    d->outputFolder->setReadOnly(true);
    auto* choose = button(page, "chooseFolder", QStringLiteral("..."));
    auto* open = button(page, "openFolder", t("Open folder"));
    folderRow->addWidget(d->outputFolder, 1);
    folderRow->addWidget(choose);
    folderRow->addWidget(open);
    g->addWidget(new QLabel(t("Output folder:"), page), row++, 0, 1, 4);
    g->addLayout(folderRow, row++, 0, 1, 4);

    d->displayTime = check(page, "displayTime", "Display current time over video");
    g->addWidget(d->displayTime, row++, 0, 1, 4);
    d->fontSizeLabel = new QLabel(t("Font Size:"), page);
    d->fontSize = spin(page, "fontSize", 5, 10000);
    g->addWidget(d->fontSizeLabel, row, 1);
    g->addWidget(d->fontSize, row++, 2);
    d->timeLocationLabel = new QLabel(t("Location:"), page);
    d->timeLocation =
        combo(page, "timeLocation", {"Top Left", "Top Right", "Bottom Right", "Bottom Left"});
    g->addWidget(d->timeLocationLabel, row, 1);
    g->addWidget(d->timeLocation, row++, 2);
    g->setRowStretch(row, 1);
    g->setColumnMinimumWidth(0, 20);
    g->setColumnStretch(3, 1);
    d->tabs->addTab(page, t("Recording"));

    connect(choose, &QPushButton::clicked, this, [this] {
      const QString chosen =
          d->ctx.chooseFolder(t("Select output directory"), d->outputFolder->text());
      if (!chosen.isEmpty()) d->outputFolder->setText(chosen);
    });
    connect(open, &QPushButton::clicked, this, [this] {
      const QString folder = d->outputFolder->text();
      // With no folder set, nothing is opened.
      if (!folder.isEmpty()) d->ctx.openFolder(folder);
    });
  }

  // ---- Alarm ----
  {
    auto* page = new QWidget(d->tabs);
    auto* g = new QGridLayout(page);
    int row = 0;
    d->playAlarm = check(page, "playAlarm", "Play sound file when motion is detected");
    auto* help = helpButton(page, "alarmHelp");
    g->addWidget(d->playAlarm, row, 0, 1, 3);
    g->addWidget(help, row++, 3);
    // Places the caption in column 1, the control in column 2 and an optional unit in column 3,
    // then moves to the next row.
    auto addRow = [&](const char* caption, QWidget* w, const char* unit) {
      auto* label = new QLabel(t(caption), page);
      d->alarmLabels << label;
      g->addWidget(label, row, 1);
      g->addWidget(w, row, 2);
      if (unit) {
        auto* u = new QLabel(t(unit), page);
        d->alarmLabels << u;
        g->addWidget(u, row, 3);
      }
      ++row;
    };
    // The index of the chosen item becomes the sound's file name in playAlarmTest: the third item
    // plays "2.wav".
    d->alarmSound =
        combo(page, "alarmSound", {"Sirene 1", "Sirene 2", "Sirene 3", "Sirene 4", "Sirene 5"});
    addRow("Audio alarm to be played:", d->alarmSound, nullptr);
    d->alarmDuration = spin(page, "alarmDuration", 0, 10000);
    addRow("Play audio alarm for", d->alarmDuration, "seconds");
    d->alarmPause = spin(page, "alarmPause", 0, 10000);
    addRow("Pause between sound alerts:", d->alarmPause, "minutes");
    d->alarmVolume = slider(page, "alarmVolume", 0, 10);
    addRow("Audio alarm volume", d->alarmVolume, nullptr);
    d->alarmTest = button(page, "alarmTest", t("Test"));
    g->addWidget(d->alarmTest, row++, 2);
    g->setRowStretch(row, 1);
    g->setColumnMinimumWidth(0, 20);
    d->tabs->addTab(page, t("Alarm"));
    connect(help, &QToolButton::clicked, this,
            [this] { openHelp(QStringLiteral("?sirene.html")); });
    connect(d->alarmTest, &QPushButton::clicked, this, [this] { playAlarmTest(); });
  }

  // ---- Notifications ----
  {
    auto* page = new QWidget(d->tabs);
    auto* l = new QVBoxLayout(page);
    auto* mail = new QGroupBox(page);
    auto* mg = new QGridLayout(mail);
    int row = 0;
    d->sendEmail = check(mail, "sendEmail", "Send email when motion is detected");
    auto* emailHelp = helpButton(mail, "emailHelp");
    mg->addWidget(d->sendEmail, row, 0, 1, 3);
    mg->addWidget(emailHelp, row++, 3);
    d->attachSnapshots = check(mail, "attachSnapshots", "Attach snapshots to email");
    mg->addWidget(d->attachSnapshots, row++, 0, 1, 4);
    // Two fields share a row, at columns 0/1 and 2/3, so the caller advances row itself after each
    // pair.
    auto addField = [&](const char* caption, QWidget* w, int col) {
      auto* label = new QLabel(t(caption), mail);
      mg->addWidget(label, row, col);
      mg->addWidget(w, row, col + 1);
      return label;
    };
    d->smtpFrom = edit(mail, "smtpFrom");
    d->smtpTo = edit(mail, "smtpTo");
    d->emailLabels << addField("From (email):", d->smtpFrom, 0)
                   << addField("To email:", d->smtpTo, 2);
    ++row;
    d->smtpHost = edit(mail, "smtpHost");
    d->smtpPort = edit(mail, "smtpPort");
    d->emailLabels << addField("SMTP Host:", d->smtpHost, 0) << addField("Port:", d->smtpPort, 2);
    ++row;
    d->smtpAuth = check(mail, "smtpAuth", "Outgoing server requires authentication");
    // Although hidden, the box is still loaded and saved, and it still decides whether the user
    // and password fields are enabled.
    d->smtpAuth->setVisible(false);
    mg->addWidget(d->smtpAuth, row++, 0, 1, 4);
    d->smtpUser = edit(mail, "smtpUser");
    d->smtpPassword = edit(mail, "smtpPassword");
    d->smtpPassword->setEchoMode(QLineEdit::Password);
    d->smtpUserLabel = addField("Username:", d->smtpUser, 0);
    d->smtpPasswordLabel = addField("Password:", d->smtpPassword, 2);
    ++row;
    d->smtpSecurity = combo(mail, "smtpSecurity", {"None", "SSL", "TLS"});
    d->emailLabels << addField("Security:", d->smtpSecurity, 0);
    ++row;
    auto* mailButtons = new QHBoxLayout;
    d->proxySettings = button(mail, "proxySettings", t("Proxy Settings..."));
    d->sendTestEmail = button(mail, "sendTestEmail", t("Send Test Email"));
    mailButtons->addWidget(d->proxySettings);
    mailButtons->addStretch(1);
    mailButtons->addWidget(d->sendTestEmail);
    mg->addLayout(mailButtons, row++, 0, 1, 4);
    l->addWidget(mail);

    auto* sms = new QGroupBox(page);
    auto* sg = new QGridLayout(sms);
    row = 0;
    d->sendSms = check(sms, "sendSms", "Send SMS if motion is detected");
    d->smsHelp = helpButton(sms, "smsHelp");
    sg->addWidget(d->sendSms, row, 0, 1, 2);
    sg->addWidget(d->smsHelp, row++, 2);
    auto addSms = [&](const char* caption, QLineEdit* w) {
      auto* label = new QLabel(t(caption), sms);
      d->smsLabels << label;
      sg->addWidget(label, row, 0);
      sg->addWidget(w, row++, 1);
    };
    d->smsUser = edit(sms, "smsUser");
    d->smsApiKey = edit(sms, "smsApiKey");
    d->smsApiKey->setEchoMode(QLineEdit::Password);
    d->smsPhone = edit(sms, "smsPhone");
    addSms("User name:", d->smsUser);
    addSms("API Key:", d->smsApiKey);
    addSms("Mobile phone number:", d->smsPhone);
    d->sendTestSms = button(sms, "sendTestSms", t("Send Test SMS"));
    sg->addWidget(d->sendTestSms, row++, 1, Qt::AlignRight);
    l->addWidget(sms);
    l->addStretch(1);
    d->tabs->addTab(page, t("Notifications"));

    // The proxy dialog is created once and shown modally by the Proxy Settings button. Its
    // messages go to warn, so they appear through the same Prompt as the editor's own messages.
    d->proxy = new TProxyForm(this);
    d->proxy->setObjectName(QStringLiteral("proxyForm"));
    d->proxy->setMessageSink([this](const QString& text) { warn(text); });

    connect(emailHelp, &QToolButton::clicked, this,
            [this] { openHelp(QStringLiteral("?delivery-of-notifications.html")); });
    connect(d->smsHelp, &QToolButton::clicked, this,
            [this] { openHelp(QStringLiteral("?sms.html")); });
    connect(d->proxySettings, &QPushButton::clicked, this, [this] { d->proxy->exec(); });
    connect(d->sendTestEmail, &QPushButton::clicked, this, [this] { startTestEmailSend(); });
    connect(d->sendTestSms, &QPushButton::clicked, this, [this] { startTestSmsSend(); });
    // Only a tick by the user (not loading a camera) points at the SMS instructions.
    connect(d->sendSms, &QCheckBox::clicked, this, [this](bool checked) {
      if (!checked) return;
      warn(t("Please learn how to start sending SMS."));
      openHelp(QStringLiteral("?sms.html"));
    });
    // toggled also fires for setChecked, so a camera being loaded and a hidden editor give no
    // hint. Only a visible tick, with snapshots off, sends the user to the Recording tab.
    connect(d->attachSnapshots, &QCheckBox::toggled, this, [this](bool checked) {
      if (checked && !d->loading && isVisible() && !d->takeSnapshots->isChecked()) {
        inform(t("Please enable the option \"Take snapshots on motion detection\" at first!"));
        showTab(kRecording);
      }
    });
  }

  // ---- Scheduler ----
  {
    auto* page = new QWidget(d->tabs);
    auto* l = new QVBoxLayout(page);
    d->monitoringSchedule = new ScheduleEditor(QStringLiteral("Apply Monitoring schedule:"),
                                               QStringLiteral("?scheduler.html"), page);
    d->monitoringSchedule->setObjectName(QStringLiteral("monitoringSchedule"));
    d->recordingSchedule = new ScheduleEditor(QStringLiteral("Apply Video Recording schedule:"),
                                              QStringLiteral("?scheduler_2.html"), page);
    d->recordingSchedule->setObjectName(QStringLiteral("recordingSchedule"));
    l->addWidget(d->monitoringSchedule, 1);
    l->addWidget(d->recordingSchedule, 1);
    d->tabs->addTab(page, t("Scheduler"));
    connect(d->monitoringSchedule, &ScheduleEditor::helpRequested, this,
            [this](const QString& p) { openHelp(p); });
    connect(d->recordingSchedule, &ScheduleEditor::helpRequested, this,
            [this](const QString& p) { openHelp(p); });
  }

  // ---- Effects ----
  {
    auto* page = new QWidget(d->tabs);
    auto* l = new QHBoxLayout(page);
    d->effectsView = new PreviewView(page);
    d->effectsView->setObjectName(QStringLiteral("effectsPreview"));
    d->effectsView->setMinimumSize(320, 240);
    l->addWidget(d->effectsView, 1);
    auto* side = new QFormLayout;
    d->brightness = slider(page, "brightness", -128, 128);
    d->contrast = slider(page, "contrast", -128, 128);
    d->saturation = slider(page, "saturation", -64, 64);
    d->hue = slider(page, "hue", -180, 180);
    side->addRow(t("Brightness"), d->brightness);
    side->addRow(t("Contrast"), d->contrast);
    side->addRow(t("Saturation"), d->saturation);
    side->addRow(t("Hue"), d->hue);
    d->rotation = new QComboBox(page);
    d->rotation->setObjectName(QStringLiteral("rotation"));
    // The eight positions are stored as effects_Rotation 0 to 7, with the mirrored turns at 4 to
    // 7.
    for (const QString& item :
         {t("No rotation"), QStringLiteral("90°"), QStringLiteral("180°"), QStringLiteral("270°"),
          t("0°  mirror"), t("90°  mirror"), t("180° mirror"), t("270° mirror")}) {
      d->rotation->addItem(item);
    }
    side->addRow(t("Video Rotation (in degrees)"), d->rotation);
    d->deinterlacing = combo(page, "deinterlacing", {"Disabled", "Half-size", "Full size"});
    side->addRow(t("Deinterlacing"), d->deinterlacing);
    d->pixellization = spin(page, "pixellization", 1, 100);
    // Hidden, but still loaded, saved and passed to the engine like every other effect.
    d->pixellization->setVisible(false);
    d->flipVertical = check(page, "flipVertical", "Flip vertical");
    d->flipHorizontal = check(page, "flipHorizontal", "Flip horizontal");
    d->invertColors = check(page, "invertColors", "Invert colors");
    d->greyscale = check(page, "greyscale", "Greyscale");
    side->addRow(d->flipVertical);
    side->addRow(d->flipHorizontal);
    side->addRow(d->invertColors);
    side->addRow(d->greyscale);
    auto* reset = button(page, "resetEffects", t("Reset"));
    side->addRow(reset);
    l->addLayout(side);
    d->tabs->addTab(page, t("Effects"));

    // These changes reach the running effects preview without a restart; see applyEffects.
    for (QSlider* s : {d->brightness, d->contrast, d->saturation, d->hue}) {
      connect(s, &QSlider::valueChanged, this, [this] { applyEffects(false); });
    }
    for (QCheckBox* c : {d->flipVertical, d->flipHorizontal, d->invertColors, d->greyscale}) {
      connect(c, &QCheckBox::toggled, this, [this] { applyEffects(false); });
    }
    connect(d->deinterlacing, &QComboBox::currentIndexChanged, this,
            [this] { applyEffects(false); });
    connect(d->pixellization, &QSpinBox::valueChanged, this, [this] { applyEffects(false); });
    // The engine turns the picture when its source opens, so a new rotation restarts the preview.
    connect(d->rotation, &QComboBox::currentIndexChanged, this, [this] { applyEffects(true); });
    connect(reset, &QPushButton::clicked, this, [this] { resetEffects(); });
  }

  // ---- bottom row ----
  auto* bottom = new QHBoxLayout;
  // Previews are stopped before the signal, so the camera source is free for whatever the click
  // opens.
  d->videoSource = button(this, "videoSource", videoSourceCaption());
  auto* ok = button(this, "ok", t("OK"));
  auto* cancel = button(this, "cancel", t("Cancel"));
  ok->setDefault(true);
  bottom->addWidget(d->videoSource);
  bottom->addStretch(1);
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  root->addLayout(bottom);
  connect(d->videoSource, &QPushButton::clicked, this, [this] {
    stopPreviews();
    emit videoSourceClicked();
  });
  connect(ok, &QPushButton::clicked, this, &CameraEditor::okClicked);
  connect(cancel, &QPushButton::clicked, this, &CameraEditor::cancelClicked);

  // ---- enabling rules ----
  for (QCheckBox* c : {d->recordVideo, d->takeSnapshots, d->displayTime, d->playAlarm, d->sendEmail,
                       d->smtpAuth, d->sendSms}) {
    connect(c, &QCheckBox::toggled, this, [this] { updateEnabling(); });
  }
  // Unticking stops the detection preview at once. Ticking starts it only when the editor is
  // visible and the Detection tab is open, because any other tab runs its own preview.
  connect(d->enableMasking, &QCheckBox::toggled, this, [this](bool on) {
    updateEnabling();
    if (!on) {
      if (d->ctx.previews) d->ctx.previews->stop(d->detectionMask->view());
    } else if (isVisible() && currentTab() == kDetection) {
      startMaskPreview(d->detectionMask);
    }
  });
  connect(d->enablePrivacy, &QCheckBox::toggled, this, [this](bool on) {
    updateEnabling();
    if (!on) {
      if (d->ctx.previews) d->ctx.previews->stop(d->privacyMask->view());
    } else if (isVisible() && currentTab() == kPrivacy) {
      startMaskPreview(d->privacyMask);
    }
  });
  // The mask editor follows the box live; cameraToControls also sets it directly.
  connect(d->showMaskArea, &QCheckBox::toggled, this,
          [this](bool on) { d->detectionMask->setShowMaskArea(on); });
  // Only while visible; showEvent starts the first preview when the editor appears.
  connect(d->tabs, &QTabWidget::currentChanged, this, [this](int index) {
    if (isVisible()) startPreviewOfTab(index);
  });

  // Starts from a default camera with no output folder until a caller supplies one.
  clearControls(QString());
}

CameraEditor::~CameraEditor() {
  // A send still running reports to nobody; its busy cursor must not outlive the editor.
  while (d->cursorsHeld > 0) {
    QApplication::restoreOverrideCursor();
    --d->cursorsHeld;
  }
  // The preview group comes from the context. These views belong to this editor, so their entries
  // are stopped before the views are destroyed.
  if (d->ctx.previews) {
    d->ctx.previews->stop(d->detectionMask->view());
    d->ctx.previews->stop(d->privacyMask->view());
    d->ctx.previews->stop(d->effectsView);
  }
  if (d->ownSound) d->ownSound->stop();
}

QString CameraEditor::videoSourceCaption() const {
  return t("Video Source") + QStringLiteral("...");
}

// The defaults are loaded first; then masks and schedules are cleared again and tools reset, so a
// new camera starts with empty masks and schedules whatever the defaults hold.
void CameraEditor::clearControls(const QString& defaultOutputFolder) {
  const TCamera fresh(newCameraDefaults(defaultOutputFolder));
  cameraToControls(fresh);
  d->detectionMask->clear();
  d->privacyMask->clear();
  d->detectionMask->selectDefaultTools();
  d->privacyMask->selectDefaultTools();
  d->monitoringSchedule->clear();
  d->recordingSchedule->clear();
  showTab(kDetection);
  updateEnabling();
}

void CameraEditor::cameraToControls(const TCamera& c) {
  // loading quiets the snapshot hint while fields are set. effectsBulk makes each effect control's
  // signal a no-op, so the preview is updated once, at the end.
  d->loading = true;
  d->effectsBulk = true;
  d->sensitivity->setValue(c.detector_Sensitivity);
  d->enableMasking->setChecked(c.detector_MaskDetectionEnabled);
  d->showMaskArea->setChecked(c.detector_ShowMaskArea);
  // Set directly because the checkbox's toggled signal does not fire when the value is unchanged,
  // and then the mask editor would not follow.
  d->detectionMask->setShowMaskArea(c.detector_ShowMaskArea);
  d->detectionMask->clear();
  // The stored text is applied to a mask just cleared, so nothing of the previously shown camera
  // remains.
  d->detectionMask->setMaskText(c.detector_MaskDetectionGrid);
  d->enablePrivacy->setChecked(c.detector_MaskPrivacyEnabled);
  d->privacyMask->clear();
  d->privacyMask->setMaskText(c.detector_MaskPrivacyGrid);

  d->monitoringSchedule->setSchedule(c.scheduler_MonitoringEnabled, c.scheduler_MonitoringTasks);
  d->recordingSchedule->setSchedule(c.scheduler_RecordingEnabled, c.scheduler_RecordingTasks);

  d->recordVideo->setChecked(c.recording_RecordVideo);
  d->continueSeconds->setValue(c.recording_ContinueVideoRecordingAfterLastMotion_sec);
  d->takeSnapshots->setChecked(c.recording_TakeSnapshots);
  d->snapshotQuality->setValue(c.recording_SnapshotQuality);
  d->snapshotInterval->setValue(c.recording_TakeSnapshotsInterval_sec);
  d->snapshotDuration->setValue(c.recording_DurationOfCapture_sec);
  d->recordSound->setChecked(c.recording_RecordSound);
  d->outputFolder->setText(c.recording_OutputFolderForVideosAndSnapshots);
  d->displayTime->setChecked(c.recording_DisplayTime);
  d->fontSize->setValue(c.recording_DisplayTimeSize);
  // A stored index outside the list is clamped: with four locations, 9 selects "Bottom Left" and
  // -1 selects "Top Left".
  setIndex(d->timeLocation, c.recording_DisplayTimeLocation);

  d->playAlarm->setChecked(c.alarm_PlayAudioAlarm);
  setIndex(d->alarmSound, c.alarm_SoundIndex);
  d->alarmDuration->setValue(c.alarm_DurationOfAlarm_sec);
  d->alarmPause->setValue(c.alarm_DelayBetweenSoundAlarms_min);
  d->alarmVolume->setValue(c.alarm_Volume);

  d->sendEmail->setChecked(c.notification_SendToEmail);
  d->attachSnapshots->setChecked(c.notification_AttachSnapshotsToEmail);
  d->smtpFrom->setText(c.notification_SMTPFrom);
  d->smtpTo->setText(c.notification_SMTPRecipient);
  d->smtpHost->setText(c.notification_SMTPHost);
  // The port is shown as text; it is checked only when saving or sending a test.
  d->smtpPort->setText(QString::number(c.notification_SMTPPort));
  d->smtpAuth->setChecked(c.notification_SMTPAuthentication);
  d->smtpUser->setText(c.notification_SMTPUsername);
  d->smtpPassword->setText(c.notification_SMTPPassword);
  setIndex(d->smtpSecurity, c.notification_SMTPSecurity);
  d->proxy->setValues(static_cast<const TCameraSettings&>(c));
  d->sendSms->setChecked(c.notification_SendSMS);
  d->smsUser->setText(c.notification_SMSUsername);
  d->smsApiKey->setText(c.notification_SMSAPIKey);
  d->smsPhone->setText(c.notification_SMSMobilePhoneNumber);

  // The engine takes the negated positions of these three sliders; hue as it is.
  d->brightness->setValue(-c.effects_Brightness);
  d->contrast->setValue(-c.effects_Contrast);
  d->saturation->setValue(-c.effects_Saturation);
  d->hue->setValue(c.effects_Hue);
  // The earlier rotation is kept so that only a changed rotation restarts the preview. For
  // example, a stored rotation of 2 over a shown 0 gives applyEffects(true); an equal one only
  // pushes the new values.
  const int rotationBefore = d->rotation->currentIndex();
  setIndex(d->rotation, c.effects_Rotation);
  setIndex(d->deinterlacing, c.effects_Deinterlacing);
  d->pixellization->setValue(c.effects_Pixellization);
  d->flipVertical->setChecked(c.effects_Other_FlipVertical);
  d->flipHorizontal->setChecked(c.effects_Other_FlipHorizontal);
  d->invertColors->setChecked(c.effects_Other_InvertColors);
  d->greyscale->setChecked(c.effects_Other_Grayscale);
  d->effectsBulk = false;
  applyEffects(rotationBefore != d->rotation->currentIndex());

  // Enabling is set before loading ends; it reads only the checkbox states.
  updateEnabling();
  d->loading = false;
}

bool CameraEditor::controlsToCamera(TCamera& camera) {
  // Everything is checked before the first field is written: a refused value never leaves a
  // half-written camera behind.
  // While e-mail is off the port field is disabled and unused: a bad stored value there must not
  // block saving (the user could not even correct it), so the camera keeps its previous port.
  const std::optional<int> smtpPort = parsePort(d->smtpPort->text());
  // Example: with e-mail off and the port field holding "abc", saving goes on and the port stays
  // as before. With e-mail on and "0", saving is refused on the Notifications tab.
  if (!smtpPort && d->sendEmail->isChecked()) {
    showTab(kNotifications);
    warn(t("Please enter a port number from 1 to 65535."));
    d->smtpPort->setFocus();
    return false;
  }
  TCameraSettings proxyValues = camera.settings();  // a port the proxy dialog does not use stays
  if (!d->proxy->values(proxyValues)) {             // the proxy dialog says what is wrong
    showTab(kNotifications);
    return false;
  }

  // From here on nothing can fail, so the method always returns true after writing every field.
  TCameraSettings& c = camera.settings();
  c.detector_Sensitivity = d->sensitivity->value();
  c.detector_MaskDetectionEnabled = d->enableMasking->isChecked();
  c.detector_ShowMaskArea = d->showMaskArea->isChecked();
  // Both mask texts are built with the sensitivity that was just stored.
  c.detector_MaskDetectionGrid = d->detectionMask->maskText(c.detector_Sensitivity);
  c.detector_MaskPrivacyEnabled = d->enablePrivacy->isChecked();
  c.detector_MaskPrivacyGrid = d->privacyMask->maskText(c.detector_Sensitivity);

  c.scheduler_MonitoringEnabled = d->monitoringSchedule->scheduleEnabled();
  c.scheduler_MonitoringTasks = d->monitoringSchedule->tasks();
  c.scheduler_RecordingEnabled = d->recordingSchedule->scheduleEnabled();
  c.scheduler_RecordingTasks = d->recordingSchedule->tasks();

  c.recording_RecordVideo = d->recordVideo->isChecked();
  c.recording_ContinueVideoRecordingAfterLastMotion_sec = d->continueSeconds->value();
  c.recording_TakeSnapshots = d->takeSnapshots->isChecked();
  c.recording_SnapshotQuality = d->snapshotQuality->value();
  c.recording_TakeSnapshotsInterval_sec = d->snapshotInterval->value();
  c.recording_DurationOfCapture_sec = d->snapshotDuration->value();
  c.recording_RecordSound = d->recordSound->isChecked();
  c.recording_OutputFolderForVideosAndSnapshots = d->outputFolder->text();
  c.recording_DisplayTime = d->displayTime->isChecked();
  c.recording_DisplayTimeSize = d->fontSize->value();
  c.recording_DisplayTimeLocation = d->timeLocation->currentIndex();

  c.alarm_PlayAudioAlarm = d->playAlarm->isChecked();
  c.alarm_SoundIndex = d->alarmSound->currentIndex();
  c.alarm_DurationOfAlarm_sec = d->alarmDuration->value();
  c.alarm_DelayBetweenSoundAlarms_min = d->alarmPause->value();
  c.alarm_Volume = d->alarmVolume->value();

  c.notification_SendToEmail = d->sendEmail->isChecked();
  c.notification_AttachSnapshotsToEmail = d->attachSnapshots->isChecked();
  c.notification_SMTPFrom = d->smtpFrom->text();
  c.notification_SMTPRecipient = d->smtpTo->text();
  c.notification_SMTPHost = d->smtpHost->text();
  // With no valid port (possible only with e-mail off), the camera keeps the port it had.
  if (smtpPort) c.notification_SMTPPort = *smtpPort;
  c.notification_SMTPAuthentication = d->smtpAuth->isChecked();
  c.notification_SMTPUsername = d->smtpUser->text();
  c.notification_SMTPPassword = d->smtpPassword->text();
  c.notification_SMTPSecurity = d->smtpSecurity->currentIndex();
  // Only the proxy fields are taken from the copy checked above, so nothing else the proxy dialog
  // reads is written back twice.
  c.notification_PROXYType = proxyValues.notification_PROXYType;
  c.notification_PROXYHost = proxyValues.notification_PROXYHost;
  c.notification_PROXYPort = proxyValues.notification_PROXYPort;
  c.notification_PROXYAuthentication = proxyValues.notification_PROXYAuthentication;
  c.notification_PROXYUsername = proxyValues.notification_PROXYUsername;
  c.notification_PROXYPassword = proxyValues.notification_PROXYPassword;
  c.notification_SendSMS = d->sendSms->isChecked();
  c.notification_SMSUsername = d->smsUser->text();
  c.notification_SMSAPIKey = d->smsApiKey->text();
  c.notification_SMSMobilePhoneNumber = d->smsPhone->text();

  // Negated back, the inverse of cameraToControls: a slider at -40 stores 40.
  c.effects_Brightness = -d->brightness->value();
  c.effects_Contrast = -d->contrast->value();
  c.effects_Saturation = -d->saturation->value();
  c.effects_Hue = d->hue->value();
  c.effects_Rotation = d->rotation->currentIndex();
  c.effects_Deinterlacing = d->deinterlacing->currentIndex();
  c.effects_Pixellization = d->pixellization->value();
  c.effects_Other_FlipVertical = d->flipVertical->isChecked();
  c.effects_Other_FlipHorizontal = d->flipHorizontal->isChecked();
  c.effects_Other_InvertColors = d->invertColors->isChecked();
  c.effects_Other_Grayscale = d->greyscale->isChecked();
  return true;
}

// An index outside the tabs is ignored and leaves the current tab open.
void CameraEditor::showTab(int index) {
  if (index < 0 || index >= d->tabs->count()) return;
  d->tabs->setCurrentIndex(index);
}

int CameraEditor::currentTab() const { return d->tabs->currentIndex(); }

void CameraEditor::stopPreviews() {
  if (!d->ctx.previews) return;
  d->ctx.previews->stop(d->detectionMask->view());
  d->ctx.previews->stop(d->privacyMask->view());
  d->ctx.previews->stop(d->effectsView);
}

// Restarts the detection preview only when it is the one being shown: Detection tab open and
// masking on.
void CameraEditor::refreshDetectionPreview() {
  if (currentTab() == kDetection && d->enableMasking->isChecked())
    startMaskPreview(d->detectionMask);
}

void CameraEditor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, for example restoring a minimized window;
  // only an explicit show starts a preview.
  if (!event->spontaneous()) startPreviewOfTab(currentTab());
}

void CameraEditor::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) stopPreviews();
}

// Every tab switch stops what is no longer shown (the wizard's test views included: one camera
// source is opened once at a time) and starts the preview of the tab shown, if it has one.
void CameraEditor::startPreviewOfTab(int index) {
  if (!d->ctx.previews) return;
  // stopAll clears the whole group, the wizard's test views included, before one preview starts.
  d->ctx.previews->stopAll();
  switch (index) {
    case kDetection:
      if (d->enableMasking->isChecked()) startMaskPreview(d->detectionMask);
      break;
    case kPrivacy:
      if (d->enablePrivacy->isChecked()) startMaskPreview(d->privacyMask);
      break;
    case kEffects:
      startEffectsPreview();
      break;
    default:
      break;
  }
}

// Mask previews apply only the rotation, so the mask is drawn over the picture as the engine turns
// it. Without a currentSource callback nothing starts.
void CameraEditor::startMaskPreview(MaskEditor* editor) {
  if (!d->ctx.previews || !d->ctx.currentSource) return;
  VideoProcessingSettings processing;
  processing.rotation = d->rotation->currentIndex();
  d->ctx.previews->start(editor->view(), d->ctx.currentSource(), processing);
}

void CameraEditor::startEffectsPreview() {
  if (!d->ctx.previews || !d->ctx.currentSource) return;
  d->ctx.previews->start(d->effectsView, d->ctx.currentSource(), effectsFromControls());
}

// Brightness, contrast and saturation are negated here, exactly as controlsToCamera stores them,
// so the preview shows what will be saved.
VideoProcessingSettings CameraEditor::effectsFromControls() const {
  VideoProcessingSettings s;
  s.brightness = -d->brightness->value();
  s.contrast = -d->contrast->value();
  s.saturation = -d->saturation->value();
  s.hue = d->hue->value();
  s.rotation = d->rotation->currentIndex();
  s.deinterlacing = d->deinterlacing->currentIndex();
  s.pixellization = d->pixellization->value();
  s.flipHorizontal = d->flipHorizontal->isChecked();
  s.flipVertical = d->flipVertical->isChecked();
  s.invertColors = d->invertColors->isChecked();
  s.grayScale = d->greyscale->isChecked();
  return s;
}

// Does nothing during bulk changes or while the effects preview is not running, which is the case
// on every other tab. A restart reopens the source; otherwise the new values go to the running
// engine.
void CameraEditor::applyEffects(bool restart) {
  if (d->effectsBulk || !d->ctx.previews) return;
  if (!d->ctx.previews->isRunning(d->effectsView)) return;
  if (restart) {
    d->ctx.previews->stop(d->effectsView);
    startEffectsPreview();
    return;
  }
  if (CameraEngine* engine = d->ctx.previews->engineOf(d->effectsView)) {
    engine->setVideoProcessing(effectsFromControls());
  }
}

// All controls change under effectsBulk, followed by one update. Pixellization returns to 1, its
// minimum. Example: rotation 2 reset to 0 restarts the preview; rotation already 0 just pushes the
// neutral values.
void CameraEditor::resetEffects() {
  const int rotationBefore = d->rotation->currentIndex();
  d->effectsBulk = true;
  d->rotation->setCurrentIndex(0);
  d->deinterlacing->setCurrentIndex(0);
  for (QSlider* s : {d->brightness, d->contrast, d->saturation, d->hue}) s->setValue(0);
  for (QCheckBox* c : {d->flipVertical, d->flipHorizontal, d->invertColors, d->greyscale})
    c->setChecked(false);
  d->pixellization->setValue(1);
  d->effectsBulk = false;
  applyEffects(rotationBefore != 0);
}

// Each control's enabled state is derived only from its checkbox and the busy flags, so this can
// be called after any change, in any order.
void CameraEditor::updateEnabling() {
  const bool video = d->recordVideo->isChecked();
  d->continueSeconds->setEnabled(video);
  d->continueLabel->setEnabled(video);

  const bool snapshots = d->takeSnapshots->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{
           d->snapshotQuality, d->qualityLabel, d->snapshotInterval, d->intervalLabel,
           d->snapshotDuration, d->durationLabel, d->secondsLabel}) {
    w->setEnabled(snapshots);
  }

  const bool time = d->displayTime->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{d->fontSize, d->fontSizeLabel, d->timeLocation,
                                                    d->timeLocationLabel}) {
    w->setEnabled(time);
  }

  const bool alarm = d->playAlarm->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{d->alarmSound, d->alarmDuration, d->alarmPause,
                                                    d->alarmVolume, d->alarmTest}) {
    w->setEnabled(alarm);
  }
  for (QLabel* l : d->alarmLabels) l->setEnabled(alarm);

  const bool email = d->sendEmail->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{d->attachSnapshots, d->smtpFrom, d->smtpTo,
                                                    d->smtpHost, d->smtpPort, d->smtpAuth,
                                                    d->smtpSecurity, d->proxySettings}) {
    w->setEnabled(email);
  }
  for (QLabel* l : d->emailLabels) l->setEnabled(email);
  // Example: e-mail on with authentication off leaves the user and password greyed out; e-mail off
  // greys them whatever the box says.
  const bool login = email && d->smtpAuth->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{d->smtpUser, d->smtpPassword, d->smtpUserLabel,
                                                    d->smtpPasswordLabel}) {
    w->setEnabled(login);
  }
  // Testing also needs a BackgroundSends from the context and no send of the same kind already
  // running.
  d->sendTestEmail->setEnabled(email && d->ctx.sends && !d->emailBusy);

  const bool sms = d->sendSms->isChecked();
  for (QWidget* w :
       std::initializer_list<QWidget*>{d->smsUser, d->smsApiKey, d->smsPhone, d->smsHelp}) {
    w->setEnabled(sms);
  }
  for (QLabel* l : d->smsLabels) l->setEnabled(sms);
  d->sendTestSms->setEnabled(sms && d->ctx.sends && !d->smsBusy);

  // The preview view is disabled together with the mask tools, so no drawing is possible while
  // masking is off.
  const bool masking = d->enableMasking->isChecked();
  d->detectionMask->setControlsEnabled(masking);
  d->detectionMask->view()->setEnabled(masking);
  d->showMaskArea->setEnabled(masking);
  const bool privacy = d->enablePrivacy->isChecked();
  d->privacyMask->setControlsEnabled(privacy);
  d->privacyMask->view()->setEnabled(privacy);
}

// The page argument is a query such as "?sms.html", appended to the help address.
void CameraEditor::openHelp(const QString& page) { d->ctx.openUrl(d->ctx.helpAddress + page); }

// Uses the context's output when one is given, otherwise the editor's own, created once; if
// neither exists, nothing plays. Example: a program folder "P" with the third sound chosen plays
// "P/2.wav". Stopping first restarts a test already playing.
void CameraEditor::playAlarmTest() {
  AlarmSoundOutput* out = d->ctx.soundTest;
  if (!out) {
    if (!d->ownSound) d->ownSound = makeAlarmSoundOutput();
    out = d->ownSound.get();
  }
  if (!out) return;
  const QString file = d->ctx.programFolder + QLatin1Char('/') +
                       QString::number(d->alarmSound->currentIndex()) + QStringLiteral(".wav");
  out->stop();
  out->setVolume(alarmPlayerVolume(d->alarmVolume->value()));
  out->open(file);
}

// Counted so that each hold is released exactly once, by the done handler or by the destructor.
void CameraEditor::holdBusyCursor() {
  QApplication::setOverrideCursor(Qt::BusyCursor);
  ++d->cursorsHeld;
}

void CameraEditor::releaseBusyCursor() {
  if (d->cursorsHeld <= 0) return;
  QApplication::restoreOverrideCursor();
  --d->cursorsHeld;
}

// The port is checked first, then the proxy values, which report their own problem through the
// message sink. Then the fields are copied, the busy state is set and the send starts.
void CameraEditor::startTestEmailSend() {
  if (!d->ctx.sends || d->emailBusy) return;
  const std::optional<int> port = parsePort(d->smtpPort->text());
  if (!port) {
    warn(t("Please enter a port number from 1 to 65535."));
    d->smtpPort->setFocus();
    return;
  }
  EmailSettings s;
  if (!d->proxy->values(s)) return;
  s.notification_SMTPFrom = d->smtpFrom->text();
  s.notification_SMTPRecipient = d->smtpTo->text();
  s.notification_SMTPHost = d->smtpHost->text();
  s.notification_SMTPPort = *port;
  s.notification_SMTPAuthentication = d->smtpAuth->isChecked();
  s.notification_SMTPUsername = d->smtpUser->text();
  s.notification_SMTPPassword = d->smtpPassword->text();
  s.notification_SMTPSecurity = d->smtpSecurity->currentIndex();

  d->emailBusy = true;
  updateEnabling();
  holdBusyCursor();
  // The callback may arrive after the editor is deleted; the QPointer turns it into a no-op then.
  QPointer<CameraEditor> self(this);
  const bool started = startTestEmail(
      *d->ctx.sends, s, d->ctx.appTitle,
      [self](const TestEmailResult& r) {
        if (self) self->testEmailDone(r);
      },
      gmailHintShownThisRun(), d->ctx.emailTimeouts);
  // A send that could not start is reported through the same done path, so the busy flag and the
  // cursor are released.
  if (!started) {
    TestEmailResult r;
    r.message = trFill(QStringLiteral("%s failed to send email to %s"),
                       {d->ctx.appTitle, s.notification_SMTPRecipient});
    testEmailDone(r);
  }
}

void CameraEditor::testEmailDone(const TestEmailResult& r) {
  d->emailBusy = false;
  releaseBusyCursor();
  updateEnabling();
  if (r.ok) {
    inform(r.message);
  } else {
    error(r.message);
  }
  // The hint is shown after the result, and its page is opened only when an address came with it.
  if (r.showGmailHint) {
    warn(r.gmailHint);
    if (!r.gmailHintUrl.isEmpty()) d->ctx.openUrl(r.gmailHintUrl);
  }
}

// Unlike the e-mail test, no field is checked here; the values go to the send as typed.
void CameraEditor::startTestSmsSend() {
  if (!d->ctx.sends || d->smsBusy) return;
  d->smsBusy = true;
  updateEnabling();
  holdBusyCursor();
  QPointer<CameraEditor> self(this);
  const bool started = startTestSms(
      *d->ctx.sends, d->smsUser->text(), d->smsApiKey->text(), d->smsPhone->text(), d->ctx.appTitle,
      [self](const TestSmsResult& r) {
        if (self) self->testSmsDone(r.ok, r.message);
      },
      d->ctx.smsGateway);
  // An empty message releases the busy state without showing anything.
  if (!started) testSmsDone(false, QString());
}

void CameraEditor::testSmsDone(bool ok, const QString& message) {
  d->smsBusy = false;
  releaseBusyCursor();
  updateEnabling();
  if (message.isEmpty()) return;
  if (ok) {
    inform(message);
  } else {
    error(message);
  }
}

// These three methods use the context's Prompt when one is given, otherwise a standard message box
// titled with the program title.
void CameraEditor::inform(const QString& text) {
  if (d->ctx.prompt) {
    d->ctx.prompt->inform(text);
  } else {
    QMessageBox::information(this, d->ctx.appTitle, text);
  }
}

void CameraEditor::warn(const QString& text) {
  if (d->ctx.prompt) {
    d->ctx.prompt->warn(text);
  } else {
    QMessageBox::warning(this, d->ctx.appTitle, text);
  }
}

void CameraEditor::error(const QString& text) {
  if (d->ctx.prompt) {
    d->ctx.prompt->showError(text);
  } else {
    QMessageBox::critical(this, d->ctx.appTitle, text);
  }
}

}  // namespace qv
