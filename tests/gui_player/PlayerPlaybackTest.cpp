// Real clips through the player window: play on show, pause, steps, speed, next file, and a
// snapshot that shows on the picture.
#include <QImage>
#include <QLabel>
#include <QSlider>
#include <QTableWidget>
#include <QToolButton>

#include "gui_player/PlayerFormSupport.h"
#include "media/MediaLibrary.h"
#include "player/PlayerTestSupport.h"
#include "ui/player/TPlayerConfForm.h"
#include "ui/player/TPlayerForm.h"

using namespace playerform;
using playertest::spinFor;
using playertest::waitUntil;
using qv::TPlayerForm;
using State = qv::MediaFilePlayer::State;

namespace {

// Fixture for the player tests. It adds one camera whose folder holds two clips and a red JPEG
// snapshot. It then sets the files' modification times a minute apart, so the tests can rely on
// the grid order and on row indexes 0, 1 and 2.
class PlayerPlaybackTest : public PlayerFixture {
protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    addCamera(QStringLiteral("Cam"), dir.path());
    // base lies ten minutes in the past, so the three times (base, base+60 s and base+120 s) all
    // fall before now.
    const QDateTime base = QDateTime::currentDateTime().addSecs(-600);
    // The length argument 3 matches the 3000 ms duration that the first test asserts.
    first = playertest::makeGreyRampClip(dir.filePath(QStringLiteral("Cam_rec_000001.avi")), 3);
    second = playertest::makeGreyRampClip(dir.filePath(QStringLiteral("Cam_alert_000002.avi")), 3);
    // An empty path means the clip could not be written; ASSERT_* ends SetUp here, and the test
    // body does not run.
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(QColor(220, 20, 20));
    snapshot = dir.filePath(QStringLiteral("Cam_alert_000003.jpg"));
    // Saving at high JPEG quality keeps the solid fill near 220,20,20, which the snapshot test
    // checks with red > 150 and green < 80.
    ASSERT_TRUE(red.save(snapshot, "JPG", 95));
    // Listed in this order: first, second, snapshot.
    setTime(first, base);
    setTime(second, base.addSecs(60));
    setTime(snapshot, base.addSecs(120));
  }

  // The file is opened first because QFileDevice::setFileTime needs an open file. An ASSERT_*
  // inside this void helper only returns from the helper, not from the calling test.
  static void setTime(const QString& path, const QDateTime& t) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
  }

  // The share of the picture's pixels that are not black.
  static double litShare(QWidget* picture) {
    const QImage shot = picture->grab().toImage();
    int lit = 0;
    // Every fourth pixel in each direction is sampled; a sample counts as lit when its grey level
    // is above 20 of 255.
    for (int y = 0; y < shot.height(); y += 4)
      for (int x = 0; x < shot.width(); x += 4)
        if (qGray(shot.pixel(x, y)) > 20) ++lit;
    // The divisor is the sample grid size. For a 101x81 picture it is (81/4+1)*(101/4+1) = 21*26 =
    // 546 points, so a fully lit picture gives about 1.0.
    return double(lit) / ((shot.height() / 4 + 1) * (shot.width() / 4 + 1));
  }

  // Full paths returned by the clip maker and the JPEG save, compared later with PlayerFileName().
  QString first, second, snapshot;
};

TEST_F(PlayerPlaybackTest, PlaysTheGivenFileOnShowPausesAndSteps) {
  TPlayerForm form(cameras);
  // ShowPlayer both loads and shows. The test expects an application-modal window, the file's row
  // selected, and playback already running without a click.
  ASSERT_TRUE(form.ShowPlayer(first));
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(form.selectedRow(), 0);
  ASSERT_EQ(form.player().PlayerState(), State::Playing);
  EXPECT_EQ(form.player().PlayerFileName(), first);
  QToolButton* play = form.controlButton("play");
  // The play button's tooltip names what the next click does, so it reads Pause while playing.
  EXPECT_EQ(play->toolTip(), QStringLiteral("Pause"));

  // Position advances in the engine, and the slider follows it.
  ASSERT_TRUE(waitUntil([&] { return form.player().PlayerTimePosition() > 800; }, 10000));
  ASSERT_TRUE(waitUntil([&] { return form.positionSlider()->value() > 500; }, 5000));
  // The slider's maximum equals the duration in milliseconds, so slider values and player
  // positions share one unit.
  EXPECT_EQ(form.positionSlider()->maximum(), form.player().PlayerDuration());
  // More than half of the sampled pixels lit shows that decoded frames reach the picture widget.
  ASSERT_TRUE(waitUntil([&] { return litShare(form.picture()) > 0.5; }, 5000));

  play->click();
  EXPECT_EQ(form.player().PlayerState(), State::Paused);
  EXPECT_EQ(play->toolTip(), QStringLiteral("Play"));
  const qint64 held = form.player().PlayerTimePosition();
  // Events keep running for 300 ms; a paused player must report the same position afterwards.
  spinFor(300);
  EXPECT_EQ(form.player().PlayerTimePosition(), held);

  // Steps of a twentieth of the duration, in milliseconds.
  const qint64 duration = form.player().PlayerDuration();
  // A twentieth of 3000 ms gives a step of 150 ms.
  ASSERT_EQ(duration, 3000);
  form.player().setPlayerTimePosition(1000);
  form.controlButton("stepForward")->click();
  // 1000 + 150 = 1150, and the slider is expected to follow the seek at once.
  EXPECT_EQ(form.player().PlayerTimePosition(), 1150);
  EXPECT_EQ(form.positionSlider()->value(), 1150);
  form.controlButton("stepBack")->click();
  form.controlButton("stepBack")->click();
  // 1150 - 150 - 150 = 850.
  EXPECT_EQ(form.player().PlayerTimePosition(), 850);
  form.player().setPlayerTimePosition(100);
  form.controlButton("stepBack")->click();
  // 100 - 150 would be -50; the expected position is 0.
  EXPECT_EQ(form.player().PlayerTimePosition(), 0);
  form.player().setPlayerTimePosition(2900);
  // 2900 + 150 = 3050 would pass the 3000 ms end.
  form.controlButton("stepForward")->click();
  EXPECT_EQ(form.player().PlayerTimePosition(), 2900);  // the end minus 100

  // The slider seeks.
  form.positionSlider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  // The expected 3000 is the slider's maximum, so the page step lands on the end and the player
  // seeks to it.
  EXPECT_EQ(form.player().PlayerTimePosition(), 3000);

  // Play again resumes; Stop stops and blacks the picture.
  form.player().setPlayerTimePosition(500);
  // The position set while paused is kept, and the click resumes playback from it.
  play->click();
  EXPECT_EQ(form.player().PlayerState(), State::Playing);
  form.controlButton("stop")->click();
  EXPECT_EQ(form.player().PlayerState(), State::Stopped);
  // Pending paint events run before the grab, so the picture shows the stopped state.
  QApplication::processEvents();
  EXPECT_LT(litShare(form.picture()), 0.01);
  form.close();
  // Closing the window takes the player from Stopped to Closed.
  EXPECT_EQ(form.player().PlayerState(), State::Closed);
}

TEST_F(PlayerPlaybackTest, SpeedWindowSetsTheRatio) {
  TPlayerForm form(cameras);
  // PreparePlayer loads without showing the window; show() follows so the configure button has a
  // screen position.
  ASSERT_TRUE(form.PreparePlayer(first));
  form.show();
  form.controlButton("configure")->click();
  qv::TPlayerConfForm& conf = form.confForm();
  EXPECT_TRUE(conf.isVisible());
  // The speed slider starts at position 5, which matches the ratio 1.0 checked next.
  EXPECT_EQ(conf.slider()->value(), 5);
  EXPECT_DOUBLE_EQ(form.player().PlayerSpeedRatio(), 1.0);
  const struct {
    int position;
    double ratio;
  } cases[] = {{15, 2.0}, {0, 0.5}, {10, 1.5}, {5, 1.0}};
  for (const auto& c : cases) {
    conf.slider()->setValue(c.position);
    // A tolerance is used because values such as 1.5 come from a computation and are not compared
    // bit for bit.
    EXPECT_NEAR(form.player().PlayerSpeedRatio(), c.ratio, 1e-9) << c.position;
  }
  // Its bottom sits on the button's top, its left edge on the button's left edge.
  const QPoint button = form.controlButton("configure")->mapToGlobal(QPoint(0, 0));
  // mapToGlobal gives the button's top-left corner in screen coordinates, the same space as
  // frameGeometry.
  EXPECT_EQ(conf.frameGeometry().left(), button.x());
  // QRect::bottom() is the last row inside the frame, so bottom + 1 is the first row below it.
  EXPECT_EQ(conf.frameGeometry().bottom() + 1, button.y());
  // A file opened later keeps the chosen speed.
  conf.slider()->setValue(15);
  // Next loads the second file; the ratio set just before must carry over to it.
  form.controlButton("next")->click();
  EXPECT_NEAR(form.player().PlayerSpeedRatio(), 2.0, 1e-9);
}

TEST_F(PlayerPlaybackTest, NextAndPreviousMoveTheSelectionAndPlay) {
  TPlayerForm form(cameras);
  // An empty path still fills the grid with all three files but opens nothing.
  ASSERT_TRUE(form.PreparePlayer(QString()));
  form.show();
  EXPECT_EQ(form.player().PlayerState(), State::Closed);  // no file given: nothing plays
  ASSERT_EQ(form.fileGrid()->rowCount(), 3);
  // With nothing loaded, Play is expected to open the selected row 0, which is the first clip.
  form.controlButton("play")->click();
  ASSERT_EQ(form.player().PlayerFileName(), first);
  form.controlButton("next")->click();
  EXPECT_EQ(form.selectedRow(), 1);
  EXPECT_EQ(form.player().PlayerFileName(), second);
  EXPECT_EQ(form.player().PlayerState(), State::Playing);
  // The path label carries the full file path in its tooltip.
  EXPECT_EQ(form.pathLabel()->toolTip(), second);
  form.controlButton("previous")->click();
  EXPECT_EQ(form.selectedRow(), 0);
  EXPECT_EQ(form.player().PlayerFileName(), first);
  EXPECT_EQ(form.player().PlayerState(), State::Playing);
  // At the first row: stopped, nothing else.
  form.controlButton("previous")->click();
  EXPECT_EQ(form.selectedRow(), 0);
  EXPECT_EQ(form.player().PlayerState(), State::Stopped);

  // Choosing another row while playing stops and closes the player.
  form.controlButton("play")->click();
  ASSERT_EQ(form.player().PlayerState(), State::Playing);
  // Selecting a row from code fires the same selection change as a user click.
  form.fileGrid()->selectRow(1);
  EXPECT_EQ(form.player().PlayerState(), State::Closed);
}

TEST_F(PlayerPlaybackTest, ASnapshotShowsOnThePicture) {
  TPlayerForm form(cameras);
  // The snapshot is the newest of the three files, so its row is 2.
  ASSERT_TRUE(form.PreparePlayer(snapshot));
  EXPECT_EQ(form.selectedRow(), 2);
  EXPECT_EQ(form.player().PlayerState(), State::Closed);  // nothing plays before the window shows
  form.show();
  // Showing the window starts the still image, and the player reports it as Playing.
  ASSERT_EQ(form.player().PlayerState(), State::Playing);
  ASSERT_TRUE(waitUntil([&] { return litShare(form.picture()) > 0.3; }, 5000));
  const QImage shot = form.picture()->grab().toImage();
  // The pixel is sampled at the centre of the picture widget, where the red image is expected to
  // be drawn.
  const QColor middle = shot.pixelColor(shot.width() / 2, shot.height() / 2);
  EXPECT_GT(middle.red(), 150);
  EXPECT_LT(middle.green(), 80);
  // Next at the last row: stopped, selection unchanged.
  form.controlButton("next")->click();
  EXPECT_EQ(form.selectedRow(), 2);
  EXPECT_EQ(form.player().PlayerState(), State::Stopped);
}

}  // namespace
