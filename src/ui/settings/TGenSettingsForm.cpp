/*
 * Modal General settings dialog that edits the program's settings across five tabs and applies
 * them only on OK. The constructor adds the tabs as General, Video Recording, SMS Commands, Web
 * Access, Users; tab switches by Page rely on that order. showModal runs prepare, which loads the
 * widgets and notes whether the web server runs, then exec. Ticking LAN starts the server at once,
 * so reject restores it as found. okClicked validates every number, writes the record, sets the
 * server and calls the context's save, autostart, deletion and overlay actions.
 */
#include "ui/settings/TGenSettingsForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include "alerts/SmsCommandWords.h"
#include "camera/runtime/RuntimeText.h"
#include "core/startup/Prompt.h"
#include "core/startup/Translation.h"
#include "ui/settings/GenSettingsValues.h"

namespace qv {

namespace {

// Row order is the same in the task captions, in loadFromSettings' words array and in okClicked's
// item(0..3) reads.
constexpr int kCommandRows = 4;
constexpr int kTaskColumn = 0;
constexpr int kCommandColumn = 1;

// Translates an English UTF-8 key through the program's translation table.
QString t(const char* english) { return tr(QString::fromUtf8(english)); }

// External opening is off so clicks arrive as linkActivated, where openLink or the Users tab
// switch decides what happens.
QLabel* linkLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  label->setOpenExternalLinks(false);
  return label;
}

// Both parts are escaped, so a text such as "a<b" shows literally instead of breaking the markup.
QString linkHtml(const QString& url, const QString& text) {
  return QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped());
}

QToolButton* helpButton(QWidget* parent, const char* name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(QStringLiteral("?"));
  return b;
}

// Spin boxes get their ranges here; okClicked still reparses their text against the same limits.
QSpinBox* spin(QWidget* parent, const char* name, int min, int max) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(min, max);
  return s;
}

}  // namespace

TGenSettingsForm::TGenSettingsForm(GenSettingsContext context, QWidget* parent)
    : QDialog(parent), m_ctx(std::move(context)) {
  // The object names give each widget a stable name that can be found with findChild.
  setObjectName(QStringLiteral("TGenSettingsForm"));
  setWindowTitle(t("General Settings"));
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  m_pages = new QTabWidget(this);
  m_pages->setObjectName(QStringLiteral("pcSettings"));
  layout->addWidget(m_pages);
  // Build order fixes the tab indices that Page values select.
  buildGeneralPage();
  buildVideoPage();
  buildSmsPage();
  buildWebPage();
  buildUsersPage();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  m_ok = new QPushButton(t("OK"), this);
  m_ok->setObjectName(QStringLiteral("btnOk"));
  m_ok->setDefault(true);
  m_cancel = new QPushButton(t("Cancel"), this);
  m_cancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  layout->addLayout(buttons);
  connect(m_ok, &QPushButton::clicked, this, &TGenSettingsForm::okClicked);
  connect(m_cancel, &QPushButton::clicked, this, &TGenSettingsForm::reject);
  // Skipped while hidden, which covers the signals from addTab and from prepare's setCurrentIndex;
  // showEvent refreshes that case instead.
  connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == int(Page::WebAccess) && isVisible()) refreshWebPage();
  });
  if (m_ctx.routing)
    m_ctx.routing->setChangedHandler([guard = QPointer<TGenSettingsForm>(this)] {
      if (guard) guard->UpdateConnectionStatusLabel();
    });
}

TGenSettingsForm::~TGenSettingsForm() {
  // Clearing the handler first keeps the routing from calling back into a destroyed form.
  if (m_ctx.routing) m_ctx.routing->setChangedHandler({});
  // A running account check is not waited for: it ends by its own time-outs, frees itself, and
  // its answer goes nowhere.
  if (m_testRunning) QApplication::restoreOverrideCursor();
}

QString TGenSettingsForm::titled(const char* english) const {
  return fillPercentS(t(english), {m_ctx.applicationTitle});
}

// ---------------------------------------------------------------- pages

void TGenSettingsForm::buildGeneralPage() {
  // The language combo stays empty here; showEvent fills it from the context's names each time the
  // dialog opens.
  auto* page = new QWidget(m_pages);
  page->setObjectName(QStringLiteral("tsGeneral"));
  auto* layout = new QVBoxLayout(page);

  auto* autostart = new QGroupBox(t("Autostart"), page);
  auto* a = new QVBoxLayout(autostart);
  m_autostart = new QCheckBox(titled("Run %s when I log in"), autostart);
  m_autostart->setObjectName(QStringLiteral("cbAutostart"));
  m_hideToTray = new QCheckBox(t("... and minimize to tray"), autostart);
  m_hideToTray->setObjectName(QStringLiteral("cbHideToTray"));
  m_maximize = new QCheckBox(
      t("When the program is minimized and the motion is detected, then maximize the program"),
      autostart);
  m_maximize->setObjectName(QStringLiteral("cbMaximizeOnDetection"));
  a->addWidget(m_autostart);
  a->addWidget(m_hideToTray);
  a->addWidget(m_maximize);
  layout->addWidget(autostart);

  auto* other = new QGroupBox(t("Other"), page);
  auto* o = new QGridLayout(other);
  m_cameraTitle = new QCheckBox(t("Display title of camera"), other);
  m_cameraTitle->setObjectName(QStringLiteral("cbCameraTitle"));
  o->addWidget(m_cameraTitle, 0, 0, 1, 3);
  auto* delayLabel = new QLabel(
      t("Minimum interval between video recordings, sending emails, triggered by motion detection"),
      other);
  delayLabel->setWordWrap(true);
  o->addWidget(delayLabel, 1, 0);
  m_minimumDelay = spin(other, "seMinimumDelay", kMinMinimumDelay_min, kMaxMinimumDelay_min);
  o->addWidget(m_minimumDelay, 1, 1);
  o->addWidget(new QLabel(t("minutes"), other), 1, 2);
  o->addWidget(new QLabel(t("Language:"), other), 2, 0);
  m_language = new QComboBox(other);
  m_language->setObjectName(QStringLiteral("cbLanguage"));
  o->addWidget(m_language, 2, 1, 1, 2);
  layout->addWidget(other);
  layout->addStretch();

  // Toggling autostart re-runs updateEnabling, so "... and minimize to tray" can be ticked only
  // while autostart is.
  connect(m_autostart, &QCheckBox::toggled, this, [this] { updateEnabling(); });
  m_pages->addTab(page, t("General"));
}

void TGenSettingsForm::buildVideoPage() {
  // The codec button does nothing when the context has no configureCodec callback.
  auto* page = new QWidget(m_pages);
  page->setObjectName(QStringLiteral("tsVideoRecording"));
  auto* layout = new QVBoxLayout(page);

  auto* quality = new QGroupBox(t("Video Quality"), page);
  auto* q = new QHBoxLayout(quality);
  q->addWidget(new QLabel(t("Click this button to configure xVid encoder:"), quality));
  m_configureCodec = new QPushButton(t("Configure Codec..."), quality);
  m_configureCodec->setObjectName(QStringLiteral("btnConfigureCodec"));
  q->addWidget(m_configureCodec);
  layout->addWidget(quality);

  auto* clean = new QGroupBox(t("Autoclean"), page);
  auto* c = new QHBoxLayout(clean);
  m_autoDelete = new QCheckBox(t("Auto delete videos/snapshots  older than"), clean);
  m_autoDelete->setObjectName(QStringLiteral("cbAutoDelete"));
  m_autoDeleteDays =
      spin(clean, "seAutoDeleteDays", kMinAutoDeleteOlderThen_Days, kMaxAutoDeleteOlderThen_Days);
  c->addWidget(m_autoDelete);
  c->addWidget(m_autoDeleteDays);
  c->addWidget(new QLabel(t("days"), clean));
  c->addStretch();
  layout->addWidget(clean);

  auto* split = new QGroupBox(t("Video splitting"), page);
  auto* s = new QHBoxLayout(split);
  s->addWidget(new QLabel(t("Create new file when video exceeds"), split));
  m_videoSplit = spin(split, "seVideoSplit", kMinVideoSplit_min, kMaxVideoSplit_min);
  s->addWidget(m_videoSplit);
  s->addWidget(new QLabel(t("minutes"), split));
  s->addStretch();
  layout->addWidget(split);
  layout->addStretch();

  connect(m_configureCodec, &QPushButton::clicked, this, [this] {
    if (m_ctx.configureCodec) m_ctx.configureCodec(this);
  });
  m_pages->addTab(page, t("Video Recording"));
}

void TGenSettingsForm::buildSmsPage() {
  // The task column is fixed text; only the command column can be edited.
  auto* page = new QWidget(m_pages);
  page->setObjectName(QStringLiteral("tsSmsCommands"));
  auto* layout = new QVBoxLayout(page);

  m_smsControl = new QCheckBox(titled("Control %s by sending SMS commands"), page);
  m_smsControl->setObjectName(QStringLiteral("cbSmsControl"));
  layout->addWidget(m_smsControl);

  auto* account = new QGridLayout;
  m_smsUserLabel = new QLabel(t("User name:"), page);
  m_smsUser = new QLineEdit(page);
  m_smsUser->setObjectName(QStringLiteral("edSmsUser"));
  m_smsKeyLabel = new QLabel(t("API Key:"), page);
  m_smsKey = new QLineEdit(page);
  m_smsKey->setObjectName(QStringLiteral("edSmsApiKey"));
  m_smsKey->setEchoMode(QLineEdit::Password);  // a secret: never shown over someone's shoulder
  m_testConnection = new QPushButton(t("Test Connection"), page);
  m_testConnection->setObjectName(QStringLiteral("btnTestConnection"));
  account->addWidget(m_smsUserLabel, 0, 0);
  account->addWidget(m_smsUser, 0, 1);
  account->addWidget(m_smsKeyLabel, 1, 0);
  account->addWidget(m_smsKey, 1, 1);
  account->addWidget(m_testConnection, 1, 2);
  layout->addLayout(account);

  m_commandsLabel = new QLabel(t("SMS Commands:"), page);
  layout->addWidget(m_commandsLabel);
  m_commands = new QTableWidget(kCommandRows, 2, page);
  m_commands->setObjectName(QStringLiteral("sgCommands"));
  m_commands->setHorizontalHeaderLabels({t("Task"), t("Command")});
  m_commands->verticalHeader()->hide();
  m_commands->horizontalHeader()->setSectionResizeMode(kTaskColumn, QHeaderView::Stretch);
  const char* tasks[kCommandRows] = {"Disable monitoring on camera(s)",
                                     "Enable monitoring on camera(s)", "Check status of camera(s)",
                                     "Take snapshots with camera(s), and send to my email"};
  // The flag makes commandChanged ignore the cellChanged signals that setItem raises during this
  // fill.
  m_fillingCommands = true;
  for (int row = 0; row < kCommandRows; ++row) {
    auto* task = new QTableWidgetItem(t(tasks[row]));
    // Enabled but neither editable nor selectable, so the caption cannot be changed.
    task->setFlags(Qt::ItemIsEnabled);
    m_commands->setItem(row, kTaskColumn, task);
    m_commands->setItem(row, kCommandColumn, new QTableWidgetItem(QString()));
  }
  m_fillingCommands = false;
  layout->addWidget(m_commands);
  m_formatNote = new QLabel(
      t("Format of SMS (without quotes): \"COMMAND CAMERA_NAME1, CAMERA_NAME2, etc.\"  to apply to "
        "specific cameras. Or simply \"COMMAND\" - to all cameras. Example: \"OFF my IP camera\""),
      page);
  m_formatNote->setWordWrap(true);
  layout->addWidget(m_formatNote);

  // toggled also fires for programmatic changes and keeps the enabling right. clicked fires only
  // on a user click, so the help page opens only when the user ticks the box.
  connect(m_smsControl, &QCheckBox::toggled, this, [this] { updateEnabling(); });
  connect(m_smsControl, &QCheckBox::clicked, this, &TGenSettingsForm::smsControlClicked);
  connect(m_testConnection, &QPushButton::clicked, this, &TGenSettingsForm::testConnection);
  connect(m_commands, &QTableWidget::cellChanged, this, &TGenSettingsForm::commandChanged);
  m_pages->addTab(page, t("SMS Commands"));
}

void TGenSettingsForm::buildWebPage() {
  // Rows 0-6 hold the controls and row 7 takes the spare height.
  auto* page = new QWidget(m_pages);
  page->setObjectName(QStringLiteral("tsWebAccess"));
  auto* layout = new QGridLayout(page);

  m_lan = new QCheckBox(titled("Allow access to %s from the local network"), page);
  m_lan->setObjectName(QStringLiteral("cbAllowLan"));
  auto* help = helpButton(page, "btnWebAccessHelp");
  layout->addWidget(m_lan, 0, 0, 1, 2);
  layout->addWidget(help, 0, 2);
  m_localCaption = new QLabel(t("Local Network:"), page);
  m_localLink = linkLabel(page, "lblLocalLink");
  layout->addWidget(m_localCaption, 1, 0);
  layout->addWidget(m_localLink, 1, 1, 1, 2);

  m_internet = new QCheckBox(titled("Allow access to %s from the Internet"), page);
  m_internet->setObjectName(QStringLiteral("cbAllowInternet"));
  layout->addWidget(m_internet, 2, 0, 1, 3);
  m_internetCaption = new QLabel(t("Internet:"), page);
  m_internetLink = linkLabel(page, "lblInternetLink");
  layout->addWidget(m_internetCaption, 3, 0);
  layout->addWidget(m_internetLink, 3, 1, 1, 2);
  m_wizard = new QPushButton(t("Run Web Routing Wizard"), page);
  m_wizard->setObjectName(QStringLiteral("btnRunWizard"));
  m_status = new QLabel(page);
  m_status->setObjectName(QStringLiteral("lblRoutingStatus"));
  layout->addWidget(m_wizard, 4, 0);
  layout->addWidget(m_status, 4, 1, 1, 2);

  layout->addWidget(new QLabel(t("Access port:"), page), 5, 0);
  m_port = new QLineEdit(page);
  m_port->setObjectName(QStringLiteral("edAccessPort"));
  // Read-only: the port changes only through "Change...", which asks the routing.
  m_port->setReadOnly(true);
  m_changePort = new QPushButton(t("Change..."), page);
  m_changePort->setObjectName(QStringLiteral("btnChangePort"));
  layout->addWidget(m_port, 5, 1);
  layout->addWidget(m_changePort, 5, 2);

  m_usersWarning = linkLabel(page, "lblUsersWarning");
  m_usersWarning->setWordWrap(true);
  m_usersWarning->setText(linkHtml(
      QStringLiteral("#users"),
      t("WARNING! When you try to access from the browser, you need to log in. The user name and "
        "password are set on the tab \"Users\" >>")));
  layout->addWidget(m_usersWarning, 6, 0, 1, 3);
  layout->setRowStretch(7, 1);

  connect(help, &QToolButton::clicked, this,
          [this] { openHelp(QStringLiteral("?webaccess.html")); });
  // LAN and Internet react to toggled for enabling and the server, but the wizard runs only on a
  // real click of Internet.
  connect(m_lan, &QCheckBox::toggled, this, &TGenSettingsForm::lanToggled);
  connect(m_internet, &QCheckBox::toggled, this, &TGenSettingsForm::internetToggled);
  connect(m_internet, &QCheckBox::clicked, this, &TGenSettingsForm::internetClicked);
  connect(m_wizard, &QPushButton::clicked, this, [this] {
    if (!m_ctx.routing) return;
    m_ctx.routing->runWizard(this);
    UpdateConnectionStatusLabel();
  });
  connect(m_changePort, &QPushButton::clicked, this, &TGenSettingsForm::changePortClicked);
  connect(m_localLink, &QLabel::linkActivated, this, &TGenSettingsForm::openLink);
  connect(m_internetLink, &QLabel::linkActivated, this, &TGenSettingsForm::openLink);
  // The href of the warning is ignored; any activation switches to the Users tab.
  connect(m_usersWarning, &QLabel::linkActivated, this,
          [this] { m_pages->setCurrentIndex(int(Page::Users)); });
  m_pages->addTab(page, t("Web Access"));
}

void TGenSettingsForm::buildUsersPage() {
  // The list shows the names from m_tmpUsers row for row; the two edit fields change the selected
  // row.
  auto* page = new QWidget(m_pages);
  page->setObjectName(QStringLiteral("tsUsers"));
  auto* layout = new QVBoxLayout(page);

  auto* admin = new QGroupBox(t("Admin User"), page);
  auto* a = new QFormLayout(admin);
  m_adminName = new QLineEdit(admin);
  m_adminName->setObjectName(QStringLiteral("Edit12"));
  m_adminPassword = new QLineEdit(admin);
  m_adminPassword->setObjectName(QStringLiteral("Edit13"));
  m_adminPassword->setEchoMode(QLineEdit::Password);
  a->addRow(t("User name:"), m_adminName);
  a->addRow(t("Password:"), m_adminPassword);
  layout->addWidget(admin);

  auto* standard = new QGroupBox(t("Standard Users"), page);
  auto* s = new QGridLayout(standard);
  m_users = new QListWidget(standard);
  m_users->setObjectName(QStringLiteral("lbUsers"));
  s->addWidget(m_users, 0, 0, 4, 1);
  m_addUser = new QPushButton(t("Add User"), standard);
  m_addUser->setObjectName(QStringLiteral("btnAddUser"));
  m_removeUser = new QPushButton(t("Remove User"), standard);
  m_removeUser->setObjectName(QStringLiteral("btnRemoveUser"));
  auto* help = helpButton(standard, "btnUsersHelp");
  s->addWidget(m_addUser, 0, 1);
  s->addWidget(m_removeUser, 0, 2);
  s->addWidget(help, 0, 3);
  m_selNameLabel = new QLabel(t("Selected user name:"), standard);
  m_selName = new QLineEdit(standard);
  m_selName->setObjectName(QStringLiteral("edSelectedName"));
  m_selPasswordLabel = new QLabel(t("Selected password:"), standard);
  m_selPassword = new QLineEdit(standard);
  m_selPassword->setObjectName(QStringLiteral("edSelectedPassword"));
  m_selPassword->setEchoMode(QLineEdit::Password);
  s->addWidget(m_selNameLabel, 1, 1);
  s->addWidget(m_selName, 1, 2, 1, 2);
  s->addWidget(m_selPasswordLabel, 2, 1);
  s->addWidget(m_selPassword, 2, 2, 1, 2);
  layout->addWidget(standard);

  auto* note = new QLabel(
      t("Unlike the Administrator, the Standard users can only observe. Settings are not available "
        "for them. To switch program to Standard Account, go to File -> Switch User."),
      page);
  note->setWordWrap(true);
  layout->addWidget(note);
  layout->addStretch();

  connect(help, &QToolButton::clicked, this, [this] { openHelp(QStringLiteral("?users2.html")); });
  // A row change copies the chosen user into the edit fields.
  connect(m_users, &QListWidget::currentRowChanged, this, [this] { ListBoxToEdits(); });
  connect(m_addUser, &QPushButton::clicked, this, &TGenSettingsForm::addUser);
  connect(m_removeUser, &QPushButton::clicked, this, &TGenSettingsForm::removeUser);
  // Typing in either field writes the selected user back at once; m_updatingEdits keeps
  // programmatic fills from doing so.
  connect(m_selName, &QLineEdit::textChanged, this, &TGenSettingsForm::selectedUserEdited);
  connect(m_selPassword, &QLineEdit::textChanged, this, &TGenSettingsForm::selectedUserEdited);
  m_pages->addTab(page, t("Users"));
}

// ---------------------------------------------------------------- opening

bool TGenSettingsForm::showModal(Page page) {
  // m_tag is 1 only after okClicked; showEvent resets it to 0 and reject sets 0, so any other
  // close reports false.
  prepare(page);
  exec();
  return m_tag == 1;
}

void TGenSettingsForm::prepare(Page page) {
  // Settings are loaded before the server state is recorded, and signal blockers keep the load
  // from starting the server.
  loadFromSettings();
  // Kept so reject can put the server back to the state it had when the dialog opened.
  m_serverWasRunning = m_ctx.web && m_ctx.web->isRunning();
  // Set before the dialog is visible, so the currentChanged handler skips the web refresh and
  // showEvent does it.
  m_pages->setCurrentIndex(int(page));
}

void TGenSettingsForm::loadFromSettings() {
  const TGlobalSettings& s = *m_ctx.settings;
  m_autostart->setChecked(s.AutostartWithWindows);
  m_hideToTray->setChecked(s.HideToTrayOnAutostart);
  m_maximize->setChecked(s.MaximizeAppOnDetection);
  m_cameraTitle->setChecked(s.CameraTitleOverlay);
  m_minimumDelay->setValue(s.MinimumDelayBetweenEmailSMSAndRecording_min);
  m_autoDelete->setChecked(s.AutoDeleteOldRecordings);
  m_autoDeleteDays->setValue(s.AutoDeleteOlderThen_Days);
  m_videoSplit->setValue(s.VideoSplit_min);
  m_smsControl->setChecked(s.SMS_ControlEnabled);
  m_smsUser->setText(s.SMS_Username);
  m_smsKey->setText(s.SMS_APIKey);
  // Keeps commandChanged from applying the reserved-word rule to the stored words while they are
  // filled in.
  m_fillingCommands = true;
  const QString words[kCommandRows] = {s.SMS_Command_DisableDetection,
                                       s.SMS_Command_EnableDetection, s.SMS_Command_CheckStatus,
                                       s.SMS_Command_MakeSnapshot};
  for (int row = 0; row < kCommandRows; ++row)
    m_commands->item(row, kCommandColumn)->setText(words[row]);
  m_fillingCommands = false;
  // The boxes are set without their side effects (starting the server, the wizard).
  {
    const QSignalBlocker lan(m_lan), internet(m_internet);
    // LAN shows ticked whenever Internet access is allowed, in line with internetToggled, which
    // never leaves Internet on without LAN.
    m_lan->setChecked(s.WebAccess_AllowAccessFromLAN || s.WebAccess_AllowAccessFromWeb);
    m_internet->setChecked(s.WebAccess_AllowAccessFromWeb);
  }
  m_port->setText(QString::number(s.WebAccess_Port));

  m_updatingEdits = true;
  // m_tmpUsers is the working copy edited on the Users tab; only okClicked copies it back into the
  // record.
  m_tmpUsers = s.LimitedUsers;
  m_users->clear();
  for (const TUser& u : m_tmpUsers) m_users->addItem(u.Username);
  m_adminName->setText(s.AdminUser.Username);
  m_adminPassword->setText(s.AdminUser.Password);
  m_updatingEdits = false;
  m_languageAtOpen = s.Language;
}

void TGenSettingsForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events, such as restoring from minimised, must not reset the language choice
  // or the OK flag.
  if (event->spontaneous()) return;
  m_tag = 0;
  m_language->clear();
  const QStringList names =
      m_ctx.languageNames.isEmpty() ? QStringList{QStringLiteral("English")} : m_ctx.languageNames;
  m_language->addItems(names);
  // Clamps a stored index that the list cannot show: with three names, 5 becomes 2 and -1 becomes
  // 0. m_languageAtOpen then takes the shown index, so the restart question compares against what
  // the user saw.
  m_language->setCurrentIndex(qBound(0, m_ctx.settings->Language, int(names.size()) - 1));
  m_languageAtOpen = m_language->currentIndex();
  updateEnabling();
  // Selects the first user when none is selected, so the edit fields show a real account.
  if (m_users->count() > 0 && m_users->currentRow() < 0) m_users->setCurrentRow(0);
  ListBoxToEdits();
  if (m_pages->currentIndex() == int(Page::WebAccess)) refreshWebPage();
}

void TGenSettingsForm::updateEnabling() {
  // Derives every enabled state from the current ticks. For example, LAN on and Internet off
  // enables the local link and the users warning, and disables the Internet link, status and
  // wizard.
  m_hideToTray->setEnabled(m_autostart->isChecked());

  const bool sms = m_smsControl->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(m_smsUserLabel), static_cast<QWidget*>(m_smsUser),
                     static_cast<QWidget*>(m_smsKeyLabel), static_cast<QWidget*>(m_smsKey),
                     static_cast<QWidget*>(m_commandsLabel), static_cast<QWidget*>(m_commands),
                     static_cast<QWidget*>(m_formatNote)})
    w->setEnabled(sms);
  // The check holds the button itself until it has answered.
  m_testConnection->setEnabled(sms && !m_testRunning);

  const bool lan = m_lan->isChecked();
  // Internet widgets need both boxes, because Internet access also needs the LAN server.
  const bool both = lan && m_internet->isChecked();
  m_localCaption->setEnabled(lan);
  m_localLink->setEnabled(lan);
  m_internetCaption->setEnabled(both);
  m_internetLink->setEnabled(both);
  m_status->setEnabled(both);
  m_wizard->setEnabled(both);
  m_usersWarning->setEnabled(lan || m_internet->isChecked());

  // With no standard users the selected-user fields and Remove are disabled.
  const bool anyUser = m_users->count() > 0;
  m_selNameLabel->setEnabled(anyUser);
  m_selName->setEnabled(anyUser);
  m_selPasswordLabel->setEnabled(anyUser);
  m_selPassword->setEnabled(anyUser);
  m_removeUser->setEnabled(anyUser);
}

// ---------------------------------------------------------------- closing

int TGenSettingsForm::portFromText() const { return m_port->text().trimmed().toInt(); }

// Checks run in the order split, port, delay, days; the first failure shows its message, selects
// the tab holding that field and returns with nothing changed.
void TGenSettingsForm::okClicked() {
  // Every field is checked before anything is stored: a bad value must not leave half of the
  // settings applied and the rest unsaved.
  const ParsedNumber split =
      parseWholeNumber(m_videoSplit->text(), kMinVideoSplit_min, kMaxVideoSplit_min);
  if (!split.value) {
    m_ctx.prompt->showError(split.error);
    m_pages->setCurrentIndex(int(Page::VideoRecording));
    m_videoSplit->setFocus();
    return;
  }
  // The port field is read-only and filled from settings, yet it is still checked against
  // 1..65535.
  const ParsedNumber port = parseWholeNumber(m_port->text(), 1, 65535);
  if (!port.value) {
    m_ctx.prompt->showError(port.error);
    m_pages->setCurrentIndex(int(Page::WebAccess));
    return;
  }
  const ParsedNumber delay =
      parseWholeNumber(m_minimumDelay->text(), kMinMinimumDelay_min, kMaxMinimumDelay_min);
  const ParsedNumber days = parseWholeNumber(m_autoDeleteDays->text(), kMinAutoDeleteOlderThen_Days,
                                             kMaxAutoDeleteOlderThen_Days);
  if (!delay.value || !days.value) {
    m_ctx.prompt->showError(!delay.value ? delay.error : days.error);
    // Delay bad gives the General tab. Delay good but days bad gives General + 1, the Video
    // Recording tab where the days box sits.
    m_pages->setCurrentIndex(int(Page::General) + (delay.value ? 1 : 0));
    return;
  }

  // All values go into a copy, and the whole copy replaces the record in one assignment.
  TGlobalSettings s = *m_ctx.settings;
  s.AutostartWithWindows = m_autostart->isChecked();
  s.HideToTrayOnAutostart = m_hideToTray->isChecked();
  s.MaximizeAppOnDetection = m_maximize->isChecked();
  s.CameraTitleOverlay = m_cameraTitle->isChecked();
  s.MinimumDelayBetweenEmailSMSAndRecording_min = *delay.value;
  // A combo with no current item (-1) keeps the stored language.
  s.Language = m_language->currentIndex() < 0 ? s.Language : m_language->currentIndex();
  s.AutoDeleteOldRecordings = m_autoDelete->isChecked();
  s.AutoDeleteOlderThen_Days = *days.value;
  s.SMS_ControlEnabled = m_smsControl->isChecked();
  s.SMS_Username = m_smsUser->text();
  s.SMS_APIKey = m_smsKey->text();
  s.SMS_Command_DisableDetection = m_commands->item(0, kCommandColumn)->text();
  s.SMS_Command_EnableDetection = m_commands->item(1, kCommandColumn)->text();
  s.SMS_Command_CheckStatus = m_commands->item(2, kCommandColumn)->text();
  s.SMS_Command_MakeSnapshot = m_commands->item(3, kCommandColumn)->text();
  s.WebAccess_AllowAccessFromLAN = m_lan->isChecked();
  s.WebAccess_AllowAccessFromWeb = m_internet->isChecked();
  s.WebAccess_Port = *port.value;
  s.AdminUser = TUser{m_adminName->text(), m_adminPassword->text()};
  s.LimitedUsers = m_tmpUsers;
  s.VideoSplit_min = *split.value;
  *m_ctx.settings = s;

  if (m_ctx.web) {
    // The server runs when either kind of access is ticked; its start result is not checked here.
    const bool wanted = s.WebAccess_AllowAccessFromLAN || s.WebAccess_AllowAccessFromWeb;
    if (wanted && !m_ctx.web->isRunning()) m_ctx.web->start(s.WebAccess_Port);
    if (!wanted && m_ctx.web->isRunning()) m_ctx.web->stop();
  }
  if (s.AutoDeleteOldRecordings && m_ctx.deleteOldRecordings) m_ctx.deleteOldRecordings();
  if (m_ctx.applyAutostart) m_ctx.applyAutostart(s.AutostartWithWindows, s.HideToTrayOnAutostart);
  // The save result is not checked here; saveSettings reports its own failure.
  if (m_ctx.saveSettings) m_ctx.saveSettings(s);
  if (m_ctx.updateTitleOverlays) m_ctx.updateTitleOverlays();

  m_tag = 1;
  // Runs after the record is replaced, so it sees the new Internet setting.
  finishClosing();
  done(QDialog::Accepted);

  // Asked after the dialog has closed, and only when the chosen language differs from the one
  // shown at opening; the default answer is No.
  if (s.Language != m_languageAtOpen &&
      m_ctx.prompt->askYesNo(t("In order to change the language the program should be restarted.") +
                                 QLatin1Char('\n') + t("Restart it now?"),
                             false) &&
      m_ctx.restartForLanguage)
    m_ctx.restartForLanguage();
  if (m_ctx.log) m_ctx.log(t("General settings are changed."));
}

void TGenSettingsForm::reject() {
  // Cancel restores the server as found. For example, stopped at opening and started by ticking
  // LAN, it is stopped again; running at opening and stopped since, it is restarted on the stored
  // port.
  if (m_ctx.web) {
    const bool running = m_ctx.web->isRunning();
    if (m_serverWasRunning && !running) m_ctx.web->start(m_ctx.settings->WebAccess_Port);
    if (!m_serverWasRunning && running) m_ctx.web->stop();
  }
  m_tag = 0;
  finishClosing();
  QDialog::reject();
}

void TGenSettingsForm::finishClosing() {
  // A router mapping made while trying the wizard is not left open when Internet access ends
  // up switched off.
  if (m_ctx.routing && !m_ctx.settings->WebAccess_AllowAccessFromWeb)
    m_ctx.routing->removeMappingIfMade();
}

// ---------------------------------------------------------------- SMS page

void TGenSettingsForm::commandChanged(int row, int column) {
  // Every row is rechecked, not only the edited one. Program fills and changes to the task column
  // are ignored.
  if (m_fillingCommands || column != kCommandColumn) return;
  Q_UNUSED(row);
  for (int r = 0; r < kCommandRows; ++r) {
    QTableWidgetItem* item = m_commands->item(r, kCommandColumn);
    if (!item) continue;
    QString warning;
    // The rule returns the text to keep and sets a warning only when the typed word had to be
    // changed.
    const QString kept = applyReservedWordRule(item->text(), &warning);
    if (warning.isEmpty()) continue;
    // setText raises cellChanged again, and the flag stops that from re-entering this loop.
    m_fillingCommands = true;
    item->setText(kept);
    m_fillingCommands = false;
    m_ctx.prompt->warn(warning);
  }
}

void TGenSettingsForm::smsControlClicked(bool checked) {
  updateEnabling();
  // Unticking only updates the enabled states; the warning and help page follow a tick.
  if (!checked) return;
  m_ctx.prompt->warn(t("Please learn how to control program by sending SMS commands."));
  openHelp(QStringLiteral("?smscommands.html"));
}

void TGenSettingsForm::testConnection() {
  // One check at a time. Without a check callback the button does nothing.
  if (m_testRunning || !m_ctx.checkSmsAccount) return;
  struct Outcome {
    bool ok = false;
    QString diagnostic;
  };
  // The result object is shared between the worker and the finished handler, so the thread writes
  // no widget or form member.
  auto outcome = std::make_shared<Outcome>();
  auto check = m_ctx.checkSmsAccount;
  QThread* worker =
      QThread::create([check, outcome, user = m_smsUser->text(), key = m_smsKey->text()] {
        outcome->ok = check(user, key, &outcome->diagnostic);
      });
  worker->setObjectName(QStringLiteral("SmsAccountCheck"));
  // The thread object deletes itself once finished, whether or not the form still exists.
  connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  // Queued to this window; the connection goes with it.
  connect(worker, &QThread::finished, this,
          [this, outcome] { connectionTestDone(outcome->ok, outcome->diagnostic); });
  // The running flag disables the button and blocks re-entry. The wait cursor is undone in
  // connectionTestDone or in the destructor.
  m_testRunning = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  updateEnabling();
  worker->start();
}

void TGenSettingsForm::connectionTestDone(bool ok, const QString& diagnostic) {
  // Clears the running state before showing the result, so the button is usable again once the
  // message is dismissed.
  m_testRunning = false;
  QApplication::restoreOverrideCursor();
  updateEnabling();
  if (ok)
    m_ctx.prompt->inform(t("Connected successfully!"));
  else
    m_ctx.prompt->showError(t("Could not connect to your TextMagic account (www.textmagic.com) to "
                              "receive inbound SMS.") +
                            QLatin1Char(' ') + diagnostic);
}

// ---------------------------------------------------------------- web access page

void TGenSettingsForm::lanToggled(bool checked) {
  // Unticking LAN also unticks Internet, with signals blocked so internetToggled does not run.
  // Unticking stops no server; OK or Cancel settle that.
  if (!checked) {
    const QSignalBlocker block(m_internet);
    m_internet->setChecked(false);
  } else if (m_ctx.web && !m_ctx.web->isRunning()) {
    // Uses the stored port, not the text field, to start the server.
    m_ctx.web->start(m_ctx.settings->WebAccess_Port);
  }
  updateEnabling();
  UpdateConnectionStatusLabel();
}

void TGenSettingsForm::internetToggled(bool checked) {
  // Ticking Internet while LAN is off ticks LAN, which runs lanToggled.
  if (checked && !m_lan->isChecked()) m_lan->setChecked(true);  // starts the server too
  updateEnabling();
  UpdateConnectionStatusLabel();
}

void TGenSettingsForm::internetClicked(bool checked) {
  // toggled is emitted before clicked, so LAN and the server are already on when the wizard
  // starts.
  if (checked && m_ctx.routing) {
    m_ctx.routing->runWizard(this);
    UpdateConnectionStatusLabel();
  }
}

void TGenSettingsForm::changePortClicked() {
  if (!m_ctx.routing) return;
  // portFromText gives 0 when the text is not a number.
  const std::optional<int> port =
      m_ctx.routing->changePort(this, portFromText(), m_internet->isChecked());
  // nullopt leaves the field as it was; the page is refreshed either way.
  if (port) m_port->setText(QString::number(*port));
  refreshWebPage();
}

void TGenSettingsForm::refreshWebPage() {
  // Shows the addresses known now at once; the look-up's results arrive later through the changed
  // handler.
  UpdateConnectionStatusLabel();
  // The look-up goes to the network: never on this thread.
  if (m_ctx.routing) m_ctx.routing->refreshAddresses();
}

void TGenSettingsForm::UpdateConnectionStatusLabel() {
  const QString port = m_port->text().trimmed();
  const QString scheme = m_ctx.web ? m_ctx.web->urlScheme() : QStringLiteral("http");
  auto show = [&port, &scheme](QLabel* label, const QString& address) {
    if (address.isEmpty()) {
      label->clear();
      return;
    }
    const QString url = scheme + QStringLiteral("://") + address + QLatin1Char(':') + port;
    label->setText(linkHtml(url, url));
  };
  show(m_localLink, m_ctx.routing ? m_ctx.routing->localAddress() : QString());
  show(m_internetLink, m_ctx.routing ? m_ctx.routing->externalAddress() : QString());
  // Without routing there is no status; otherwise the text is dark green when good and red when
  // not.
  if (!m_ctx.routing) {
    m_status->clear();
    return;
  }
  m_status->setText(m_ctx.routing->statusText());
  QPalette palette = m_status->palette();
  palette.setColor(QPalette::WindowText,
                   m_ctx.routing->statusIsGood() ? QColor(Qt::darkGreen) : QColor(Qt::red));
  m_status->setPalette(palette);
}

void TGenSettingsForm::openLink(const QString& url) {
  // Only the two web-site addresses this page made are opened.
  if ((url.startsWith(QStringLiteral("http://")) || url.startsWith(QStringLiteral("https://"))) &&
      m_ctx.openUrl)
    m_ctx.openUrl(url);
}

void TGenSettingsForm::openHelp(const QString& pageKey) {
  // Both callbacks are needed; without either the help button does nothing.
  if (m_ctx.openUrl && m_ctx.helpPageUrl) m_ctx.openUrl(m_ctx.helpPageUrl(pageKey));
}

// ---------------------------------------------------------------- users page

void TGenSettingsForm::ListBoxToEdits() {
  const int row = m_users->currentRow();
  // The flag stops the setText calls below from writing back into m_tmpUsers through
  // selectedUserEdited.
  m_updatingEdits = true;
  // No valid selection, such as row -1 after the list is emptied, clears both fields.
  if (row >= 0 && row < m_tmpUsers.size()) {
    m_selName->setText(m_tmpUsers[row].Username);
    m_selPassword->setText(m_tmpUsers[row].Password);
  } else {
    m_selName->clear();
    m_selPassword->clear();
  }
  m_updatingEdits = false;
  updateEnabling();
}

void TGenSettingsForm::selectedUserEdited() {
  const int row = m_users->currentRow();
  // Skipped during program fills and without a valid row. Empty or repeated names are not checked
  // here.
  if (m_updatingEdits || row < 0 || row >= m_tmpUsers.size()) return;
  m_tmpUsers[row] = TUser{m_selName->text(), m_selPassword->text()};
  m_users->item(row)->setText(m_selName->text());
}

void TGenSettingsForm::addUser() {
  // The cap comes from the context: with maxStandardAccounts at 3 and three users, a fourth is
  // refused with a warning.
  if (m_tmpUsers.size() >= m_ctx.maxStandardAccounts) {
    m_ctx.prompt->warn(trFilled(QStringLiteral("You can add maximum %s user(s)."),
                                {QString::number(m_ctx.maxStandardAccounts)}));
    return;
  }
  // An empty name means every candidate is taken, and then nothing is added.
  const QString name = freeStandardUserName(m_tmpUsers);
  if (name.isEmpty()) return;
  // The new user starts with an empty password and becomes the selected row.
  m_tmpUsers.append(TUser{name, QString()});
  m_users->addItem(name);
  m_users->setCurrentRow(m_users->count() - 1);
  ListBoxToEdits();
}

void TGenSettingsForm::removeUser() {
  const int row = m_users->currentRow();
  if (row < 0 || row >= m_tmpUsers.size()) return;
  if (!m_ctx.prompt->askYesNo(
          trFilled(QStringLiteral("Remove user %s?"), {m_tmpUsers[row].Username}), false))
    return;
  // The working copy shrinks before the item is taken, so a currentRowChanged from takeItem reads
  // rows that match.
  m_tmpUsers.removeAt(row);
  delete m_users->takeItem(row);
  // Keeps the same position or the new last row; removing row 2 of three selects row 1, and
  // removing the only user leaves no selection.
  if (m_users->count() > 0) m_users->setCurrentRow(qMin(row, m_users->count() - 1));
  ListBoxToEdits();
}

}  // namespace qv
