#pragma once
// A General settings dialog over fakes: a web server that can refuse to start, a routing whose
// addresses arrive late, and program actions that only record their calls.
#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QStringList>
#include <QTest>
#include <memory>
#include <optional>

#include "ScriptedPrompt.h"
#include "ui/settings/TGenSettingsForm.h"

namespace qvtest {

class FakeWebServer final : public qv::WebServerControl {
public:
  bool running = false;
  int port = 0;
  int starts = 0, stops = 0;
  int refuseStarts = 0;  // the next N starts fail (port taken)
  QString scheme = QStringLiteral("http");

  bool isRunning() const override { return running; }
  bool start(int p) override {
    ++starts;
    if (refuseStarts > 0) {
      --refuseStarts;
      return false;
    }
    running = true;
    port = p;
    return true;
  }
  void stop() override {
    ++stops;
    running = false;
  }
  QString urlScheme() const override { return scheme; }
};

class FakeRouting final : public qv::RoutingAccess {
public:
  // What the look-up finds; it is handed over only by deliver(), as a worker's answer would be.
  QString foundLocal, foundExternal;
  QString local, external;
  QString status = QStringLiteral("Status: Not configured yet.");
  bool good = false;
  int refreshes = 0, wizardRuns = 0, removeMappings = 0, portQuestions = 0;
  std::optional<int> nextPort;  // the answer of the port question

  QString localAddress() const override { return local; }
  QString externalAddress() const override { return external; }
  QString statusText() const override { return status; }
  bool statusIsGood() const override { return good; }
  void refreshAddresses() override { ++refreshes; }
  void setChangedHandler(std::function<void()> c) override { changed = std::move(c); }
  void runWizard(QWidget*) override { ++wizardRuns; }
  std::optional<int> changePort(QWidget*, int, bool) override {
    ++portQuestions;
    return nextPort;
  }
  void removeMappingIfMade() override { ++removeMappings; }

  void deliver() {
    local = foundLocal;
    external = foundExternal;
    if (changed) changed();
  }
  std::function<void()> changed;
};

struct SettingsHarness {
  qv::TGlobalSettings settings;
  ScriptedPrompt prompt;
  FakeWebServer web;
  FakeRouting routing;
  int saves = 0;
  std::optional<qv::TGlobalSettings> saved;
  int deletes = 0, overlays = 0, restarts = 0;
  QList<QPair<bool, bool>> autostarts;
  QStringList urls, logLines;
  std::function<bool(const QString&, const QString&, QString*)> check;
  int maxAccounts = qv::kMaxStandardAccounts;

  qv::GenSettingsContext context() {
    qv::GenSettingsContext c;
    c.settings = &settings;
    c.prompt = &prompt;
    c.web = &web;
    c.routing = &routing;
    c.applicationTitle = QStringLiteral("Quorvex");
    c.languageNames = {QStringLiteral("English"), QStringLiteral("Deutsch"),
                       QStringLiteral("Français")};
    c.maxStandardAccounts = maxAccounts;
    c.saveSettings = [this](const qv::TGlobalSettings& s) {
      ++saves;
      saved = s;
      return true;
    };
    c.deleteOldRecordings = [this] { ++deletes; };
    c.applyAutostart = [this](bool a, bool h) { autostarts.append({a, h}); };
    c.updateTitleOverlays = [this] { ++overlays; };
    c.restartForLanguage = [this] { ++restarts; };
    c.openUrl = [this](const QString& u) { urls << u; };
    c.helpPageUrl = [](const QString& key) {
      return QStringLiteral("https://help.example/manual/") + key;
    };
    c.checkSmsAccount = check;
    c.log = [this](const QString& l) { logLines << l; };
    return c;
  }

  // A dialog loaded from `settings`, shown on `page` (not modal: the test drives it).
  std::unique_ptr<qv::TGenSettingsForm> open(
      qv::TGenSettingsForm::Page page = qv::TGenSettingsForm::Page::General) {
    auto form = std::make_unique<qv::TGenSettingsForm>(context());
    form->prepare(page);
    form->show();
    QApplication::processEvents();
    return form;
  }
};

}  // namespace qvtest
