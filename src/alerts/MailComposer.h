#pragma once
// What a camera's e-mails say and carry: subjects and bodies by kind, and which snapshot files
// are attached (the new ones, newest first).
#include "alerts/EmailSettings.h"
#include "alerts/MimeMessage.h"

#include <QDateTime>
#include <QStringList>

namespace qv {

// Walks `listing` from its last entry to its first and keeps each path that is not in
// `initialSnapshots` (compared without regard to case) and that exists as a file.
QStringList newSnapshotsNewestFirst(const QStringList& listing, const QStringList& initialSnapshots);

// What fits in one e-mail: mail servers commonly refuse messages much above this (the encoded
// message is a third larger), and a folder of snapshots can be any size.
constexpr qint64 kMaxAttachedBytes = 20 * 1024 * 1024;

struct AttachmentSet {
  QVector<MailAttachment> files;
  QStringList leftOut;  // names of files that would have passed the size limit
};

// Reads the files as attachments in the given order (newest first) while their total stays
// within `maxTotalBytes`; a file that does not fit is named in `leftOut`, a smaller one after
// it may still fit. A file that vanished or cannot be read is skipped.
AttachmentSet readAttachments(const QStringList& paths, qint64 maxTotalBytes = kMaxAttachedBytes);

// The alert or snapshot e-mail of a camera. The snapshot wording depends on whether anything
// is attached; files left out for size are named at the end of the body. The body is HTML, so
// the texts in it (the camera's title above all) are escaped.
MimeMessage composeCameraEmail(TEmailType type, const QString& appTitle, const QString& cameraTitle,
                               const EmailSettings& settings, QVector<MailAttachment> attachments,
                               const QDateTime& now, const QStringList& leftOut = {});

// The camera dialog's single-part test message.
MimeMessage composeTestEmail(const QString& appTitle, const QString& from, const QString& to,
                             const QDateTime& now);

}  // namespace qv
