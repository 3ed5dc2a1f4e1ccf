#include "alerts/SmsCommandInterpreter.h"

#include "alerts/AlertText.h"
#include "alerts/SmsRelay.h"
#include "core/startup/Translation.h"

namespace qv {

namespace {

enum class Command { Off, On, Status, Shot, None };

Command matchCommand(const QString& message, const SmsCommandWords& w, QString* parameter) {
  const QString lower = message.toLower();
  const std::pair<Command, QString> table[] = {{Command::Off, w.SMS_Command_DisableDetection},
                                               {Command::On, w.SMS_Command_EnableDetection},
                                               {Command::Status, w.SMS_Command_CheckStatus},
                                               {Command::Shot, w.SMS_Command_MakeSnapshot}};
  for (const auto& [command, word] : table) {
    if (word.isEmpty() || !lower.startsWith(word.toLower())) continue;
    *parameter = message.mid(word.size()).trimmed();
    return command;
  }
  return Command::None;
}

// Separators bound a title: a title names a camera only as whole words, so "Gate" is not
// named by "Gate2" or "Gateway".
bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c.isMark() || c == u'_'; }

bool titleAt(QStringView text, qsizetype at, const QString& title) {
  const qsizetype end = at + title.size();
  if (title.isEmpty() || end > text.size()) return false;
  if (at > 0 && isWordCharacter(text[at - 1])) return false;
  if (end < text.size() && isWordCharacter(text[end])) return false;
  return text.mid(at, title.size()).compare(title, Qt::CaseInsensitive) == 0;
}

// The cameras a parameter names, in list order. From left to right, where titles overlap the
// longest wins: with cameras "Gate" and "Gate 2", "Gate 2" names only the second, while
// "Gate, Gate 2" names both. Cameras sharing a title are named together.
QVector<int> matchingCameras(const QString& parameter, SmsCameraControl& cameras) {
  QVector<int> out;
  const int count = cameras.cameraCount();
  if (parameter.isEmpty()) {
    for (int i = 0; i < count; ++i) out.append(i);
    return out;
  }
  QStringList titles;
  for (int i = 0; i < count; ++i) titles.append(cameras.cameraTitle(i).trimmed());
  QVector<bool> named(titles.size(), false);
  const QStringView text(parameter);
  for (qsizetype at = 0; at < text.size();) {
    qsizetype longest = 0;
    for (const QString& title : titles)
      if (title.size() > longest && titleAt(text, at, title)) longest = title.size();
    if (longest == 0) {
      ++at;
      continue;
    }
    for (qsizetype i = 0; i < titles.size(); ++i)
      if (titles[i].size() == longest && titleAt(text, at, titles[i])) named[i] = true;
    at += longest;
  }
  for (qsizetype i = 0; i < named.size(); ++i)
    if (named[i]) out.append(int(i));
  return out;
}

TSMS replyTo(const TSMS& sms, const QString& text) {
  return {QDateTime::currentDateTime(), sms.SenderPhoneNumber, text};
}

}  // namespace

bool samePhoneNumber(const QString& a, const QString& b) {
  const QString x = phoneDigits(a), y = phoneDigits(b);
  return !x.isEmpty() && x == y;
}

bool isKnownSender(const QString& sender, SmsCameraControl& cameras) {
  const int count = cameras.cameraCount();
  for (int i = 0; i < count; ++i)
    if (samePhoneNumber(sender, cameras.alertPhoneNumber(i))) return true;
  return false;
}

std::optional<TSMS> interpretSmsCommand(const TSMS& sms, const SmsCommandWords& words,
                                        SmsCameraControl& cameras, const SendEmailFn& sendEmail) {
  cameras.log(tr(QStringLiteral("SMS Command is received")) + QStringLiteral(": ") + sms.SMSText);
  if (!isKnownSender(sms.SenderPhoneNumber, cameras)) {
    cameras.logAt(LogLevel::Warning, tr(QStringLiteral("SMS Command is refused, the sender is not a phone number of any camera")) +
                QStringLiteral(": ") + sms.SenderPhoneNumber);
    return std::nullopt;
  }

  QString parameter;
  const Command command = matchCommand(sms.SMSText, words, &parameter);
  if (command == Command::None) {
    const QString text = tr(QStringLiteral("SMS Command is not recognized")) + QStringLiteral(": ") + sms.SMSText;
    cameras.log(text);
    return replyTo(sms, text);
  }

  const QVector<int> matched = matchingCameras(parameter, cameras);
  if (matched.isEmpty()) {
    const QString text = trFill(
        QStringLiteral("Specified cameras do not exist. Therefore cannot run the command \"%s\""), {sms.SMSText});
    cameras.log(text);
    return replyTo(sms, text);
  }

  switch (command) {
    case Command::Off:
    case Command::On: {
      const bool on = command == Command::On;
      QString names;
      for (int i : matched) {
        cameras.setMonitoring(i, on);
        names += cameras.cameraTitle(i) + QStringLiteral(", ");
      }
      if (parameter.isEmpty())
        return replyTo(sms, tr(on ? QStringLiteral("Monitoring is started on all cameras")
                                  : QStringLiteral("Monitoring is stopped on all cameras")));
      return replyTo(sms, tr(on ? QStringLiteral("Monitoring is started on cameras:")
                                : QStringLiteral("Monitoring is stopped on cameras:")) + names);
    }
    case Command::Status: {
      QString text = tr(QStringLiteral("Status of cameras:"));
      for (int i : matched) {
        const bool working = cameras.cameraWorking(i);
        const QString detection = !working ? QString()
                                  : cameras.monitoringEnabled(i) ? tr(QStringLiteral("monitoring OK"))
                                                                 : tr(QStringLiteral("monitoring is OFF"));
        text += cameras.cameraTitle(i) + u':' +
                tr(working ? QStringLiteral("working OK") : QStringLiteral("NOT working")) +
                QStringLiteral(", ") + detection + QStringLiteral("; ");
      }
      return replyTo(sms, text);
    }
    case Command::Shot: {
      bool emailed = false;
      for (int i : matched) {
        if (!cameras.sendsEmail(i)) continue;
        emailed = true;
        cameras.refreshInitialSnapshots(i);
        cameras.captureSnapshot(i);
        if (sendEmail) sendEmail(cameras.snapshotEmailJob(i));
      }
      if (emailed) return std::nullopt;
      const QString text =
          tr(QStringLiteral("Email delivery is disabled in cameras settings. Cannot send snapshot to your email."));
      cameras.log(text);
      return replyTo(sms, text);
    }
    case Command::None:
      break;
  }
  return std::nullopt;
}

}  // namespace qv
