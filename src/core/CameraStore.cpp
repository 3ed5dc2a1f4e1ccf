#include "core/CameraStore.h"

#include <QFileInfo>

#include "core/AtomicFile.h"
#include "core/CameraList.h"
#include "core/SettingsStore.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/Prompt.h"
#include "core/startup/Translation.h"
#include "platform/Log.h"

namespace qv {
namespace {

// Fills the first "%s" of a translated text; a title that itself holds "%s" stays as it is.
QString withTitle(const QString& translated, const QString& title) {
  QString text = translated;
  const qsizetype at = text.indexOf(QLatin1String("%s"));
  if (at >= 0) text.replace(at, 2, title);
  return text;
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

bool CameraStore::confirm(const QString& text) const {
  // Without a prompt of its own the store asks the program's; with nobody to ask at all,
  // things stay as they are.
  Prompt* prompt = m_prompt ? m_prompt : errorReportPrompt();
  return prompt && prompt->askYesNo(text, false);
}

CameraStore::LoadResult CameraStore::readFile(const QString& path,
                                              CamerasDecodeResult& decoded) const {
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
  return result;
}

CameraStore::LoadResult CameraStore::loadAtStartup(const QString& firstArgument) {
  m_startupLoadFailed = false;
  m_changed = false;
  const QString path = startupFile(firstArgument);
  if (path.isEmpty()) return {};
  CamerasDecodeResult decoded;
  LoadResult result = readFile(path, decoded);
  m_startupLoadFailed = !result.opened || !result.complete;
  if (!result.opened) return result;
  if (decoded.headerComplete) {
    result.grid = decoded.grid;
    if (m_grid) m_grid(decoded.grid);
  }
  for (CameraRecord& rec : decoded.cameras) {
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
    const QString asRead = rec.settings.CustomTitle;
    if (!confirm(withTitle(tr(QStringLiteral("Import camera %s ?")), asRead))) continue;
    QString title = asRead;
    for (int n = 2; m_cameras.hasTitle(title); ++n)
      title = asRead + QStringLiteral(" (") + QString::number(n) + u')';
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
    logLine(LogLevel::Warning, tr(QStringLiteral("The cameras were not loaded completely, so the camera file is kept as it was: ")) +
            camerasFilePath());
    return false;
  }
  return write(grid);
}

bool CameraStore::write(const CameraGridLayout& grid) {
  const QString path = camerasFilePath();
  const QByteArray content = encodeCamerasFile(grid, m_cameras);
  const std::optional<QByteArray> previous = readWholeFile(path);
  if (!writeFileAtomically(path, content)) {
    reportError(couldNotSaveText(path), false);
    return false;
  }
  // Kept only once the new content is in place, so a failed write leaves no stray copy; an
  // unchanged content keeps the older backup.
  if (previous && *previous != content && !writeFileAtomically(path + QStringLiteral(".bak"), *previous))
    logLine(LogLevel::Error, tr(QStringLiteral("Could not keep the previous camera file as ")) + path +
            QStringLiteral(".bak"));
  return true;
}

CameraStore::ExportResult CameraStore::exportTo(const QString& target,
                                                const CameraGridLayout& grid) {
  const QString source = camerasFilePath();
  if (!QFileInfo(source).isFile()) return ExportResult::NoCameraFile;
  // An export is no change: after a failed load the file on disk is what gets copied.
  saveCurrent(grid);
  if (QFileInfo::exists(target) && !confirm(tr(QStringLiteral("File already exists. Rewrite?"))))
    return ExportResult::Declined;
  // The copy holds the same passwords as cameras.dat, so it gets the same care.
  const auto data = readWholeFile(source);
  if (!data || !writeFileAtomically(target, *data)) return ExportResult::CopyFailed;
  return ExportResult::Copied;
}

}  // namespace qv
