#include "core/startup/ErrorReport.h"

#include <QMutex>
#include <atomic>

#include "core/startup/Prompt.h"
#include "core/startup/Translation.h"
#include "platform/Log.h"

namespace qv {
namespace {
// Errors are reported from camera, web and SMS threads too, so both hooks are shared safely.
std::atomic<Prompt*> gPrompt{nullptr};
QMutex gRestartMutex;
std::function<void()> gRestart;
}  // namespace

void setErrorReportPrompt(Prompt* prompt) { gPrompt.store(prompt); }
Prompt* errorReportPrompt() { return gPrompt.load(); }

void setRestartHandler(std::function<void()> handler) {
  QMutexLocker lock(&gRestartMutex);
  gRestart = std::move(handler);
}

QString restartOfferText(const QString& message) {
  return tr(QStringLiteral("The following error occured:")) + u'\n' + message + u'\n' +
         tr(QStringLiteral("We recommend to restart the program. Do it now?"));
}

void reportError(const QString& message, bool offerRestart) {
  logLine(LogLevel::Error, tr(QStringLiteral("ERROR: ")) + message);
  Prompt* prompt = gPrompt.load();
  if (!prompt) return;
  if (!offerRestart) {
    prompt->showError(message);
    return;
  }
  // Nobody to ask (headless): keep running, which is the safe answer.
  if (!prompt->askErrorYesNo(restartOfferText(message), false)) return;
  std::function<void()> restart;
  {
    QMutexLocker lock(&gRestartMutex);
    restart = gRestart;
  }
  if (restart) restart();
}

}  // namespace qv
