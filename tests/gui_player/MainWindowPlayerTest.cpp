// The player reached from the main window: the toolbar's "Media Player" and a recording's link
// in the event log.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>

#include "MainWindowHarness.h"
#include "UrlRecorder.h"
#include "player/PlayerTestSupport.h"
#include "ui/player/TPlayerForm.h"

namespace {

using State = qv::MediaFilePlayer::State;

// Every test needs a started harness. Camera 0's output folder receives a three-unit grey ramp
// clip, named like an alert recording, and an empty notes.txt that is not a recording.
class MainWindowPlayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(h.started);
    out = h.camera(0).recording_OutputFolderForVideosAndSnapshots;
    ASSERT_FALSE(out.isEmpty());
    clip = playertest::makeGreyRampClip(out + QStringLiteral("/Cam0_alert_000001.avi"), 3);
    ASSERT_FALSE(clip.isEmpty());
    QFile notesFile(out + QStringLiteral("/notes.txt"));
    // Opening for writing creates the empty file; the QFile closes when it goes out of scope.
    ASSERT_TRUE(notesFile.open(QIODevice::WriteOnly));
    notes = notesFile.fileName();
  }

  qvtest::MainWindowHarness h{1, 1, 1};
  QString out, clip, notes;
  // The tests expect this recorder's opened list to stay empty, showing that no link is handed to
  // the system opener for the listed schemes.
  qvtest::UrlRecorder recorder{
      {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")}};
};

// A recording link opens the modal player with that file's row selected (column 2 holds the full
// path) and playing.
TEST_F(MainWindowPlayerTest, ARecordingLinkOpensThePlayerOnThatFilePlaying) {
  h.window->openLogLink(clip);
  qv::TPlayerForm* player = h.window->playerForm();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->isVisible());
  EXPECT_TRUE(player->isModal());
  ASSERT_GE(player->selectedRow(), 0);
  EXPECT_EQ(player->fileGrid()->item(player->selectedRow(), 2)->text(), clip);
  EXPECT_EQ(player->player().PlayerState(), State::Playing);
  EXPECT_EQ(player->player().PlayerFileName(), clip);
  EXPECT_TRUE(recorder.opened.isEmpty());  // not handed to the system any more

  // The picture moves: two grabs a moment apart differ.
  ASSERT_TRUE(
      playertest::waitUntil([&] { return player->player().PlayerTimePosition() > 300; }, 10000));
  // The frame is grabbed once the time position has passed 300. A later grab that differs from it
  // shows the picture is being updated.
  const QImage a = player->picture()->grab().toImage();
  ASSERT_TRUE(
      playertest::waitUntil([&] { return player->picture()->grab().toImage() != a; }, 5000));
  player->close();
  EXPECT_EQ(player->player().PlayerState(), State::Closed);
}

// The error count of exactly one after both calls shows that notes.txt is ignored silently, while
// the missing .avi is reported.
TEST_F(MainWindowPlayerTest, OtherFilesAndMissingOnesLeaveThePlayerShut) {
  h.window->openLogLink(notes);
  EXPECT_TRUE(h.window->playerForm() == nullptr || !h.window->playerForm()->isVisible());
  h.window->openLogLink(out + QStringLiteral("/Cam0_alert_000009.avi"));
  EXPECT_TRUE(h.window->playerForm() == nullptr || !h.window->playerForm()->isVisible());
  ASSERT_EQ(h.prompt.errors.size(), 1);
  EXPECT_TRUE(
      h.prompt.errors.first().startsWith(QStringLiteral("Cannot play: file does not exist:\n")));
  EXPECT_TRUE(recorder.opened.isEmpty());
}

// The toolbar opens the player listing the single clip, with row 0 selected but not played. The
// path label's tooltip carries the full path.
TEST_F(MainWindowPlayerTest, TheToolbarButtonOpensThePlayerWithoutPlaying) {
  QAction* action = h.window->action("tbMediaPlayer");
  ASSERT_NE(action, nullptr);
  action->trigger();
  qv::TPlayerForm* player = h.window->playerForm();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->isVisible());
  EXPECT_EQ(player->fileGrid()->rowCount(), 1);
  EXPECT_EQ(player->selectedRow(), 0);
  EXPECT_EQ(player->player().PlayerState(), State::Closed);
  EXPECT_EQ(player->pathLabel()->toolTip(), clip);
  // The camera titles of the list fill the filter.
  EXPECT_EQ(player->cameraList()->count(), 1);
}

}  // namespace
