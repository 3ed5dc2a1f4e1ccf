// "Configure Codec...": the MPEG-4 quantiser is kept in the per-user configuration file and the
// next recording is made with it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <optional>
#include <random>

#include "MediaProbe.h"
#include "ScriptedPrompt.h"
#include "SyntheticFrames.h"
#include "engine/recording/AviRecorder.h"
#include "engine/recording/SequentialFileNames.h"
#include "engine/recording/VideoQuality.h"
#include "platform/UserRegistry.h"
#include "ui/codec/TCodecForm.h"

using namespace qv;
using namespace qvtest;

namespace {

// Fixture that points XDG_CONFIG_HOME at a temporary folder before the UserRegistry is built, so
// the per-user file lands there. It resets the process-wide recording quality on both sides of
// each test, so one test's choice cannot leak into the next.
class CodecTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Kept so TearDown can put the variable back for later tests in the same process.
    oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
    // Made only now: the file's place follows XDG_CONFIG_HOME.
    store.emplace("Quorvex");
    ASSERT_TRUE(store->open());
    // Guards against writing into the real user's configuration if the redirection did not take
    // effect.
    ASSERT_TRUE(store->filePath().startsWith(dir.path()));
    // The recording quality is process-wide state read through free functions, so it starts from
    // the default in every test.
    setRecordingVideoQuality(kDefaultVideoQuality);
  }
  void TearDown() override {
    qputenv("XDG_CONFIG_HOME", oldConfig);
    setRecordingVideoQuality(kDefaultVideoQuality);
  }

  // Sets the quantiser in the dialog as the person would and presses OK.
  void choose(int value) {
    // The form gets the registry and the prompt. Pressing OK is expected to write the value to the
    // file and to the in-process quality, which the tests then check separately.
    TCodecForm form(reg(), prompt);
    form.show();
    form.quantiserSpin()->setValue(value);
    form.okButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }

  // A short recording of the same moving picture, made with the recorder's defaults.
  qint64 record(const QString& prefix) {
    // Returns the size in bytes of the first file written under this prefix. The path below
    // assumes the file numbering gives 000001 for it.
    AviRecorder r;
    RecordingSettings s;
    s.storagePath = dir.path() + "/videos";
    s.filePrefix = prefix;
    s.frameRate = 15;
    r.setSettings(s);
    r.startRecording();
    // Seed 7 gives both recordings identical noise, so their sizes differ only by the quantiser.
    std::mt19937 noise(7);  // the same pictures for every recording
    for (int i = 0; i < 30; ++i) {
      // A detailed picture, so the quantiser decides the size rather than the file's headers.
      QImage frame = syntheticFrame(320, 240, i);
      for (int y = 0; y < frame.height(); ++y) {
        uchar* line = frame.scanLine(y);
        // Each byte is halved and then raised by 0 to 127. For example, 255 becomes 127 + 127 =
        // 254, so the value never wraps past a uchar.
        for (int x = 0; x < frame.bytesPerLine(); ++x) line[x] = uchar(line[x] / 2 + noise() % 128);
      }
      // Timestamps follow the 15 fps set in the settings, so frame i lies i/15 s in.
      r.publishedFrame(frame, frameTime(i, 15));
      // On frames 0, 8, 16 and 24 the loop lets the recorder catch up for up to 10 s. The result
      // is not checked; only the final wait after stopping is.
      if (i % 8 == 0) r.waitForIdle(10000);
    }
    r.stopRecording();
    // Encoding may still be running after stopRecording, so the file is probed only once the
    // recorder is idle.
    EXPECT_TRUE(r.waitForIdle(20000));
    const QString path = s.storagePath + "/" + prefix + "000001.avi";
    const ProbeResult p = probeMedia(path, false);
    EXPECT_TRUE(p.opened) << p.errorOutput.toStdString();
    // The XVID tag shows the MPEG-4 encoder wrote the file, which is the encoder the quantiser
    // applies to.
    EXPECT_EQ(p.video.codecTag, "XVID");
    return QFileInfo(path).size();
  }

  QTemporaryDir dir;
  QByteArray oldConfig;
  // Optional so it is constructed in SetUp, after the environment change; reg() is valid only from
  // then on.
  std::optional<UserRegistry> store;
  UserRegistry& reg() { return *store; }
  ScriptedPrompt prompt;
};

}  // namespace

TEST_F(CodecTest, TheChosenQuantiserIsStoredPerUserAndLoadedAtTheNextStart) {
  {
    TCodecForm form(reg(), prompt);
    EXPECT_EQ(form.quantiserSpin()->value(), kDefaultVideoQuality) << "nothing stored yet";
    EXPECT_EQ(form.quantiserSpin()->minimum(), 2);
    EXPECT_EQ(form.quantiserSpin()->maximum(), 31);
  }
  choose(12);
  EXPECT_EQ(recordingVideoQuality(), 12);
  // Reads the raw INI key, checking the on-disk form independently of how UserRegistry reads it.
  EXPECT_EQ(QSettings(reg().filePath(), QSettings::IniFormat).value("mpeg4_quantiser").toInt(), 12);

  setRecordingVideoQuality(kDefaultVideoQuality);  // a new run
  // A fresh UserRegistry reads the file again. The call both returns the stored 12 and makes it
  // the in-process value, which the next line checks.
  EXPECT_EQ(loadRecordingVideoQuality(UserRegistry("Quorvex")), 12);
  EXPECT_EQ(recordingVideoQuality(), 12);
  TCodecForm reopened(reg(), prompt);
  EXPECT_EQ(reopened.quantiserSpin()->value(), 12);
}

TEST_F(CodecTest, OutOfRangeValuesAreClampedOrRefused) {
  struct Case {
    const char* stored;
    int loaded;
  };
  const int dflt = kDefaultVideoQuality;
  // Stored values outside 2..31, or values that are not numbers, fall back to the default instead
  // of being clamped; the bounds 2 and 31 themselves load unchanged.
  for (const Case c : {Case{"1", dflt}, Case{"32", dflt}, Case{"abc", dflt}, Case{"-7", dflt},
                       Case{"31", 31}, Case{"2", 2}}) {
    SCOPED_TRACE(c.stored);
    {
      // Scoped so QSettings flushes the value to the file on destruction, before
      // loadRecordingVideoQuality reads it.
      QSettings raw(reg().filePath(), QSettings::IniFormat);
      raw.setValue("mpeg4_quantiser", c.stored);
    }
    EXPECT_EQ(loadRecordingVideoQuality(reg()), c.loaded);
  }
  TCodecForm form(reg(), prompt);
  // The spin box clamps to its range: 40 shows as 31 and 0 shows as 2.
  form.quantiserSpin()->setValue(40);
  EXPECT_EQ(form.quantiserSpin()->value(), 31);
  form.quantiserSpin()->setValue(0);
  EXPECT_EQ(form.quantiserSpin()->value(), 2);
  form.defaultButton()->click();
  EXPECT_EQ(form.quantiserSpin()->value(), kDefaultVideoQuality);
  // Unlike loading, setting the quality clamps it: 99 becomes 31.
  setRecordingVideoQuality(99);
  EXPECT_EQ(recordingVideoQuality(), 31);
}

TEST_F(CodecTest, CancelStoresNothing) {
  TCodecForm form(reg(), prompt);
  form.show();
  form.quantiserSpin()->setValue(20);
  form.cancelButton()->click();
  EXPECT_EQ(recordingVideoQuality(), kDefaultVideoQuality);
  // Cancel must leave the key absent altogether, not merely unchanged.
  EXPECT_FALSE(QSettings(reg().filePath(), QSettings::IniFormat).contains("mpeg4_quantiser"));
}

TEST_F(CodecTest, AStoreThatCannotBeWrittenIsReportedAndNotUsed) {
  // Replacing the configuration file with a folder of the same path makes every write to it fail.
  ASSERT_TRUE(QFile::remove(reg().filePath()));
  ASSERT_TRUE(QDir().mkpath(reg().filePath()));
  TCodecForm form(reg(), prompt);
  form.show();
  form.quantiserSpin()->setValue(20);
  form.okButton()->click();
  EXPECT_EQ(prompt.errors.size(), 1);
  // On a failed write the prompt shows one error, the dialog stays open and the in-process quality
  // stays at the default.
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(recordingVideoQuality(), kDefaultVideoQuality);
}

TEST_F(CodecTest, TheNextRecordingUsesTheChosenQuality) {
  // Restarts the file numbering so each prefix gets its 000001 file, which record() expects.
  SequentialFileNames::instance().reset();
  choose(2);
  const qint64 best = record("Best_rec_");
  choose(31);
  const qint64 smallest = record("Small_rec_");
  ASSERT_GT(best, 0);
  ASSERT_GT(smallest, 0);
  // Quantiser 2 against 31 on the same pictures: several times the data.
  EXPECT_GT(best, 3 * smallest) << best << " vs " << smallest;
}
