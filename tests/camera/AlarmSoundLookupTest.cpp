// Where a camera's alarm finds its sound, and what the log says when it cannot play one.
#include "RuntimeHarness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using qv::CameraRuntime;
using qv::TCamera;
using qvtest::RuntimeHarness;

namespace {

void alarmOn(TCamera& c) {
  c.alarm_PlayAudioAlarm = true;
  c.alarm_SoundIndex = 2;
  c.alarm_DelayBetweenSoundAlarms_min = 1;
}

TEST(AlarmSoundLookup, FoundBesideTheProgramOrInTheInstalledShareFolder) {
  enum class Place { Beside, ShareOnly, Both, Nowhere, Unreadable };
  struct Case {
    const char* name;
    Place place;
  };
  const Case cases[] = {{"beside the program", Place::Beside},
                        {"installed layout", Place::ShareOnly},
                        {"both: the program folder first", Place::Both},
                        {"missing", Place::Nowhere},
                        {"not playable", Place::Unreadable}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RuntimeHarness h;
    // The harness's program folder is <tmp>/bin with the five sounds; the installed layout
    // keeps them in <tmp>/share/quorvex instead.
    const QString share = QDir(h.programFolder).filePath(QStringLiteral("../share/quorvex"));
    ASSERT_TRUE(QDir().mkpath(share));
    const QString beside = QDir(h.programFolder).filePath(QStringLiteral("2.wav"));
    const QString shared = QDir(share).filePath(QStringLiteral("2.wav"));
    if (k.place == Place::ShareOnly || k.place == Place::Nowhere) {
      ASSERT_TRUE(QFile::remove(beside));
    }
    if (k.place == Place::ShareOnly || k.place == Place::Both) {
      ASSERT_TRUE(QFile::copy(QDir(h.programFolder).filePath(QStringLiteral("3.wav")), shared));
    }
    h.sound->openFails = k.place == Place::Unreadable;

    CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"), alarmOn);
    h.motion(rt);
    h.motion(rt);  // the same alarm: nothing more to say

    switch (k.place) {
      case Place::Beside:
      case Place::Both:
        EXPECT_EQ(h.sound->opened, QStringList{QDir::cleanPath(beside)});
        break;
      case Place::ShareOnly:
        EXPECT_EQ(h.sound->opened, QStringList{QDir::cleanPath(shared)});
        break;
      case Place::Nowhere:
        EXPECT_TRUE(h.sound->opened.isEmpty());
        break;
      case Place::Unreadable:
        EXPECT_EQ(h.sound->opened.size(), 1);
        break;
    }
    const bool plays = k.place != Place::Nowhere && k.place != Place::Unreadable;
    EXPECT_EQ(h.sound->isPlaying(), plays);
    EXPECT_EQ(h.logCount(QStringLiteral("ALARM on camera Cam: Sirene is enabled")), plays ? 1 : 0)
        << h.log.join(u'\n').toStdString();
    if (k.place == Place::Nowhere) {
      EXPECT_EQ(h.logCount(QStringLiteral("ALARM on camera Cam: Sirene is not available: 2.wav was not found in ") +
                           QDir::cleanPath(h.programFolder)),
                1)
          << h.log.join(u'\n').toStdString();
      EXPECT_EQ(h.logCount(QDir::cleanPath(share)), 1);
    }
    if (k.place == Place::Unreadable) {
      EXPECT_EQ(h.logCount(QStringLiteral("Sirene is not available: ") + QDir::cleanPath(beside) +
                           QStringLiteral(" could not be played")),
                1)
          << h.log.join(u'\n').toStdString();
    }
    // The rest of the alarm is not held up by the sound.
    EXPECT_TRUE(h.engine(rt).textShown(qv::slot::TextAlert));
  }
}

}  // namespace
