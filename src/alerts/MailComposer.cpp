#include "alerts/MailComposer.h"

#include "alerts/AlertText.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace qv {

QStringList newSnapshotsNewestFirst(const QStringList& listing, const QStringList& initialSnapshots) {
  QSet<QString> initial;
  for (const QString& p : initialSnapshots) initial.insert(p.toLower());
  QStringList out;
  for (qsizetype i = listing.size() - 1; i >= 0; --i) {
    const QString& path = listing.at(i);
    if (initial.contains(path.toLower())) continue;
    if (QFileInfo(path).isFile()) out.append(path);
  }
  return out;
}

AttachmentSet readAttachments(const QStringList& paths, qint64 maxTotalBytes) {
  AttachmentSet out;
  qint64 room = std::max<qint64>(0, maxTotalBytes);
  for (const QString& path : paths) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;  // deleted between listing and attaching
    const QString name = QFileInfo(path).fileName();
    // Read one byte past the room: a file that grew since it was listed is caught too.
    QByteArray content = file.size() > room ? QByteArray() : file.read(room + 1);
    if (file.size() > room || content.size() > room) {
      out.leftOut.append(name);
      continue;
    }
    room -= content.size();
    out.files.append({name, std::move(content)});
  }
  return out;
}

MimeMessage composeCameraEmail(TEmailType type, const QString& appTitle, const QString& cameraTitle,
                               const EmailSettings& settings, QVector<MailAttachment> attachments,
                               const QDateTime& now, const QStringList& leftOut) {
  MimeMessage m;
  m.fromAddress = settings.notification_SMTPFrom;
  m.fromName = appTitle;
  m.recipients = splitRecipients(settings.notification_SMTPRecipient);
  m.date = now;
  const QString stamp = alertTimestamp(now) + QStringLiteral(" - ");
  if (type == TEmailType::etAlert) {
    m.subject = trFill(QStringLiteral("ALERT from %s"), {appTitle});
    m.bodyText = stamp + trFill(QStringLiteral("A movement has been detected by camera %s"), {cameraTitle});
  } else {
    m.subject = trFill(QStringLiteral("Snapshot from %s"), {appTitle});
    m.bodyText = stamp + (attachments.isEmpty()
                              ? trFill(QStringLiteral("%s was not able to make a snapshot with camera %s"),
                                       {appTitle, cameraTitle})
                              : trFill(QStringLiteral("Here is snapshot made with camera %s"), {cameraTitle}));
  }
  if (!leftOut.isEmpty())
    m.bodyText += QStringLiteral("\n") +
                  trFill(QStringLiteral("Not attached, the e-mail would have been too large: %s"),
                         {leftOut.join(QStringLiteral(", "))});
  // Plain sentences in an HTML part: a title such as "<b>Gate</b>" must show as typed.
  m.bodyText = m.bodyText.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>\r\n"));
  m.attachments = std::move(attachments);
  return m;
}

MimeMessage composeTestEmail(const QString& appTitle, const QString& from, const QString& to,
                             const QDateTime& now) {
  MimeMessage m;
  m.fromAddress = from;
  m.fromName = appTitle;
  m.recipients = splitRecipients(to);
  m.date = now;
  m.subject = trFill(QStringLiteral("Test Alert from %s"), {appTitle});
  m.bodyText = trFill(QStringLiteral("This is a test message sent from %s."), {appTitle});
  m.bodyContentType = QStringLiteral("text/plain");
  m.multipart = false;
  return m;
}

}  // namespace qv
