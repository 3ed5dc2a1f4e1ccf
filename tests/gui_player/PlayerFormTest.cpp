// The player window on made-up files: what the filter panel lets into the grid, greyed controls
// without files, the path label, the shell calls and the missing-file report.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QToolButton>

#include "core/Clock.h"
#include "gui_player/PlayerFormSupport.h"
#include "media/MediaLibrary.h"
#include "ui/player/TPlayerForm.h"

using namespace playerform;
using qv::DateRange;
using qv::TPlayerForm;

namespace {

// A fixed date that the ManualClock is set to, so every date range resolves the same way on every
// run.
const QDate kToday(2026, 3, 15);

class PlayerFormTest : public PlayerFixture {
protected:
  // Both cameras point at the same temporary folder. The modification times, oldest first, are:
  // 100 days ago, 3 days ago, yesterday 12:00, today 00:00 and today 10:00. notes.txt has a time
  // but must never be listed.
  void SetUp() override {
    PlayerFixture::SetUp();
    clock.set(QDateTime(kToday, QTime(12, 0)));
    const QDateTime midnight(kToday, QTime(0, 0));
    addCamera(QStringLiteral("Cam"), dir.path());
    addCamera(QStringLiteral("Yard"), dir.path());  // a shared folder is listed once
    writeFile(QStringLiteral("Cam_rec_000001.avi"), midnight.addSecs(10 * 3600));
    writeFile(QStringLiteral("Cam_alert_000002.jpg"), midnight.addDays(-1).addSecs(12 * 3600));
    // Exactly today's midnight: still "Yesterday" (the end is inclusive), and "Today".
    writeFile(QStringLiteral("Yard_rec_000005.jpg"), midnight);
    writeFile(QStringLiteral("Yard_alert_000003.avi"), midnight.addDays(-3));
    writeFile(QStringLiteral("Yard_rec_000004.jpg"), midnight.addDays(-100));
    writeFile(QStringLiteral("notes.txt"), midnight);  // not a recording
  }

  // The URL opener only records the URL and reports success, so folder and help requests never
  // leave the test.
  std::unique_ptr<TPlayerForm> makeForm() {
    auto form = std::make_unique<TPlayerForm>(cameras, nullptr, &clock);
    // No bus on this connection name: "Open output folder" takes the plain way at once.
    form->setFileManagerBus(QStringLiteral("qv-player-test-no-bus"));
    form->setUrlOpener([this](const QUrl& url) {
      opened << url;
      return true;
    });
    return form;
  }

  qv::ManualClock clock;
  QList<QUrl> opened;
};

// Rows are ordered by modification time, oldest first, so row 4 is Cam_rec_000001.avi, shown as
// 10:00:00 with today's short date.
TEST_F(PlayerFormTest, FilterPanelDecidesTheRowsOldestFirst) {
  auto form = makeForm();
  ASSERT_TRUE(form->PreparePlayer(QString()));
  const QStringList all{"Yard_rec_000004.jpg", "Yard_alert_000003.avi", "Cam_alert_000002.jpg",
                        "Yard_rec_000005.jpg", "Cam_rec_000001.avi"};
  EXPECT_EQ(namesInGrid(*form->fileGrid()), all);
  EXPECT_EQ(form->selectedRow(), 0);
  // Date and time columns as the user reads them.
  EXPECT_EQ(form->fileGrid()->item(4, 1)->text(), QStringLiteral("10:00:00"));
  EXPECT_EQ(form->fileGrid()->item(4, 0)->text(),
            QLocale::system().toString(kToday, QLocale::ShortFormat));

  // Each case changes one filter control and lists the rows that must remain. The results show
  // that unchecking "common" drops the _rec_ files and that camera item 1 is Yard. "yesterday"
  // keeps today's midnight file because the range end is inclusive. The custom range from day -5
  // to day -2 keeps only the file from 3 days ago.
  const struct {
    const char* what;
    std::function<void(TPlayerForm&)> change;
    QStringList rows;
  } cases[] = {
      {"no snapshots",
       [](TPlayerForm& f) { f.snapshotsBox()->click(); },
       {"Yard_alert_000003.avi", "Cam_rec_000001.avi"}},
      {"no videos",
       [](TPlayerForm& f) { f.videosBox()->click(); },
       {"Yard_rec_000004.jpg", "Cam_alert_000002.jpg", "Yard_rec_000005.jpg"}},
      {"no common",
       [](TPlayerForm& f) { f.commonBox()->click(); },
       {"Yard_alert_000003.avi", "Cam_alert_000002.jpg"}},
      {"no alerts",
       [](TPlayerForm& f) { f.alertsBox()->click(); },
       {"Yard_rec_000004.jpg", "Yard_rec_000005.jpg", "Cam_rec_000001.avi"}},
      {"only Cam",
       [](TPlayerForm& f) { f.cameraList()->item(1)->setCheckState(Qt::Unchecked); },
       {"Cam_alert_000002.jpg", "Cam_rec_000001.avi"}},
      {"no camera",
       [](TPlayerForm& f) {
         f.cameraList()->item(0)->setCheckState(Qt::Unchecked);
         f.cameraList()->item(1)->setCheckState(Qt::Unchecked);
       },
       {}},
      {"today",
       [](TPlayerForm& f) { f.dateRangeBox()->setCurrentIndex(int(DateRange::Today)); },
       {"Yard_rec_000005.jpg", "Cam_rec_000001.avi"}},
      {"yesterday",
       [](TPlayerForm& f) { f.dateRangeBox()->setCurrentIndex(int(DateRange::Yesterday)); },
       {"Cam_alert_000002.jpg", "Yard_rec_000005.jpg"}},
      {"last week",
       [](TPlayerForm& f) { f.dateRangeBox()->setCurrentIndex(int(DateRange::LastWeek)); },
       {"Yard_alert_000003.avi", "Cam_alert_000002.jpg", "Yard_rec_000005.jpg",
        "Cam_rec_000001.avi"}},
      {"custom",
       [](TPlayerForm& f) {
         f.dateRangeBox()->setCurrentIndex(int(DateRange::CustomRange));
         f.fromPicker()->setDate(kToday.addDays(-5));
         f.toPicker()->setDate(kToday.addDays(-2));
       },
       {"Yard_alert_000003.avi"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reopening resets every filter, so each case starts from the full five-row list and the cases
    // stay independent.
    ASSERT_TRUE(form->PreparePlayer(QString()));  // every opening resets the filters
    EXPECT_EQ(namesInGrid(*form->fileGrid()), all);
    c.change(*form);
    EXPECT_EQ(namesInGrid(*form->fileGrid()), c.rows);
    // The row count is checked as well, because namesInGrid skips rows that have no column-2 item.
    EXPECT_EQ(form->fileGrid()->rowCount(), c.rows.size());
  }
}

// "Last Year" lists all five files, including the one from 100 days ago. The later picker edits
// must not narrow it to yesterday's file.
TEST_F(PlayerFormTest, CustomRangeShowsItsPickersOnlyWhileChosen) {
  auto form = makeForm();
  form->show();
  ASSERT_TRUE(form->PreparePlayer(QString()));
  EXPECT_FALSE(form->fromPicker()->isVisible());
  form->dateRangeBox()->setCurrentIndex(int(DateRange::CustomRange));
  EXPECT_TRUE(form->fromPicker()->isVisible());
  EXPECT_TRUE(form->toPicker()->isVisible());
  // Both pickers start at today: only today's files.
  EXPECT_EQ(namesInGrid(*form->fileGrid()),
            (QStringList{"Yard_rec_000005.jpg", "Cam_rec_000001.avi"}));
  form->dateRangeBox()->setCurrentIndex(int(DateRange::LastYear));
  EXPECT_FALSE(form->fromPicker()->isVisible());
  // A picker change outside "Custom Range" changes nothing.
  form->fromPicker()->setDate(kToday.addDays(-1));
  form->toPicker()->setDate(kToday.addDays(-1));
  EXPECT_EQ(form->fileGrid()->rowCount(), 5);  // "Last Year" still
}

// The seven control buttons are enabled only while the grid has rows. Unchecking both cameras
// empties the grid, sets the selection to -1 and clears the path label.
TEST_F(PlayerFormTest, ControlsAreGreyedExactlyWhileNoFileIsListed) {
  auto form = makeForm();
  form->show();
  ASSERT_TRUE(form->PreparePlayer(QString()));
  ASSERT_EQ(form->controlButtons().size(), 7);
  for (QToolButton* b : form->controlButtons())
    EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();

  form->cameraList()->item(0)->setCheckState(Qt::Unchecked);
  form->cameraList()->item(1)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(form->fileGrid()->rowCount(), 0);
  EXPECT_EQ(form->selectedRow(), -1);
  EXPECT_TRUE(form->pathLabel()->text().isEmpty());
  for (QToolButton* b : form->controlButtons())
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  // The greyed picture differs from the active one.
  QToolButton* stop = form->controlButtons().first();
  // The disabled and normal pixmaps of the first button must differ at the centre pixel, so the
  // greyed state is visible.
  const QImage greyed = stop->icon().pixmap(32, QIcon::Disabled).toImage();
  const QImage active = stop->icon().pixmap(32, QIcon::Normal).toImage();
  EXPECT_NE(greyed.pixel(16, 16), active.pixel(16, 16));

  form->cameraList()->item(0)->setCheckState(Qt::Checked);
  for (QToolButton* b : form->controlButtons()) EXPECT_TRUE(b->isEnabled());

  // An empty folder: greyed from the start, and pressing them does nothing.
  cameras.at(0).recording_OutputFolderForVideosAndSnapshots = dir.filePath(QStringLiteral("none"));
  cameras.at(1).recording_OutputFolderForVideosAndSnapshots = dir.filePath(QStringLiteral("none"));
  ASSERT_TRUE(form->PreparePlayer(QString()));
  EXPECT_EQ(form->fileGrid()->rowCount(), 0);
  for (QToolButton* b : form->controlButtons()) EXPECT_FALSE(b->isEnabled());
  form->PlayClick();
  form->NextClick();
  EXPECT_EQ(form->player().PlayerState(), qv::MediaFilePlayer::State::Closed);
  // The unreadable folder was logged.
  EXPECT_TRUE(log.join(u'\n').contains(QStringLiteral("ERROR: Could not load the list")));
}

// After sorting, row 2 is Cam_alert_000002.jpg. With no bus, "Open output folder" reaches the URL
// opener at once, passing the folder rather than the file.
TEST_F(PlayerFormTest, SelectingARowShowsItsPathAndTheShellCallsUseIt) {
  auto form = makeForm();
  form->resize(1400, 700);
  form->show();
  ASSERT_TRUE(form->PreparePlayer(QString()));
  const QString third = form->fileGrid()->item(2, 2)->text();
  form->fileGrid()->selectRow(2);
  EXPECT_EQ(form->selectedRow(), 2);
  EXPECT_EQ(form->pathLabel()->text(), third);
  EXPECT_TRUE(third.endsWith(QStringLiteral("Cam_alert_000002.jpg")));

  form->OpenFolderClick();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened.last(), QUrl::fromLocalFile(dir.path()));
  form->HelpClick();
  ASSERT_EQ(opened.size(), 2);
  EXPECT_TRUE(opened.last().toString().endsWith(QStringLiteral("?media-player.html")))
      << opened.last().toString().toStdString();

  // A narrow label cuts the path at its end.
  form->resize(500, 700);
  QApplication::processEvents();
  const QString cut = form->pathLabel()->text();
  // Elision is checked only when the path is really wider than the label. A cut path must end in
  // the ellipsis character U+2026.
  if (form->pathLabel()->fontMetrics().horizontalAdvance(third) > form->pathLabel()->width()) {
    EXPECT_NE(cut, third);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
  }
}

TEST_F(PlayerFormTest, OpeningWithAFileSelectsItsRow) {
  auto form = makeForm();
  const QString wanted = dir.filePath(QStringLiteral("Yard_alert_000003.avi"));
  ASSERT_TRUE(form->PreparePlayer(wanted));
  // In oldest-first order the file from 3 days ago is row 1. The tooltip keeps the full path.
  EXPECT_EQ(form->selectedRow(), 1);
  EXPECT_EQ(form->pathLabel()->toolTip(), wanted);
}

TEST_F(PlayerFormTest, AMissingFileIsReportedAndTheWindowStaysShut) {
  auto form = makeForm();
  const QString gone = dir.filePath(QStringLiteral("Cam_alert_000009.avi"));
  // If ShowPlayer entered a modal loop, the timer closes it after 2000 ms and fails the test
  // instead of letting it hang.
  closeModalsSoon(2000);
  EXPECT_FALSE(form->ShowPlayer(gone));
  EXPECT_FALSE(form->isVisible());
  ASSERT_EQ(prompt.errors.size(), 1);
  // The error text is the fixed prefix followed by the full path, and the same prefix appears in
  // the log.
  EXPECT_EQ(prompt.errors.first(), QStringLiteral("Cannot play: file does not exist:\n") + gone);
  EXPECT_TRUE(log.join(u'\n').contains(QStringLiteral("ERROR: Cannot play: file does not exist:")));
}

}  // namespace
