/*
 * Runs the modal media player dialog. The left panel holds the filters and the file grid; the
 * right panel holds the picture, the position slider and the controls, all driven by a
 * MediaFilePlayer. PreparePlayer loads every camera's media files into m_loaded.
 * FilterMediaFilesAndShowOnStringGrid narrows them by the filters into m_shown and refills the
 * grid, whose rows index m_shown one to one. While the grid and the filters are rebuilt by code,
 * m_refilling keeps the selection and camera-tick handlers from reacting. The player's state
 * signal swaps the play and pause icon and runs a 200 ms timer that moves the position slider
 * while playing.
 */
#include "ui/player/TPlayerForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/CameraList.h"
#include "core/Clock.h"
#include "core/startup/Branding.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/Translation.h"
#include "ui/player/FileManagerReveal.h"
#include "ui/player/PlayerIcons.h"
#include "ui/player/TPlayerConfForm.h"

namespace qv {

// The player's picture: the engine's latest frame scaled into the widget, black while nothing
// plays (the engine keeps the first frame of a stopped file; it is not shown).
class PlayerPicture : public QWidget {
public:
  // The widget fills its whole area black on every paint, so it is marked opaque.
  PlayerPicture(MediaFilePlayer& player, QWidget* parent) : QWidget(parent), m_player(player) {
    setMinimumSize(320, 240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // A Closed or Stopped engine leaves the picture black even if it holds a frame.
    const auto state = m_player.PlayerState();
    if (state != MediaFilePlayer::State::Playing && state != MediaFilePlayer::State::Paused) return;
    const QImage frame = m_player.LastFrame();
    if (frame.isNull()) return;
    // Example: a 640x480 frame in an 800x400 widget scales to 533x400 and is drawn at x 133, y 0.
    const QSize size = frame.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, frame);
  }

private:
  MediaFilePlayer& m_player;
};

namespace {

// Each control gets the icon at 32x32, the size PlayerIcons draws, and never takes keyboard focus.
QToolButton* makeControl(QWidget* parent, const char* name, PlayerIcon icon) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(playerIcon(icon));
  button->setIconSize(QSize(32, 32));
  // Raised only under the pointer and sunk while pressed: the press feedback of the controls.
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

// The icons are built before buildUi and the texts after it, because they are applied to widgets
// that buildUi creates. The final onPlayerState call brings the play icon and the timer in line
// with the engine's starting state.
TPlayerForm::TPlayerForm(const CameraList& cameras, QWidget* parent, const Clock* clock)
    : QDialog(parent),
      m_cameras(cameras),
      m_clock(clock),
      m_player(std::make_unique<MediaFilePlayer>()) {
  setObjectName(QStringLiteral("PlayerForm"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  setModal(true);
  m_conf = new TPlayerConfForm(this);
  m_playIcon = playerIcon(PlayerIcon::Play);
  m_pauseIcon = playerIcon(PlayerIcon::Pause);
  buildUi();
  translateTexts();
  // Both date edits start at today, so choosing Custom Range first covers only today.
  const QDate now = today();
  m_from->setDate(now);
  m_to->setDate(now);
  resetFilters();
  connect(m_player.get(), &MediaFilePlayer::stateChanged, this, &TPlayerForm::onPlayerState);
  connect(m_player.get(), &MediaFilePlayer::frameAvailable, this, [this] {
    m_picture->update();
    refreshPosition();
  });
  connect(m_conf, &TPlayerConfForm::speedRatioChanged, this,
          [this](double ratio) { m_player->setPlayerSpeedRatio(ratio); });
  onPlayerState(m_player->PlayerState());
  resize(1000, 640);
}

// Closes the engine before the unique_ptr member destroys it after this body.
TPlayerForm::~TPlayerForm() { m_player->ClosePlayer(); }

void TPlayerForm::buildUi() {
  auto* outer = new QVBoxLayout(this);
  m_splitter = new QSplitter(Qt::Horizontal, this);
  outer->addWidget(m_splitter, 1);

  // Filter panel and file grid.
  auto* left = new QWidget(m_splitter);
  auto* l = new QVBoxLayout(left);
  l->setContentsMargins(0, 0, 0, 0);
  // Caption labels are created empty; translateTexts finds them by their creation order among the
  // left panel's direct child labels, so adding or moving labels here changes which caption each
  // one gets.
  l->addWidget(new QLabel(left));  // "Date range:"
  m_dateRange = new QComboBox(left);
  m_dateRange->setObjectName(QStringLiteral("dateRange"));
  // Seven empty items, in DateRange order, are filled by translateTexts.
  for (int i = 0; i < 7; ++i) m_dateRange->addItem(QString());
  l->addWidget(m_dateRange);
  auto* custom = new QHBoxLayout;
  m_fromLabel = new QLabel(left);
  m_from = new QDateEdit(left);
  m_from->setCalendarPopup(true);
  m_toLabel = new QLabel(left);
  m_to = new QDateEdit(left);
  m_to->setCalendarPopup(true);
  custom->addWidget(m_fromLabel);
  custom->addWidget(m_from, 1);
  custom->addWidget(m_toLabel);
  custom->addWidget(m_to, 1);
  l->addLayout(custom);
  l->addWidget(new QLabel(left));  // "Media Type: "
  m_videos = new QCheckBox(left);
  m_snapshots = new QCheckBox(left);
  l->addWidget(m_videos);
  l->addWidget(m_snapshots);
  l->addWidget(new QLabel(left));  // "Recordings:"
  m_common = new QCheckBox(left);
  m_alerts = new QCheckBox(left);
  l->addWidget(m_common);
  l->addWidget(m_alerts);
  l->addWidget(new QLabel(left));  // "Cameras:"
  m_cameraList = new QListWidget(left);
  m_cameraList->setMaximumHeight(110);
  l->addWidget(m_cameraList);
  l->addWidget(new QLabel(left));  // "Choose file for playback:"
  m_grid = new QTableWidget(0, 3, left);
  m_grid->setObjectName(QStringLiteral("fileGrid"));
  m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grid->verticalHeader()->hide();
  m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  m_grid->setColumnWidth(0, 81);
  m_grid->setColumnWidth(1, 78);
  m_grid->setColumnWidth(2, 128);
  l->addWidget(m_grid, 1);

  // Path, picture, position and controls.
  auto* right = new QWidget(m_splitter);
  auto* r = new QVBoxLayout(right);
  r->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  m_pathLabel = new QLabel(right);
  m_pathLabel->setObjectName(QStringLiteral("pathLabel"));
  m_pathLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The filter re-elides the path whenever the label is resized.
  m_pathLabel->installEventFilter(this);
  m_openFolder = makeControl(right, "openFolder", PlayerIcon::Folder);
  top->addWidget(m_pathLabel, 1);
  top->addWidget(m_openFolder);
  r->addLayout(top);
  m_picture = new PlayerPicture(*m_player, right);
  m_picture->setObjectName(QStringLiteral("picture"));
  r->addWidget(m_picture, 1);
  m_position = new QSlider(Qt::Horizontal, right);
  m_position->setObjectName(QStringLiteral("position"));
  // An empty range until refreshPosition sets it from the open file's duration.
  m_position->setRange(0, 0);
  r->addWidget(m_position);
  // Stretch on both sides keeps the controls centred under the picture at any width.
  auto* controls = new QHBoxLayout;
  controls->addStretch(1);
  m_stop = makeControl(right, "stop", PlayerIcon::Stop);
  m_previous = makeControl(right, "previous", PlayerIcon::Previous);
  m_stepBack = makeControl(right, "stepBack", PlayerIcon::StepBack);
  m_play = makeControl(right, "play", PlayerIcon::Play);
  m_stepForward = makeControl(right, "stepForward", PlayerIcon::StepForward);
  m_next = makeControl(right, "next", PlayerIcon::Next);
  m_configure = makeControl(right, "configure", PlayerIcon::Configure);
  for (QToolButton* b :
       {m_stop, m_previous, m_stepBack, m_play, m_stepForward, m_next, m_configure})
    controls->addWidget(b);
  controls->addStretch(1);
  r->addLayout(controls);
  m_splitter->addWidget(left);
  m_splitter->addWidget(right);
  // Extra width goes to the right pane, so the picture grows and the filter panel keeps its size.
  m_splitter->setStretchFactor(1, 1);
  m_splitter->setSizes({320, 680});

  auto* bottom = new QHBoxLayout;
  m_help = new QPushButton(this);
  m_close = new QPushButton(this);
  bottom->addStretch(1);
  bottom->addWidget(m_help);
  bottom->addWidget(m_close);
  outer->addLayout(bottom);

  m_positionTimer = new QTimer(this);
  m_positionTimer->setInterval(200);
  connect(m_positionTimer, &QTimer::timeout, this, &TPlayerForm::refreshPosition);

  // Any range choice recomputes the bounds; date edits count only while Custom Range is chosen.
  connect(m_dateRange, &QComboBox::currentIndexChanged, this, [this] { applyDateRange(); });
  const auto customChanged = [this] {
    if (m_dateRange->currentIndex() == int(DateRange::CustomRange)) applyDateRange();
  };
  connect(m_from, &QDateEdit::dateChanged, this, customChanged);
  connect(m_to, &QDateEdit::dateChanged, this, customChanged);
  // Connected to clicked rather than toggled, so the setChecked calls in resetFilters do not
  // refilter.
  for (QCheckBox* box : {m_videos, m_snapshots, m_common, m_alerts})
    connect(box, &QCheckBox::clicked, this, &TPlayerForm::FilterMediaFilesAndShowOnStringGrid);
  // Adding and ticking items in resetFilters emits itemChanged, which m_refilling suppresses.
  connect(m_cameraList, &QListWidget::itemChanged, this, [this] {
    if (!m_refilling) FilterMediaFilesAndShowOnStringGrid();
  });
  connect(m_grid, &QTableWidget::itemSelectionChanged, this, &TPlayerForm::onRowChanged);

  // While the handle is held, refreshPosition leaves the slider alone so the timer does not fight
  // the drag.
  connect(m_position, &QSlider::sliderPressed, this, [this] { m_sliderHeld = true; });
  connect(m_position, &QSlider::sliderReleased, this, [this] {
    m_sliderHeld = false;
    if (m_player->PlayerState() != MediaFilePlayer::State::Closed)
      m_player->setPlayerTimePosition(m_position->value());
  });
  connect(m_position, &QSlider::sliderMoved, this, [this](int value) {
    if (m_player->PlayerState() != MediaFilePlayer::State::Closed)
      m_player->setPlayerTimePosition(value);
  });
  // Clicks on the groove and keys move the slider by steps: seek there too.
  connect(m_position, &QSlider::actionTriggered, this, [this](int action) {
    // SliderMove comes from dragging, which sliderMoved already seeks. sliderPosition is read
    // because at this signal the position has been moved but the value not yet updated.
    if (action == QAbstractSlider::SliderMove) return;
    if (m_player->PlayerState() != MediaFilePlayer::State::Closed)
      m_player->setPlayerTimePosition(m_position->sliderPosition());
  });

  connect(m_stop, &QToolButton::clicked, this, &TPlayerForm::StopClick);
  connect(m_previous, &QToolButton::clicked, this, &TPlayerForm::PreviousClick);
  connect(m_stepBack, &QToolButton::clicked, this, &TPlayerForm::StepBackClick);
  connect(m_play, &QToolButton::clicked, this, &TPlayerForm::PlayClick);
  connect(m_stepForward, &QToolButton::clicked, this, &TPlayerForm::StepForwardClick);
  connect(m_next, &QToolButton::clicked, this, &TPlayerForm::NextClick);
  connect(m_configure, &QToolButton::clicked, this, &TPlayerForm::ConfigureClick);
  connect(m_openFolder, &QToolButton::clicked, this, &TPlayerForm::OpenFolderClick);
  connect(m_help, &QPushButton::clicked, this, &TPlayerForm::HelpClick);
  // Close rejects, and done then hides the pop-up and closes the engine.
  connect(m_close, &QPushButton::clicked, this, &TPlayerForm::reject);
}

void TPlayerForm::translateTexts() {
  setWindowTitle(qv::tr(QStringLiteral("Media Player")));
  const char* ranges[] = {"All time",   "Today",     "Yesterday",   "Last Week",
                          "Last Month", "Last Year", "Custom Range"};
  for (int i = 0; i < 7; ++i) m_dateRange->setItemText(i, qv::tr(QString::fromLatin1(ranges[i])));
  auto* left = m_dateRange->parentWidget();
  // Only the direct children of the left panel count, and they come back in creation order: five
  // captions plus the From and To labels.
  const QList<QLabel*> labels = left->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  const char* captions[] = {
      "Date range:", "Media Type: ", "Recordings:", "Cameras:", "Choose file for playback:"};
  int next = 0;
  for (QLabel* label : labels) {
    if (label == m_fromLabel || label == m_toLabel) continue;
    // The From and To labels are skipped above, so the five captions fall on the five placeholder
    // labels in order.
    if (next < 5) label->setText(qv::tr(QString::fromLatin1(captions[next++])));
  }
  m_fromLabel->setText(qv::tr(QStringLiteral("From")));
  m_toLabel->setText(qv::tr(QStringLiteral("to")));
  m_videos->setText(qv::tr(QStringLiteral("Video files")));
  // The play button's tooltip is set by onPlayerState, since it alternates between Play and Pause.
  m_snapshots->setText(qv::tr(QStringLiteral("Snapshots")));
  m_common->setText(qv::tr(QStringLiteral("Common")));
  m_alerts->setText(qv::tr(QStringLiteral("Alerts")));
  m_grid->setHorizontalHeaderLabels({qv::tr(QStringLiteral("Date")), qv::tr(QStringLiteral("Time")),
                                     qv::tr(QStringLiteral("File Name"))});
  m_openFolder->setToolTip(qv::tr(QStringLiteral("Open output folder")));
  m_stop->setToolTip(qv::tr(QStringLiteral("Stop")));
  m_previous->setToolTip(qv::tr(QStringLiteral("Play Previous File")));
  m_stepBack->setToolTip(qv::tr(QStringLiteral("Step Back")));
  m_stepForward->setToolTip(qv::tr(QStringLiteral("Step Forward")));
  m_next->setToolTip(qv::tr(QStringLiteral("Play Next File")));
  m_configure->setToolTip(qv::tr(QStringLiteral("Configure...")));
  m_help->setText(qv::tr(QStringLiteral("Help")));
  m_close->setText(qv::tr(QStringLiteral("Close")));
}

QWidget* TPlayerForm::picture() const { return m_picture; }

QList<QToolButton*> TPlayerForm::controlButtons() const {
  return {m_stop, m_previous, m_stepBack, m_play, m_stepForward, m_next, m_configure};
}

// Searches every descendant by object name; returns null when no button has that name.
QToolButton* TPlayerForm::controlButton(const char* objectName) const {
  return findChild<QToolButton*>(QString::fromLatin1(objectName));
}

// A clock with an invalid time falls back to the system date, as does a missing clock.
QDate TPlayerForm::today() const {
  if (m_clock) {
    const QDateTime now = m_clock->now().toQDateTime();
    if (now.isValid()) return now.date();
  }
  return QDate::currentDate();
}

// When the m_openUrl hook is set, it replaces the desktop service entirely.
bool TPlayerForm::openUrl(const QUrl& url) {
  if (m_openUrl) return m_openUrl(url);
  return QDesktopServices::openUrl(url);
}

// Puts every filter back to its broadest setting without refiltering; the caller refills the grid.
// The signal blocker stops the combo from running applyDateRange during the reset.
void TPlayerForm::resetFilters() {
  m_refilling = true;
  {
    const QSignalBlocker block(m_dateRange);
    m_dateRange->setCurrentIndex(int(DateRange::AllTime));
  }
  for (QCheckBox* box : {m_videos, m_snapshots, m_common, m_alerts}) box->setChecked(true);
  m_cameraList->clear();
  for (const auto& camera : m_cameras) {
    auto* item = new QListWidgetItem(camera->CustomTitle, m_cameraList);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  const DateBounds bounds = dateRangeBounds(DateRange::AllTime, today());
  m_start = bounds.Start;
  m_end = bounds.End;
  for (QWidget* w : {static_cast<QWidget*>(m_fromLabel), static_cast<QWidget*>(m_from),
                     static_cast<QWidget*>(m_toLabel), static_cast<QWidget*>(m_to)})
    w->setVisible(false);
  m_refilling = false;
}

// Shows the date edits only for Custom Range, recomputes m_start and m_end from the chosen range,
// then refills the grid.
void TPlayerForm::applyDateRange() {
  const int index = m_dateRange->currentIndex();
  const bool custom = index == int(DateRange::CustomRange);
  for (QWidget* w : {static_cast<QWidget*>(m_fromLabel), static_cast<QWidget*>(m_from),
                     static_cast<QWidget*>(m_toLabel), static_cast<QWidget*>(m_to)})
    w->setVisible(custom);
  const DateBounds bounds = dateRangeBounds(index, today(), m_from->date(), m_to->date());
  m_start = bounds.Start;
  m_end = bounds.End;
  FilterMediaFilesAndShowOnStringGrid();
}

// An empty filename just opens the player with the first row selected. A named file that does not
// exist is reported and leaves the dialog untouched. Otherwise the engine is closed, the filters
// are reset and every file is reloaded before the grid is filled.
bool TPlayerForm::PreparePlayer(const QString& filename) {
  if (!filename.isEmpty() && !QFileInfo::exists(filename)) {
    reportError(qv::tr(QStringLiteral("Cannot play: file does not exist:")) + u'\n' + filename,
                false);
    return false;
  }
  m_player->ClosePlayer();
  resetFilters();
  m_loaded = LoadAllMediaFiles(m_cameras);
  FilterMediaFilesAndShowOnStringGrid();
  m_playOnShow = false;
  if (!filename.isEmpty()) {
    const QString wanted = QDir::cleanPath(filename);
    int found = -1;
    for (int row = 0; row < int(m_shown.size()); ++row)
      if (QDir::cleanPath(m_shown[std::size_t(row)].FileName) == wanted) found = row;
    if (found >= 0) {
      selectRow(found);
      // Playback waits for showEvent, so a file starts only once the dialog is on screen.
      m_playOnShow = true;
    }
  } else if (!m_shown.empty()) {
    selectRow(0);
  }
  UpdatePathToFileOnLabel(selectedRow());
  return true;
}

bool TPlayerForm::ShowPlayer(const QString& filename) {
  if (!PreparePlayer(filename)) return false;
  // Shown again while open (a second log link): play on show needs a fresh show.
  if (isVisible()) hide();
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
  return true;
}

// Builds the filter from the four check boxes, the date bounds and the ticked camera titles. The
// selected file is remembered so the same file stays selected after the refill; otherwise the
// first row is selected.
void TPlayerForm::FilterMediaFilesAndShowOnStringGrid() {
  MediaFilter filter;
  filter.Videos = m_videos->isChecked();
  filter.Snapshots = m_snapshots->isChecked();
  filter.Common = m_common->isChecked();
  filter.Alerts = m_alerts->isChecked();
  filter.Start = m_start;
  filter.End = m_end;
  for (int i = 0; i < m_cameraList->count(); ++i) {
    const QListWidgetItem* item = m_cameraList->item(i);
    if (item->checkState() == Qt::Checked) filter.TickedTitles << item->text();
  }
  const QString previous = selectedFile();
  m_shown = FilterMediaFiles(m_loaded, filter);

  // Refilling is no user selection: what plays keeps playing.
  m_refilling = true;
  m_grid->clearContents();
  m_grid->setRowCount(int(m_shown.size()));
  const QLocale locale = QLocale::system();
  // With no previously selected file, or when it is filtered out, the first row is selected; an
  // empty result selects nothing.
  int keep = m_shown.empty() ? -1 : 0;
  for (int row = 0; row < int(m_shown.size()); ++row) {
    const TMediaFile& file = m_shown[std::size_t(row)];
    m_grid->setItem(row, 0,
                    new QTableWidgetItem(
                        locale.toString(file.DateTimeOfCreation.date(), QLocale::ShortFormat)));
    m_grid->setItem(
        row, 1,
        new QTableWidgetItem(file.DateTimeOfCreation.time().toString(QStringLiteral("HH:mm:ss"))));
    m_grid->setItem(row, 2, new QTableWidgetItem(file.FileName));
    if (!previous.isEmpty() && file.FileName == previous) keep = row;
  }
  if (keep >= 0) m_grid->selectRow(keep);
  m_refilling = false;
  // With no rows, every control button, Configure included, is disabled.
  setControlsActive(!m_shown.empty());
  UpdatePathToFileOnLabel(selectedRow());
}

void TPlayerForm::setControlsActive(bool active) {
  for (QToolButton* b : controlButtons()) b->setEnabled(active);
}

// Returns -1 when nothing is selected or the row lies outside m_shown.
int TPlayerForm::selectedRow() const {
  const QList<QTableWidgetSelectionRange> ranges = m_grid->selectedRanges();
  if (ranges.isEmpty()) return -1;
  const int row = ranges.last().bottomRow();
  return row >= 0 && row < int(m_shown.size()) ? row : -1;
}

void TPlayerForm::selectRow(int row) {
  if (row < 0 || row >= m_grid->rowCount()) return;
  m_grid->selectRow(row);
  // Setting the current cell as well makes keyboard navigation continue from this row.
  m_grid->setCurrentCell(row, 0);
}

QString TPlayerForm::selectedFile() const {
  const int row = selectedRow();
  return row < 0 ? QString() : m_shown[std::size_t(row)].FileName;
}

// The full path is kept for the tooltip and for re-eliding on resize. A label not yet laid out,
// such as one with width 0, is elided to 50 pixels.
void TPlayerForm::UpdatePathToFileOnLabel(int row) {
  m_fullPath =
      row >= 0 && row < int(m_shown.size()) ? m_shown[std::size_t(row)].FileName : QString();
  m_pathLabel->setToolTip(m_fullPath);
  const int width = std::max(m_pathLabel->width(), 50);
  m_pathLabel->setText(m_pathLabel->fontMetrics().elidedText(m_fullPath, Qt::ElideRight, width));
}

bool TPlayerForm::eventFilter(QObject* watched, QEvent* event) {
  // The ellipsis depends on the label's width, which the window and the splitter change.
  if (watched == m_pathLabel && event->type() == QEvent::Resize)
    m_pathLabel->setText(m_pathLabel->fontMetrics().elidedText(m_fullPath, Qt::ElideRight,
                                                               std::max(m_pathLabel->width(), 50)));
  return QDialog::eventFilter(watched, event);
}

// A user's new choice stops and closes a playing or paused file; the new file starts only on Play.
void TPlayerForm::onRowChanged() {
  if (m_refilling) return;
  UpdatePathToFileOnLabel(selectedRow());
  const auto state = m_player->PlayerState();
  if (state == MediaFilePlayer::State::Playing || state == MediaFilePlayer::State::Paused) {
    m_player->StopPlayer();
    m_player->ClosePlayer();
  }
}

void TPlayerForm::onPlayerState(MediaFilePlayer::State state) {
  const bool playing = state == MediaFilePlayer::State::Playing;
  m_play->setIcon(playing ? m_pauseIcon : m_playIcon);
  m_play->setToolTip(qv::tr(playing ? QStringLiteral("Pause") : QStringLiteral("Play")));
  // The timer runs only while playing; a paused slider needs no updates.
  if (playing)
    m_positionTimer->start();
  else
    m_positionTimer->stop();
  m_picture->update();
  refreshPosition();
}

// All slider signals are blocked, so these updates do not seek. The range is clamped to int; the
// page step is a twentieth of it, at least 1. For example, a duration of 60000 gives a page step
// of 3000.
void TPlayerForm::refreshPosition() {
  if (m_sliderHeld) return;
  const QSignalBlocker block(m_position);
  const bool open = m_player->PlayerState() != MediaFilePlayer::State::Closed;
  const qint64 duration = open ? m_player->PlayerDuration() : 0;
  const int top = int(std::clamp<qint64>(duration, 0, std::numeric_limits<int>::max()));
  m_position->setRange(0, top);
  m_position->setPageStep(std::max(1, top / 20));
  m_position->setValue(open ? int(std::clamp<qint64>(m_player->PlayerTimePosition(), 0, top)) : 0);
}

// Paused resumes and Playing pauses. Any other state opens the selected file at the pop-up's
// current speed and runs it only if it opened.
void TPlayerForm::PlayClick() {
  switch (m_player->PlayerState()) {
    case MediaFilePlayer::State::Paused:
      m_player->RunPlayer();
      return;
    case MediaFilePlayer::State::Playing:
      m_player->PausePlayer();
      return;
    default:
      break;
  }
  const QString file = selectedFile();
  if (file.isEmpty()) return;
  m_player->setPlayerFileName(file);
  m_player->setPlayerSpeedRatio(m_conf->speedRatio());
  if (m_player->OpenPlayer()) m_player->RunPlayer();
  refreshPosition();
}

void TPlayerForm::StopClick() {
  if (m_player->PlayerState() != MediaFilePlayer::State::Closed) m_player->StopPlayer();
}

// On the first row, or with nothing selected, only the stop happens.
void TPlayerForm::PreviousClick() {
  StopClick();
  const int row = selectedRow();
  if (row <= 0) return;
  selectRow(row - 1);
  PlayClick();
}

void TPlayerForm::NextClick() {
  StopClick();
  const int row = selectedRow();
  // On the last row, or with nothing selected, only the stop happens.
  if (row < 0 || row + 1 >= int(m_shown.size())) return;
  selectRow(row + 1);
  PlayClick();
}

// Does nothing without an open file. The slider is refreshed at once because the timer is stopped
// while paused.
void TPlayerForm::StepBackClick() {
  if (m_player->PlayerState() == MediaFilePlayer::State::Closed) return;
  m_player->setPlayerTimePosition(
      stepBackPosition(m_player->PlayerTimePosition(), m_player->PlayerDuration()));
  refreshPosition();
}

void TPlayerForm::StepForwardClick() {
  if (m_player->PlayerState() == MediaFilePlayer::State::Closed) return;
  m_player->setPlayerTimePosition(
      stepForwardPosition(m_player->PlayerTimePosition(), m_player->PlayerDuration()));
  refreshPosition();
}

// The pop-up's bottom-left corner goes to the button's top-left in screen coordinates, so it sits
// just above the button.
void TPlayerForm::ConfigureClick() { m_conf->popUpAbove(m_configure->mapToGlobal(QPoint(0, 0))); }

void TPlayerForm::OpenFolderClick() {
  const QString file = selectedFile();
  if (file.isEmpty()) return;
  // The file manager shows the folder with the file selected; without one on the session bus,
  // or when it refuses, the folder opens the plain way.
  const QUrl folder = QUrl::fromLocalFile(QFileInfo(file).absolutePath());
  // With this form as context, the callback is dropped if the form is destroyed first.
  revealInFileManager(file, m_fileManagerBus, this, [this, folder](bool shown) {
    if (!shown) openUrl(folder);
  });
}

void TPlayerForm::HelpClick() {
  openUrl(QUrl(branding().helpPageUrl(QStringLiteral("?media-player.html"))));
}

void TPlayerForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Shows caused by the window system, such as restoring from minimised, do not run the steps
  // below.
  if (event->spontaneous()) return;
  m_player->setAudioEnabled(true);
  // The label now has its real width, so the path is elided again.
  UpdatePathToFileOnLabel(selectedRow());
  if (m_playOnShow) {
    // Cleared before PlayClick, so a request plays only once.
    m_playOnShow = false;
    PlayClick();
  }
}

void TPlayerForm::closeEvent(QCloseEvent* event) {
  m_player->ClosePlayer();
  QDialog::closeEvent(event);
}

// Every way of finishing the dialog, accept or reject, hides the speed pop-up and closes the
// engine.
void TPlayerForm::done(int result) {
  m_conf->hide();
  m_player->ClosePlayer();
  QDialog::done(result);
}

}  // namespace qv
