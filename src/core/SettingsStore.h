#pragma once
// settings.dat in the data directory: reading it at start, rewriting it whenever a program-wide
// setting changes. It also knows the data directory's other fixed paths.
//
// A settings file that could not be read whole leaves the record with defaults where the file
// had the user's values (accounts, passwords); writing it back would destroy them. So automatic
// writes (saveCurrent) leave such a file alone until the user changes a setting (writeSettings).
// Whenever settings.dat is replaced by different content, the previous content stays in
// settings.dat.bak; a file that was not read whole, or changed behind this run's back, is also
// kept as a dated backup (DatedBackup.h).
#include <QByteArray>
#include <QString>
#include <optional>

#include "core/GlobalSettings.h"
#include "platform/AppPaths.h"

namespace qv {

class SettingsStore {
public:
  explicit SettingsStore(QString dataDirectory);

  const QString& dataDirectory() const { return m_dataDirectory; }
  QString filePath(const QString& name) const { return m_dataDirectory + u'/' + name; }
  QString settingsFilePath() const { return filePath(QStringLiteral("settings.dat")); }
  // The data directory's "snapshots_video" folder.
  QString defaultRecordingsFolder() const { return qv::defaultRecordingsFolder(m_dataDirectory); }
  // The folder a settings file named, else the default recordings folder. Cameras from camera
  // files older than version 48 get it.
  QString defaultOutputFolder() const;

  // Reads settings.dat, or set.dat when it is missing, into `settings`. Returns whether a file
  // was found and opened (false is the sign of a first start). An unreadable or short file is
  // reported with the offer to restart; what was read before the failure is kept.
  bool readSettings(TGlobalSettings& settings);
  // The write after the user changed a setting (settings dialog, View menu, language, web
  // port): marks the change, then rewrites settings.dat; a failure is reported and returns
  // false.
  bool writeSettings(const TGlobalSettings& settings);
  // A write the user did not ask for: skipped, leaving the file as it is, while the file read at
  // start was not read whole and no setting was changed since. Returns whether the file now
  // holds `settings`.
  bool saveCurrent(const TGlobalSettings& settings);
  // The file found at start could not be opened or was cut short.
  bool loadFailed() const { return m_loadFailed; }
  bool changedSinceLoad() const { return m_changed; }

private:
  bool write(const TGlobalSettings& settings);

  QString m_dataDirectory;
  QString m_outputFolderFromFile;
  bool m_loadFailed = false;
  bool m_changed = false;
  // What settings.dat held when it was read whole or last written; empty otherwise.
  std::optional<QByteArray> m_known;
};

// The failure texts shared by both data files; `path` is the file concerned.
QString couldNotLoadText(const QString& path);
QString couldNotSaveText(const QString& path);
// The log line after the previous content of `path` was kept as the dated copy `backup`.
QString keptBackupText(const QString& path, const QString& backup);

// Replaces a data file as replaceDataFile() does, reports a failed write, logs the dated copy
// made and the copies that could not be made (`couldNotKeepText` followed by the copy's path),
// and on success remembers `content` as `known`.
bool writeDataFile(const QString& path, const QByteArray& content, std::optional<QByteArray>& known,
                   const QString& couldNotKeepText);

}  // namespace qv
