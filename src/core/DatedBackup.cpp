#include "core/DatedBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "core/AtomicFile.h"

namespace qv {

namespace {

const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss");
constexpr qsizetype kStampLength = 15;  // YYYYMMDD-HHMMSS

QString backupPath(const QString& path, const QDateTime& stampUtc) {
  return path + u'.' + stampUtc.toString(kStampFormat) + QStringLiteral(".bak");
}

QDateTime stampOf(const QString& backup) {
  const QString stamp = backup.right(kStampLength + 4).left(kStampLength);
  const QDate date = QDate::fromString(stamp.left(8), QStringLiteral("yyyyMMdd"));
  const QTime time = QTime::fromString(stamp.right(6), QStringLiteral("HHmmss"));
  return QDateTime(date, time, Qt::UTC);
}

}  // namespace

QStringList datedBackups(const QString& path) {
  const QFileInfo info(path);
  const QRegularExpression name(QStringLiteral("^") + QRegularExpression::escape(info.fileName()) +
                                QStringLiteral("\\.\\d{8}-\\d{6}\\.bak$"));
  QStringList found;
  const QDir dir = info.absoluteDir();
  for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (name.match(entry).hasMatch()) found << dir.filePath(entry);
  }
  // Same prefix and fixed-width stamps: the name order is the time order.
  std::sort(found.begin(), found.end());
  return found;
}

QString keepDatedBackup(const QString& path, const QByteArray& content, int keep,
                        const QDateTime& nowUtc) {
  QStringList existing = datedBackups(path);
  const QDateTime now = nowUtc.toUTC();
  const QTime whole(now.time().hour(), now.time().minute(), now.time().second());
  QDateTime stamp(now.date(), whole, Qt::UTC);
  if (!existing.isEmpty()) {
    const QDateTime newest = stampOf(existing.last());
    if (newest.isValid() && stamp <= newest) stamp = newest.addSecs(1);
  }
  QString target = backupPath(path, stamp);
  while (QFileInfo::exists(target)) {  // a name the sort could not place (an invalid date)
    stamp = stamp.addSecs(1);
    target = backupPath(path, stamp);
  }
  if (!writeFileAtomically(target, content)) return {};
  existing << target;
  std::sort(existing.begin(), existing.end());
  for (qsizetype i = 0; i + std::max(keep, 1) < existing.size(); ++i) QFile::remove(existing.at(i));
  return target;
}

DataFileReplacement replaceDataFile(const QString& path, const QByteArray& content,
                                    const std::optional<QByteArray>& known) {
  DataFileReplacement result;
  const std::optional<QByteArray> previous = readWholeFile(path);
  if (!writeFileAtomically(path, content)) return result;
  result.written = true;
  if (!previous || *previous == content) return result;
  const QString bak = path + QStringLiteral(".bak");
  if (!writeFileAtomically(bak, *previous)) result.failedBackups << bak;
  if (known && *known == *previous) return result;
  result.datedBackup = keepDatedBackup(path, *previous);
  if (result.datedBackup.isEmpty())
    result.failedBackups << path + QStringLiteral(".YYYYMMDD-HHMMSS.bak");
  return result;
}

}  // namespace qv
