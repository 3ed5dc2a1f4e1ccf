#pragma once
// The media player window: the recordings and snapshots of every camera's output folder, a
// filter panel on the left, and on the right the picture of the selected file played by the
// engine's player, its position slider and the transport controls.
#include <QDateTime>
#include <QDialog>
#include <QIcon>
#include <QUrl>
#include <functional>
#include <memory>

#include "engine/player/MediaFilePlayer.h"
#include "media/MediaLibrary.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QSplitter;
class QTableWidget;
class QTimer;
class QToolButton;

namespace qv {

class CameraList;
class Clock;
class TPlayerConfForm;
class PlayerPicture;

class TPlayerForm : public QDialog {
  Q_OBJECT
public:
  // `clock` tells today's date (null: the wall clock); the From/to pickers start there.
  explicit TPlayerForm(const CameraList& cameras, QWidget* parent = nullptr,
                       const Clock* clock = nullptr);
  ~TPlayerForm() override;

  // Opens the window on a fresh listing of the output folders, modal to the whole program but
  // without a nested event loop (the cameras' timers keep running as they are); with
  // `filename`, that file is selected and played at once. A missing file is reported and the
  // window stays shut (returns false).
  bool ShowPlayer(const QString& filename);
  // ShowPlayer without showing: the lists are rebuilt and the row selected; the caller shows
  // the window (play starts on show when a file was given).
  bool PreparePlayer(const QString& filename);

  // Re-reads the check boxes, the camera list and the date range into the shown list.
  void FilterMediaFilesAndShowOnStringGrid();
  void UpdatePathToFileOnLabel(int row);

  // --- the controls, as the buttons press them ---
  void PlayClick();
  void StopClick();
  void PreviousClick();
  void NextClick();
  void StepBackClick();
  void StepForwardClick();
  void ConfigureClick();
  void OpenFolderClick();
  void HelpClick();

  // --- for the program and its tests ---
  MediaFilePlayer& player() { return *m_player; }
  TPlayerConfForm& confForm() const { return *m_conf; }
  const MediaFileList& shownFiles() const { return m_shown; }
  QTableWidget* fileGrid() const { return m_grid; }
  QLabel* pathLabel() const { return m_pathLabel; }
  QWidget* picture() const;
  QSlider* positionSlider() const { return m_position; }
  QComboBox* dateRangeBox() const { return m_dateRange; }
  QDateEdit* fromPicker() const { return m_from; }
  QDateEdit* toPicker() const { return m_to; }
  QCheckBox* videosBox() const { return m_videos; }
  QCheckBox* snapshotsBox() const { return m_snapshots; }
  QCheckBox* commonBox() const { return m_common; }
  QCheckBox* alertsBox() const { return m_alerts; }
  QListWidget* cameraList() const { return m_cameraList; }
  // The seven controls left to right, then "Open output folder".
  QList<QToolButton*> controlButtons() const;
  QToolButton* controlButton(const char* objectName) const;
  QToolButton* openFolderButton() const { return m_openFolder; }
  QDateTime DateTimeStart() const { return m_start; }
  QDateTime DateTimeEnd() const { return m_end; }
  // The selected row, -1 for none.
  int selectedRow() const;
  void selectRow(int row);

  // Where "today" comes from; null restores the wall clock.
  void setClock(const Clock* clock) { m_clock = clock; }
  // How folders and web pages reach the system; tests record them instead.
  void setUrlOpener(std::function<bool(const QUrl&)> opener) { m_openUrl = std::move(opener); }
  // The named D-Bus connection "Open output folder" asks the file manager on; empty (the
  // default) is the session bus.
  void setFileManagerBus(const QString& connectionName) { m_fileManagerBus = connectionName; }

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildUi();
  void translateTexts();
  void resetFilters();
  void applyDateRange();
  void onRowChanged();
  void onPlayerState(MediaFilePlayer::State state);
  void refreshPosition();
  void setControlsActive(bool active);
  QDate today() const;
  QString selectedFile() const;
  bool openUrl(const QUrl& url);

  const CameraList& m_cameras;
  const Clock* m_clock = nullptr;
  std::function<bool(const QUrl&)> m_openUrl;
  QString m_fileManagerBus;
  std::unique_ptr<MediaFilePlayer> m_player;
  MediaFileList m_loaded;
  MediaFileList m_shown;
  QDateTime m_start;
  QDateTime m_end;
  bool m_playOnShow = false;
  bool m_refilling = false;
  bool m_sliderHeld = false;

  QComboBox* m_dateRange = nullptr;
  QLabel* m_fromLabel = nullptr;
  QLabel* m_toLabel = nullptr;
  QDateEdit* m_from = nullptr;
  QDateEdit* m_to = nullptr;
  QCheckBox* m_videos = nullptr;
  QCheckBox* m_snapshots = nullptr;
  QCheckBox* m_common = nullptr;
  QCheckBox* m_alerts = nullptr;
  QListWidget* m_cameraList = nullptr;
  QTableWidget* m_grid = nullptr;
  QSplitter* m_splitter = nullptr;
  QLabel* m_pathLabel = nullptr;
  QToolButton* m_openFolder = nullptr;
  PlayerPicture* m_picture = nullptr;
  QSlider* m_position = nullptr;
  QToolButton* m_stop = nullptr;
  QToolButton* m_previous = nullptr;
  QToolButton* m_stepBack = nullptr;
  QToolButton* m_play = nullptr;
  QToolButton* m_stepForward = nullptr;
  QToolButton* m_next = nullptr;
  QToolButton* m_configure = nullptr;
  QPushButton* m_help = nullptr;
  QPushButton* m_close = nullptr;
  QTimer* m_positionTimer = nullptr;
  TPlayerConfForm* m_conf = nullptr;
  QIcon m_playIcon;
  QIcon m_pauseIcon;
  QString m_fullPath;  // the path label's text before eliding
};

}  // namespace qv
