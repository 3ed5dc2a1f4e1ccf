#pragma once
// What the General settings dialog works on, handed in by the main window (or a test): the
// settings record, the web server, the routing, and the program actions that OK triggers.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/GlobalSettings.h"
#include "ui/settings/GenSettingsValues.h"

class QWidget;

namespace qv {

class Prompt;

// The web server as the dialog drives it.
class WebServerControl {
public:
  virtual ~WebServerControl() = default;
  virtual bool isRunning() const = 0;
  // False when the port cannot be bound (the server logs why).
  virtual bool start(int port) = 0;
  virtual void stop() = 0;
  // "https" when the site speaks only TLS: the addresses shown on the page use it.
  virtual QString urlScheme() const { return QStringLiteral("http"); }
};

// The routing wizard, port dialog and addresses as the web access page uses them.
class RoutingAccess {
public:
  virtual ~RoutingAccess() = default;
  virtual QString localAddress() const = 0;     // empty while unknown
  virtual QString externalAddress() const = 0;  // empty while unknown
  virtual QString statusText() const = 0;       // "Status: ..."
  virtual bool statusIsGood() const = 0;
  // Starts looking the addresses up off the GUI thread; the changed handler runs on the GUI
  // thread whenever the addresses or the status change.
  virtual void refreshAddresses() = 0;
  virtual void setChangedHandler(std::function<void()> changed) = 0;
  virtual void runWizard(QWidget* parent) = 0;
  // "Change...": asks for a port; a new one is stored and the server moved to it at once.
  // Returns the port now in use, or nullopt when nothing changed.
  virtual std::optional<int> changePort(QWidget* parent, int currentPort, bool internetTicked) = 0;
  // Takes back a router mapping this run made, when there is one.
  virtual void removeMappingIfMade() = 0;
};

struct GenSettingsContext {
  TGlobalSettings* settings = nullptr;
  Prompt* prompt = nullptr;
  WebServerControl* web = nullptr;
  RoutingAccess* routing = nullptr;  // null: the Internet part shows no addresses
  QString applicationTitle;
  QStringList languageNames;  // the translation table's languages, in column order
  int maxStandardAccounts = kMaxStandardAccounts;

  // Writes settings.dat; reports its own failure.
  std::function<bool(const TGlobalSettings&)> saveSettings;
  std::function<void()> deleteOldRecordings;
  std::function<void(bool autostart, bool hideToTray)> applyAutostart;
  std::function<void()> updateTitleOverlays;
  // Starts a new instance and closes this one (the language applies at the next start).
  std::function<void()> restartForLanguage;
  std::function<void(const QString& url)> openUrl;
  std::function<QString(const QString& pageKey)> helpPageUrl;
  // The read-only SMS account check. Runs on a worker thread; must not touch widgets.
  std::function<bool(const QString& user, const QString& apiKey, QString* diagnostic)>
      checkSmsAccount;
  std::function<void(QWidget* parent)> configureCodec;
  std::function<void(const QString& line)> log;
};

}  // namespace qv
