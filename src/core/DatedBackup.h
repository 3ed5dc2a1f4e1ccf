#pragma once
// Dated copies of a data file's previous content: "<file>.YYYYMMDD-HHMMSS.bak", time in UTC so
// that the names sort in the order they were made whatever the time zone does. Only the newest
// few are kept; files of any other name are never touched.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace qv {

inline constexpr int kKeptDatedBackups = 10;

// The dated backups of `path`, oldest first (full paths).
QStringList datedBackups(const QString& path);

// Writes `content` (atomically, owner-only) as a new dated backup of `path`, then deletes the
// oldest ones beyond `keep`. The name carries `nowUtc`, or one second past the newest existing
// backup when that is not later, so two backups within one second (or after the clock went
// back) still get distinct names in the right order. Returns the backup's path, empty when it
// could not be written (nothing is deleted then).
QString keepDatedBackup(const QString& path, const QByteArray& content,
                        int keep = kKeptDatedBackups,
                        const QDateTime& nowUtc = QDateTime::currentDateTimeUtc());

struct DataFileReplacement {
  bool written = false;       // the file now holds the new content
  QString datedBackup;        // the dated copy made, empty when none was needed
  QStringList failedBackups;  // copies that could not be written (the new content is in place)
};

// Replaces the data file `path` with `content`. Its previous content, when different, is kept as
// "<path>.bak" and, when it is not `known` (what this run last read whole from the file or
// wrote to it), also as a dated backup: content this run did not start from is never lost to a
// later write. The copies are made only once the new content is in place.
DataFileReplacement replaceDataFile(const QString& path, const QByteArray& content,
                                    const std::optional<QByteArray>& known);

}  // namespace qv
