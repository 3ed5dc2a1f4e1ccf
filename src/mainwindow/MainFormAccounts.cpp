// The main window's account, settings and web access commands: who may do what, "Switch User",
// the General settings dialog and the "Web Access" button.
#include <QAction>
#include <QMenu>
#include <QSet>
#include <QTimer>

#include "core/startup/Branding.h"
#include "core/startup/Translation.h"
#include "mainwindow/MainWindowPrompt.h"
#include "mainwindow/TMainForm.h"
#include "platform/UserRegistry.h"
#include "program/ProgramCore.h"
#include "program/routing/WebRouting.h"
#include "program/web/WebAccessService.h"
#include "ui/login/SwitchUser.h"
#include "ui/login/TLoginForm.h"
#include "ui/settings/GeneralSettingsLauncher.h"

namespace qv {

namespace {

bool inMenu(const QMenu* menu, const QAction* action) {
  if (!menu) return false;
  for (const QAction* item : menu->actions()) {
    if (item == action) return true;
    if (item->menu() && inMenu(item->menu(), action)) return true;
  }
  return false;
}

}  // namespace

bool TMainForm::commandAllowed(const QAction* action) const {
  if (m_isAdminSession || !action) return true;
  // What a standard user cannot see they cannot reach either: not by a shortcut, not by a
  // leftover toolbar button. Import and Export stay shut too (an export holds every password).
  static const QSet<QString> adminOnly{
      QStringLiteral("actNewCamera"),       QStringLiteral("actImport"),
      QStringLiteral("actExport"),          QStringLiteral("actGeneralSettings"),
      QStringLiteral("actHomePage"),        QStringLiteral("actSupport"),
      QStringLiteral("actCheckForUpdate"),  QStringLiteral("tbAddCamera"),
      QStringLiteral("tbRemove"),           QStringLiteral("tbEdit"),
      QStringLiteral("tbMonitoring"),       QStringLiteral("tbRecord"),
      QStringLiteral("tbWebAccess"),        QStringLiteral("tbGeneralSettings"),
      QStringLiteral("scStartMonitoringSelected"), QStringLiteral("scStartMonitoringAll"),
      QStringLiteral("scStopMonitoring")};
  if (adminOnly.contains(action->objectName())) return false;
  return !inMenu(m_editMenu, action) && !inMenu(m_viewMenu, action);
}

void TMainForm::setWebParts(std::function<WebAccessService*()> web,
                            std::function<WebRouting*()> routing) {
  m_webService = std::move(web);
  m_webRouting = std::move(routing);
}

void TMainForm::SwitchAccount() {
  if (!m_core) return;
  UserRegistry registry(branding().applicationTitle);
  const TGlobalSettings& s = m_core->settings();
  switchAccount(m_isAdminSession, registry, prompt(),
                {[this, &s] { return TLoginForm::ask(s.AdminUser, s.LimitedUsers, prompt(), this); },
                 [this](bool admin) { UpdateControlsAccordingToUserAccount(admin); }});
}

void TMainForm::openGeneralSettings(bool webAccessPage) {
  if (!m_core) return;
  GeneralSettingsLauncher launcher(
      {m_core, &prompt(), m_webService, m_webRouting,
       // After the dialog's own loop has ended: the restart closes this window.
       [this] { QTimer::singleShot(0, this, [this] { restartForLanguage(); }); },
       [this](const QString& url) { openUrl(url); }});
  launcher.open(this, webAccessPage ? TGenSettingsForm::Page::WebAccess
                                    : TGenSettingsForm::Page::General);
}

void TMainForm::openWebAccess() {
  if (!m_core) return;
  const TGlobalSettings& s = m_core->settings();
  WebRouting* routing = m_webRouting ? m_webRouting() : nullptr;
  if (s.WebAccess_AllowAccessFromWeb && routing && routing->state() == WebRouting::Configured &&
      !routing->externalAddress().isEmpty()) {
    // The external address as the last routing run found it; a refresh runs in the background
    // for the next press, the window never waits on it.
    openUrl(routing->externalSiteUrl() + QStringLiteral("/"));
    routing->refreshAddresses();
    return;
  }
  if (s.WebAccess_AllowAccessFromLAN || s.WebAccess_AllowAccessFromWeb) {
    WebAccessService* web = m_webService ? m_webService() : nullptr;
    const QString scheme = web ? web->urlScheme() : QStringLiteral("http");
    openUrl(QStringLiteral("%1://127.0.0.1:%2/").arg(scheme).arg(s.WebAccess_Port));
    return;
  }
  if (prompt().askYesNo(qv::tr(QStringLiteral("Cannot connect because the server is not started. "
                                              "Would you like to open the Web Access settings to start it?")),
                        false))
    openGeneralSettings(true);
}

}  // namespace qv
