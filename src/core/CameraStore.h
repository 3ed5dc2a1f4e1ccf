#pragma once
// cameras.dat: loading the cameras at start (or from a .cams file named on the command line),
// importing network cameras from a .cams file, saving, and exporting a copy.
//
// A camera file that failed to load (missing, unreadable, cut short) leaves the list with only
// what was read; writing that list back would destroy the cameras the load missed. So the
// file is not replaced at shutdown or before an export until the user has changed the cameras,
// and whenever cameras.dat is replaced its previous content stays in cameras.dat.bak. A list that
// did not come whole from cameras.dat (a .cams file named on the command line, a load cut
// short) is a replacement of the stored list: its first write also keeps the stored content as a
// dated backup (DatedBackup.h). Titles read from any camera file are cleaned (CameraTitle.h).
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "core/CamerasFile.h"

namespace qv {

class CameraList;
class Prompt;
class SettingsStore;

class CameraStore {
public:
  // Brings a camera that was just appended to the list to life in the grid cell (column, row);
  // -1, -1 puts it in the next free cell. The camera runtime fills it (GrabberCreate, then
  // GrabberConnect).
  using CreateHook = std::function<void(TCamera& camera, int column, int row)>;
  // Start-up only: replace the grid's columns and rows by the stored ones, before any camera is
  // created.
  using GridHook = std::function<void(const CameraGridLayout& grid)>;
  // Import only: let the grid grow to hold `cameraCount` cameras with equal shares.
  using ArrangeHook = std::function<void(int cameraCount)>;

  CameraStore(const SettingsStore& settings, CameraList& cameras);

  // The prompt that asks the import and export questions; by default the program's own
  // (the one the error report uses).
  void setPrompt(Prompt* prompt) { m_prompt = prompt; }
  void setCreateHook(CreateHook hook) { m_create = std::move(hook); }
  void setGridHook(GridHook hook) { m_grid = std::move(hook); }
  void setArrangeHook(ArrangeHook hook) { m_arrange = std::move(hook); }

  QString camerasFilePath() const;
  // The file start-up reads: the first command-line parameter when it ends in ".cams", else
  // cameras.dat, else cam.dat; empty when there is none.
  QString startupFile(const QString& firstArgument) const;

  struct LoadResult {
    QString path;                          // the file read; empty when there was none
    bool opened = false;                   // the file existed and could be read
    bool complete = false;                 // every camera it announced was read
    std::optional<CameraGridLayout> grid;  // the stored grid (start-up), when its header was whole
    int added = 0;                         // cameras appended to the list
  };

  // Start-up mode: rebuilds the grid and appends every stored camera in its stored cell. A .cams
  // file named by `firstArgument` that would replace a stored list of cameras is loaded only
  // after the prompt says Yes ("Replace the cameras you have (%s) ..."; the safe default, taken
  // where nobody can be asked, is Yes); on No the stored cameras load instead.
  LoadResult loadAtStartup(const QString& firstArgument);
  // Import mode: the grid stays; each network camera is offered ("Import camera %s ?") and, when
  // accepted, appended under a title no other camera has.
  LoadResult importFrom(const QString& path);

  // The user changed the cameras (added, edited, removed, imported, moved in the grid): from now
  // on the list is theirs, even after a failed load, and may replace the file.
  void markChanged() { m_changed = true; }
  bool changedSinceLoad() const { return m_changed; }
  // The start-up file could not be opened or was cut short.
  bool startupLoadFailed() const { return m_startupLoadFailed; }

  // The write after the user changed the cameras (added, edited, removed, imported): marks the
  // change, then writes the grid and the whole list to cameras.dat; a failure is reported.
  bool save(const CameraGridLayout& grid);
  // The write of the list as it stands, without marking a change (at shutdown, before an
  // export): skipped, leaving the file as it is, when the start-up load failed and nothing was
  // changed since. Returns whether the file now holds the list.
  bool saveCurrent(const CameraGridLayout& grid);

  enum class ExportResult { NoCameraFile, Declined, Copied, CopyFailed };
  // Saves (as at shutdown), then copies cameras.dat byte for byte to `target` (asking before
  // replacing it).
  ExportResult exportTo(const QString& target, const CameraGridLayout& grid);

private:
  bool confirm(const QString& text, bool safeDefault) const;
  LoadResult readFile(const QString& path, CamerasDecodeResult& decoded,
                      QByteArray* content = nullptr) const;
  bool confirmReplacingStored(const QString& camsFile) const;
  // Cleans a title read from a file; at start-up also numbers a repeated one.
  void adoptTitle(TCameraSettings& settings, bool numberRepeats) const;
  bool write(const CameraGridLayout& grid);

  const SettingsStore& m_settings;
  CameraList& m_cameras;
  Prompt* m_prompt = nullptr;
  CreateHook m_create;
  GridHook m_grid;
  ArrangeHook m_arrange;
  bool m_startupLoadFailed = false;
  bool m_changed = false;
  // What cameras.dat held when this run read it whole or last wrote it; empty when the list
  // did not come from it.
  std::optional<QByteArray> m_known;
};

}  // namespace qv
