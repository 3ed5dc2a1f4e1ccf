#pragma once
// How the main window opens the General settings dialog over the running program: the
// settings record, settings.dat, the web server and routing, autostart, automatic deletion,
// title overlays, the SMS account check and the codec quality.
#include <QString>
#include <functional>
#include <memory>

#include "ui/settings/TGenSettingsForm.h"

class QWidget;

namespace qv {

class ProgramCore;
class Prompt;
class WebAccessService;
class WebRouting;

class GeneralSettingsLauncher {
public:
  struct Parts {
    ProgramCore* core = nullptr;
    Prompt* prompt = nullptr;
    // Asked at every opening: the routing exists only once the services have started.
    std::function<WebAccessService*()> web;
    std::function<WebRouting*()> routing;
    std::function<void()> restartForLanguage;
    std::function<void(const QString& url)> openUrl;
  };
  explicit GeneralSettingsLauncher(Parts parts);
  ~GeneralSettingsLauncher();

  // Shows the dialog on `page`; true when it was closed with OK.
  bool open(QWidget* parent, TGenSettingsForm::Page page);

private:
  GenSettingsContext makeContext(WebServerControl* web, RoutingAccess* routing);

  Parts m_parts;
};

}  // namespace qv
