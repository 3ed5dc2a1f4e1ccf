#include "core/CameraStore.h"

#include <QFileInfo>
#include <algorithm>

#include "core/AtomicFile.h"
#include "core/CameraList.h"
#include "core/CameraTitle.h"
#include "core/DatedBackup.h"
#include "core/SettingsStore.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/Prompt.h"
#include "core/startup/Translation.h"
#include "platform/Log.h"

namespace qv {
namespace {

// Fills the "%s" of a translated text in order; a value that itself holds "%s" stays as it is.
QString filled(const QString& translated, const QStringList& values) {
  QString text = translated;
  qsizetype from = 0;
  for (const QString& value : values) {
    const qsizetype at = text.indexOf(QLatin1String("%s"), from);
    if (at < 0) break;
    text.replace(at, 2, value);
    from = at + value.size();
  }
  return text;
}

QString withTitle(const QString& translated, const QString& title) {
  return filled(translated, {title});
}

}  // namespace

CameraStore::CameraStore(const SettingsStore& settings, CameraList& cameras)
    : m_settings(settings), m_cameras(cameras) {}

QString CameraStore::camerasFilePath() const {
  return m_settings.filePath(QStringLiteral("cameras.dat"));
}

QString CameraStore::startupFile(const QString& firstArgument) const {
  if (firstArgument.endsWith(QLatin1String(".cams"), Qt::CaseSensitive)) return firstArgument;
  if (QFileInfo::exists(camerasFilePath())) return camerasFilePath();
  const QString old = m_settings.filePath(QStringLiteral("cam.dat"));
  if (QFileInfo::exists(old)) return old;
  return {};
}

bool CameraStore::confirm(const QString& text, bool safeDefault) const {
  // Without a prompt of its own the store asks the program's; with nobody to ask at all, the
  // safe default holds.
  Prompt* prompt = m_prompt ? m_prompt : errorReportPrompt();
  return prompt ? prompt->askYesNo(text, safeDefault) : safeDefault;
}

CameraStore::LoadResult CameraStore::readFile(const QString& path, CamerasDecodeResult& decoded,
                                              QByteArray* content) const {
  LoadResult result;
  result.path = path;
  const auto data = readWholeFile(path);
  if (!data) {
    reportError(couldNotLoadText(path), true);
    return result;
  }
  result.opened = true;
  decoded = decodeCamerasFile(*data, m_settings.defaultOutputFolder());
  result.complete = decoded.complete;
  if (content) *content = *data;
  return result;
}

bool CameraStore::confirmReplacingStored(const QString& camsFile) const {
  // A .cams file that cannot be read replaces nothing (the failed load keeps the stored file),
  // so there is nothing to ask.
  const QString stored = startupFile(QString());
  if (stored.isEmpty() || !QFileInfo(camsFile).isFile()) return true;
  const auto data = readWholeFile(stored);
  if (!data) return true;
  const CamerasDecodeResult storedList = decodeCamerasFile(*data, m_settings.defaultOutputFolder());
  const std::size_t count = storedList.cameras.size();
  if (count == 0) return true;
  // The same cameras again (a .cams file started with every time, whose list was stored at the
  // last shutdown) replace nothing either.
  if (const auto cams = readWholeFile(camsFile)) {
    const CamerasDecodeResult camsList = decodeCamerasFile(*cams, m_settings.defaultOutputFolder());
    if (camsList.complete &&
        std::equal(camsList.cameras.begin(), camsList.cameras.end(), storedList.cameras.begin(),
                   storedList.cameras.end(), [](const CameraRecord& a, const CameraRecord& b) {
                     return a.settings == b.settings;
                   }))
      return true;
  }
  // Headless (nobody to ask) loads the file as documented; the dated backup keeps the stored
  // list.
  const QString question = tr(QStringLiteral(
      "Replace the cameras you have (%s) with the cameras of %s? Your current cameras are kept in "
      "a backup file."));
  return confirm(filled(question, {QString::number(count), camsFile}), true);
}

void CameraStore::adoptTitle(TCameraSettings& settings, bool numberRepeats) const {
  const QString raw = settings.CustomTitle;
  QString title = cleanCameraTitle(raw, tr(QStringLiteral("Camera")));
  if (numberRepeats) title = uniqueCameraTitle(title, m_cameras);
  settings.CustomTitle = title;
  if (title != raw)
    logLine(LogLevel::Warning,
            withTitle(tr(QStringLiteral("The title of camera %s was changed when it was loaded: "
                                        "titles must be unique and usable in file names.")),
                      title));
}

CameraStore::LoadResult CameraStore::loadAtStartup(const QString& firstArgument) {
  m_startupLoadFailed = false;
  m_changed = false;
  m_known.reset();
  QString path = startupFile(firstArgument);
  if (path.isEmpty()) return {};
  if (path == firstArgument && !confirmReplacingStored(path)) {
    logLine(tr(QStringLiteral("The stored cameras are loaded instead of ")) + firstArgument);
    path = startupFile(QString());
  }
  CamerasDecodeResult decoded;
  QByteArray content;
  LoadResult result = readFile(path, decoded, &content);
  m_startupLoadFailed = !result.opened || !result.complete;
  if (!result.opened) return result;
  // The list this run starts from: writing it back is no replacement of the stored list.
  if (result.complete && path == camerasFilePath()) m_known = content;
  if (decoded.headerComplete) {
    result.grid = decoded.grid;
    if (m_grid) m_grid(decoded.grid);
  }
  for (CameraRecord& rec : decoded.cameras) {
    adoptTitle(rec.settings, true);
    TCamera& cam = m_cameras.append(std::make_unique<TCamera>(rec.settings));
    cam.GridColumn = rec.gridColumn;
    cam.GridRow = rec.gridRow;
    ++result.added;
    if (m_create) m_create(cam, rec.gridColumn, rec.gridRow);
  }
  if (!result.complete) reportError(couldNotLoadText(path), true);
  return result;
}

CameraStore::LoadResult CameraStore::importFrom(const QString& path) {
  CamerasDecodeResult decoded;
  LoadResult result = readFile(path, decoded);
  if (!result.opened) return result;
  for (CameraRecord& rec : decoded.cameras) {
    if (rec.settings.Kind == 1) continue;  // webcams belong to the machine that exported them
    adoptTitle(rec.settings, false);
    if (!confirm(withTitle(tr(QStringLiteral("Import camera %s ?")), rec.settings.CustomTitle),
                 false))
      continue;
    const QString title = uniqueCameraTitle(rec.settings.CustomTitle, m_cameras);
    rec.settings.CustomTitle = title;
    TCamera& cam = m_cameras.append(std::make_unique<TCamera>(rec.settings));
    ++result.added;
    m_changed = true;
    if (m_arrange) m_arrange(m_cameras.count());
    if (m_create) m_create(cam, -1, -1);
    logLine(withTitle(tr(QStringLiteral("Added new camera %s")), title));
  }
  if (!result.complete) reportError(couldNotLoadText(path), true);
  return result;
}

bool CameraStore::save(const CameraGridLayout& grid) {
  markChanged();
  return write(grid);
}

bool CameraStore::saveCurrent(const CameraGridLayout& grid) {
  if (m_startupLoadFailed && !m_changed) {
    logLine(LogLevel::Warning,
            tr(QStringLiteral(
                "The cameras were not loaded completely, so the camera file is kept as it was: ")) +
                camerasFilePath());
    return false;
  }
  return write(grid);
}

bool CameraStore::write(const CameraGridLayout& grid) {
  // cameras.dat.bak holds the content before every change; a list that did not come from
  // cameras.dat (a .cams file, a load cut short, a file changed behind this run's back) also
  // stays as a dated backup, so that replacing the list twice loses nothing.
  return writeDataFile(camerasFilePath(), encodeCamerasFile(grid, m_cameras), m_known,
                       tr(QStringLiteral("Could not keep the previous camera file as ")));
}

CameraStore::ExportResult CameraStore::exportTo(const QString& target,
                                                const CameraGridLayout& grid) {
  const QString source = camerasFilePath();
  if (!QFileInfo(source).isFile()) return ExportResult::NoCameraFile;
  // An export is no change: after a failed load the file on disk is what gets copied.
  saveCurrent(grid);
  if (QFileInfo::exists(target) &&
      !confirm(tr(QStringLiteral("File already exists. Rewrite?")), false))
    return ExportResult::Declined;
  // The copy holds the same passwords as cameras.dat, so it gets the same care.
  const auto data = readWholeFile(source);
  if (!data || !writeFileAtomically(target, *data)) return ExportResult::CopyFailed;
  return ExportResult::Copied;
}

}  // namespace qv
