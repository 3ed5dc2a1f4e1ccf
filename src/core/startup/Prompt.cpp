#include "core/startup/Prompt.h"

#include "core/startup/Translation.h"
#include "platform/Log.h"

namespace qv {

void HeadlessPrompt::showError(const QString& text) { logLine(LogLevel::Error, text); }
void HeadlessPrompt::warn(const QString& text) { logLine(LogLevel::Warning, text); }
void HeadlessPrompt::inform(const QString& text) { logLine(text); }

bool HeadlessPrompt::askYesNo(const QString& text, bool safeDefault) {
  logLine(text + (safeDefault ? tr(QStringLiteral(" [Yes]")) : tr(QStringLiteral(" [No]"))));
  return safeDefault;
}

bool HeadlessPrompt::askErrorYesNo(const QString& text, bool safeDefault) {
  return askYesNo(text, safeDefault);
}

void HeadlessPrompt::trayBalloon(const QString& title, const QString& text) {
  logLine(title + QStringLiteral(": ") + text);
}

}  // namespace qv
