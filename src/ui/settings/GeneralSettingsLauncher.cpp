/*
 * Builds the dialog's context from the running program and shows the General settings dialog
 * modally. Each open() asks again for the web service and routing and wraps whichever exist in the
 * dialog's control interfaces. It then passes a fresh context into a form on the stack. The
 * callbacks forward to the program core, branding, logon start, the codec form and the log.
 */
#include "ui/settings/GeneralSettingsLauncher.h"

#include "core/SettingsStore.h"
#include "core/startup/Branding.h"
#include "core/startup/LogonStart.h"
#include "core/startup/Translation.h"
#include "platform/Log.h"
#include "platform/UserRegistry.h"
#include "program/OldRecordingsTimer.h"
#include "program/ProgramCore.h"
#include "ui/codec/TCodecForm.h"
#include "ui/routing/WebRoutingAccess.h"
#include "ui/settings/SmsAccountCheck.h"
#include "ui/settings/WebAccessServiceControl.h"

namespace qv {

GeneralSettingsLauncher::GeneralSettingsLauncher(Parts parts) : m_parts(std::move(parts)) {}

GeneralSettingsLauncher::~GeneralSettingsLauncher() = default;

GenSettingsContext GeneralSettingsLauncher::makeContext(WebServerControl* web,
                                                        RoutingAccess* routing) {
  ProgramCore* core = m_parts.core;
  Prompt* prompt = m_parts.prompt;
  GenSettingsContext c;
  c.settings = &core->settings();
  c.prompt = prompt;
  c.web = web;
  c.routing = routing;
  c.applicationTitle = branding().applicationTitle;
  c.languageNames = translationTable().languageNames();
  // Returns false without trying to write when the core has no settings store.
  c.saveSettings = [core](const TGlobalSettings& s) {
    return core->settingsStore() && core->settingsStore()->writeSettings(s);
  };
  c.deleteOldRecordings = [core] {
    if (core->oldRecordingsTimer()) core->oldRecordingsTimer()->runNow();
  };
  c.applyAutostart = [](bool autostart, bool hide) {
    applyLogonStart(branding().applicationTitle, autostart, hide);
  };
  c.updateTitleOverlays = [core] { core->UpdateTitleOverlayOnCameras(); };
  c.restartForLanguage = m_parts.restartForLanguage;
  c.openUrl = m_parts.openUrl;
  c.helpPageUrl = [](const QString& key) { return branding().helpPageUrl(key); };
  // The plain blocking check is passed as is; the dialog itself moves it onto a worker thread.
  c.checkSmsAccount = &checkTextMagicAccount;
  c.configureCodec = [prompt](QWidget* parent) {
    UserRegistry registry(branding().applicationTitle);
    TCodecForm::configure(registry, *prompt, parent);
  };
  c.log = [](const QString& line) { logLine(line); };
  return c;
}

bool GeneralSettingsLauncher::open(QWidget* parent, TGenSettingsForm::Page page) {
  // Without the core or the prompt nothing is shown and false is returned, the same result as
  // Cancel.
  if (!m_parts.core || !m_parts.prompt) return false;
  WebAccessService* service = m_parts.web ? m_parts.web() : nullptr;
  WebRouting* routing = m_parts.routing ? m_parts.routing() : nullptr;
  std::unique_ptr<WebServerControl> web;
  std::unique_ptr<RoutingAccess> routingAccess;
  if (service) web = std::make_unique<WebAccessServiceControl>(*service);
  if (routing) routingAccess = std::make_unique<WebRoutingAccess>(*routing);
  // The form is declared after the two wrappers, so it is destroyed first and its destructor can
  // still clear the routing handler.
  TGenSettingsForm form(makeContext(web.get(), routingAccess.get()), parent);
  return form.showModal(page);
}

}  // namespace qv
