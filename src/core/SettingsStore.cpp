#include "core/SettingsStore.h"

#include <QFileInfo>

#include "core/AtomicFile.h"
#include "core/DatedBackup.h"
#include "core/SettingsFile.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/Translation.h"
#include "platform/Log.h"

namespace qv {

QString couldNotLoadText(const QString& path) {
  return tr(QStringLiteral(
             "Could not load settings. Please check the possibility to read from file ")) +
         path;
}

QString couldNotSaveText(const QString& path) {
  return tr(QStringLiteral(
             "Could not save settings. Please check the possibility to write to file ")) +
         path;
}

QString keptBackupText(const QString& path, const QString& backup) {
  QString text = tr(QStringLiteral("The previous content of %s is kept in %s"));
  qsizetype from = 0;
  for (const QString& value : {path, backup}) {
    const qsizetype at = text.indexOf(QLatin1String("%s"), from);
    if (at < 0) break;
    text.replace(at, 2, value);
    from = at + value.size();
  }
  return text;
}

SettingsStore::SettingsStore(QString dataDirectory) : m_dataDirectory(std::move(dataDirectory)) {
  while (m_dataDirectory.size() > 1 && m_dataDirectory.endsWith(u'/')) m_dataDirectory.chop(1);
}

QString SettingsStore::defaultOutputFolder() const {
  return m_outputFolderFromFile.isEmpty() ? defaultRecordingsFolder() : m_outputFolderFromFile;
}

bool SettingsStore::readSettings(TGlobalSettings& settings) {
  m_loadFailed = false;
  m_changed = false;
  m_known.reset();
  QString path = settingsFilePath();
  if (!QFileInfo::exists(path)) {
    path = filePath(QStringLiteral("set.dat"));
    if (!QFileInfo::exists(path)) return false;
  }
  const auto data = readWholeFile(path);
  if (!data) {
    m_loadFailed = true;
    reportError(couldNotLoadText(path), true);
    return false;
  }
  const SettingsDecodeResult result = decodeSettingsFile(*data, settings);
  if (!result.defaultOutputFolder.isEmpty()) m_outputFolderFromFile = result.defaultOutputFolder;
  if (!result.complete) {
    m_loadFailed = true;
    reportError(couldNotLoadText(path), true);
  } else if (path == settingsFilePath()) {
    m_known = *data;
  }
  return true;
}

bool SettingsStore::writeSettings(const TGlobalSettings& settings) {
  m_changed = true;
  return write(settings);
}

bool SettingsStore::saveCurrent(const TGlobalSettings& settings) {
  if (m_loadFailed && !m_changed) {
    logLine(LogLevel::Warning,
            tr(QStringLiteral("The settings were not loaded completely, so the settings file is "
                              "kept as it was: ")) +
                settingsFilePath());
    return false;
  }
  return write(settings);
}

bool SettingsStore::write(const TGlobalSettings& settings) {
  return writeDataFile(settingsFilePath(), encodeSettingsFile(settings), m_known,
                       tr(QStringLiteral("Could not keep the previous settings file as ")));
}

bool writeDataFile(const QString& path, const QByteArray& content, std::optional<QByteArray>& known,
                   const QString& couldNotKeepText) {
  const DataFileReplacement replaced = replaceDataFile(path, content, known);
  if (!replaced.written) {
    reportError(couldNotSaveText(path), false);
    return false;
  }
  known = content;
  for (const QString& failed : replaced.failedBackups)
    logLine(LogLevel::Error, couldNotKeepText + failed);
  if (!replaced.datedBackup.isEmpty()) logLine(keptBackupText(path, replaced.datedBackup));
  return true;
}

}  // namespace qv
