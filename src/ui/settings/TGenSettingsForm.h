#pragma once
// The General settings dialog: five pages over the program-wide settings. Opening copies the
// settings into the controls and remembers whether the web server runs; Cancel puts the server
// back as it was and changes nothing else; OK checks every field first and stores nothing when
// one is wrong, then stores, applies and saves.
#include <QDialog>
#include <QVector>

#include "core/ModelTypes.h"
#include "ui/settings/GenSettingsContext.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace qv {

class TGenSettingsForm : public QDialog {
  Q_OBJECT
public:
  enum class Page { General = 0, VideoRecording = 1, SmsCommands = 2, WebAccess = 3, Users = 4 };

  explicit TGenSettingsForm(GenSettingsContext context, QWidget* parent = nullptr);
  ~TGenSettingsForm() override;

  // Loads the settings, shows the dialog modally on `page` and returns whether OK closed it.
  bool showModal(Page page);
  // The opening steps without the modal loop (showModal uses it; tests show the dialog).
  void prepare(Page page);

  int tag() const { return m_tag; }
  bool connectionTestRunning() const { return m_testRunning; }

  // --- controls, for tests and the main window ---
  QTabWidget* pages() const { return m_pages; }
  QPushButton* okButton() const { return m_ok; }
  QPushButton* cancelButton() const { return m_cancel; }
  QCheckBox* autostartBox() const { return m_autostart; }
  QCheckBox* hideToTrayBox() const { return m_hideToTray; }
  QCheckBox* maximizeBox() const { return m_maximize; }
  QCheckBox* cameraTitleBox() const { return m_cameraTitle; }
  QSpinBox* minimumDelaySpin() const { return m_minimumDelay; }
  QComboBox* languageBox() const { return m_language; }
  QPushButton* configureCodecButton() const { return m_configureCodec; }
  QCheckBox* autoDeleteBox() const { return m_autoDelete; }
  QSpinBox* autoDeleteDaysSpin() const { return m_autoDeleteDays; }
  QSpinBox* videoSplitSpin() const { return m_videoSplit; }
  QCheckBox* smsControlBox() const { return m_smsControl; }
  QLineEdit* smsUserEdit() const { return m_smsUser; }
  QLineEdit* smsKeyEdit() const { return m_smsKey; }
  QPushButton* testConnectionButton() const { return m_testConnection; }
  QTableWidget* commandTable() const { return m_commands; }
  QCheckBox* lanBox() const { return m_lan; }
  QCheckBox* internetBox() const { return m_internet; }
  QLabel* localLink() const { return m_localLink; }
  QLabel* internetLink() const { return m_internetLink; }
  QLabel* statusLabel() const { return m_status; }
  QPushButton* wizardButton() const { return m_wizard; }
  QLineEdit* portEdit() const { return m_port; }
  QPushButton* changePortButton() const { return m_changePort; }
  QLabel* usersWarningLink() const { return m_usersWarning; }
  QLineEdit* adminNameEdit() const { return m_adminName; }
  QLineEdit* adminPasswordEdit() const { return m_adminPassword; }
  QListWidget* usersList() const { return m_users; }
  QPushButton* addUserButton() const { return m_addUser; }
  QPushButton* removeUserButton() const { return m_removeUser; }
  QLineEdit* selectedNameEdit() const { return m_selName; }
  QLineEdit* selectedPasswordEdit() const { return m_selPassword; }
  const QVector<TUser>& tmpLimitedUsers() const { return m_tmpUsers; }

  // The status label and the two links from what the routing knows now.
  void UpdateConnectionStatusLabel();
  void ListBoxToEdits();
  // "Add User" and "Remove User" (asks first).
  void addUser();
  void removeUser();

protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

private:
  void buildGeneralPage();
  void buildVideoPage();
  void buildSmsPage();
  void buildWebPage();
  void buildUsersPage();
  void loadFromSettings();
  void updateEnabling();
  void okClicked();
  void commandChanged(int row, int column);
  void smsControlClicked(bool checked);
  void lanToggled(bool checked);
  void internetToggled(bool checked);
  void internetClicked(bool checked);
  void changePortClicked();
  void testConnection();
  void connectionTestDone(bool ok, const QString& diagnostic);
  void selectedUserEdited();
  void refreshWebPage();
  void openHelp(const QString& pageKey);
  void openLink(const QString& url);
  void finishClosing();
  QString titled(const char* english) const;
  int portFromText() const;

  GenSettingsContext m_ctx;
  int m_tag = 0;
  bool m_serverWasRunning = false;
  bool m_updatingEdits = false;
  bool m_fillingCommands = false;
  int m_languageAtOpen = 0;
  QVector<TUser> m_tmpUsers;
  bool m_testRunning = false;

  QTabWidget* m_pages = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
  // General
  QCheckBox* m_autostart = nullptr;
  QCheckBox* m_hideToTray = nullptr;
  QCheckBox* m_maximize = nullptr;
  QCheckBox* m_cameraTitle = nullptr;
  QSpinBox* m_minimumDelay = nullptr;
  QComboBox* m_language = nullptr;
  // Video recording
  QPushButton* m_configureCodec = nullptr;
  QCheckBox* m_autoDelete = nullptr;
  QSpinBox* m_autoDeleteDays = nullptr;
  QSpinBox* m_videoSplit = nullptr;
  // SMS
  QCheckBox* m_smsControl = nullptr;
  QLabel* m_smsUserLabel = nullptr;
  QLineEdit* m_smsUser = nullptr;
  QLabel* m_smsKeyLabel = nullptr;
  QLineEdit* m_smsKey = nullptr;
  QPushButton* m_testConnection = nullptr;
  QLabel* m_commandsLabel = nullptr;
  QTableWidget* m_commands = nullptr;
  QLabel* m_formatNote = nullptr;
  // Web access
  QCheckBox* m_lan = nullptr;
  QLabel* m_localCaption = nullptr;
  QLabel* m_localLink = nullptr;
  QCheckBox* m_internet = nullptr;
  QLabel* m_internetCaption = nullptr;
  QLabel* m_internetLink = nullptr;
  QPushButton* m_wizard = nullptr;
  QLabel* m_status = nullptr;
  QLineEdit* m_port = nullptr;
  QPushButton* m_changePort = nullptr;
  QLabel* m_usersWarning = nullptr;
  // Users
  QLineEdit* m_adminName = nullptr;
  QLineEdit* m_adminPassword = nullptr;
  QListWidget* m_users = nullptr;
  QPushButton* m_addUser = nullptr;
  QPushButton* m_removeUser = nullptr;
  QLabel* m_selNameLabel = nullptr;
  QLineEdit* m_selName = nullptr;
  QLabel* m_selPasswordLabel = nullptr;
  QLineEdit* m_selPassword = nullptr;
};

}  // namespace qv
