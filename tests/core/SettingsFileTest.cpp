// settings.dat: every format version, the writer's exact bytes, and broken files.
#include <gtest/gtest.h>

#include "DataFixtures.h"
#include "core/SettingsFile.h"

using namespace qv;
using qvtest::settingsFixture;

class SettingsVersions : public ::testing::TestWithParam<int> {};

TEST_P(SettingsVersions, ReadsEveryFieldAndDefaultsTheMissingOnes) {
  const int v = GetParam();
  qvtest::FixtureBytes file = settingsFixture(v);
  file.data.append("trailing bytes of a longer older content");
  TGlobalSettings s = defaultGlobalSettings(0);
  const SettingsDecodeResult r = decodeSettingsFile(file.data, s);
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.version, v);
  EXPECT_EQ(r.defaultOutputFolder, "/old/folder");
  EXPECT_EQ(s, qvtest::expectedSettings(v));
}

// 35: before the port; 36: port; 39: last without users; 40: both administrator pairs;
// 41: the old pair gone; 46: toolbar/log; 48: last with the reserved byte; 49: current.
INSTANTIATE_TEST_SUITE_P(Boundaries, SettingsVersions,
                         ::testing::Values(30, 35, 36, 39, 40, 41, 45, 46, 48, 49, 50));

TEST(SettingsFile, OldVersionsResetUsersEvenWhenTheSettingsHeldOthers) {
  // A re-read over settings that already hold accounts must not keep them for an old file.
  TGlobalSettings s = defaultGlobalSettings(0);
  s.LimitedUsers = {{"x", "y"}};
  s.AdminUser = {"x", "y"};
  ASSERT_TRUE(decodeSettingsFile(settingsFixture(35).data, s).complete);
  EXPECT_TRUE(s.LimitedUsers.isEmpty());
  EXPECT_EQ(s.AdminUser, (TUser{"admin", ""}));
  EXPECT_EQ(s.WebAccess_Port, 8099);
  EXPECT_EQ(s.VideoSplit_min, 120);
}

TEST(SettingsFile, WriterProducesTheCurrentLayoutByteForByte) {
  TGlobalSettings s = qvtest::expectedSettings(49);
  EXPECT_EQ(encodeSettingsFile(s), settingsFixture(49, QString()).data);
}

TEST(SettingsFile, RoundTripKeepsEveryValue) {
  TGlobalSettings s = defaultGlobalSettings(2);
  s.AutostartWithWindows = true;
  s.HideToTrayOnAutostart = false;
  s.MaximizeAppOnDetection = true;
  s.AutoDeleteOldRecordings = false;
  s.AutoDeleteOlderThen_Days = 30;
  s.CameraTitleOverlay = true;
  s.ToolbarVisible = false;
  s.LogVisible = false;
  s.MinimumDelayBetweenEmailSMSAndRecording_min = 17;
  s.SMS_ControlEnabled = true;
  s.SMS_Username = QString::fromUtf8("名前");
  s.SMS_APIKey = "k3y";
  s.SMS_Command_DisableDetection = "A";
  s.SMS_Command_EnableDetection = "";
  s.SMS_Command_CheckStatus = "C";
  s.SMS_Command_MakeSnapshot = QString(QChar(0xD83D)) + QChar(0xDE00);  // a surrogate pair
  s.WebAccess_AllowAccessFromLAN = true;
  s.WebAccess_AllowAccessFromWeb = true;
  s.WebAccess_Port = 65535;
  s.LimitedUsers = {{"a", "1"}, {"", ""}, {"c", QString(300, 'x')}};
  s.AdminUser = {"boss", "secret"};
  s.VideoSplit_min = 1;

  TGlobalSettings back = defaultGlobalSettings(0);
  ASSERT_TRUE(decodeSettingsFile(encodeSettingsFile(s), back).complete);
  EXPECT_EQ(back, s);
}

TEST(SettingsFile, MinimumDelayIsNeverBelowOne) {
  for (int stored : {0, -5, 1, 2}) {
    qvtest::FixtureBytes b = settingsFixture(49);
    // Patch the delay: it sits after folder, title overlay byte.
    const qsizetype at = b.at("folder") + 1;
    QByteArray data = b.data;
    for (int i = 0; i < 4; ++i) data[at + i] = char((uint32_t(stored) >> (8 * i)) & 0xff);
    TGlobalSettings s = defaultGlobalSettings(0);
    ASSERT_TRUE(decodeSettingsFile(data, s).complete);
    EXPECT_EQ(s.MinimumDelayBetweenEmailSMSAndRecording_min, stored <= 0 ? 1 : stored) << stored;
  }
}

TEST(SettingsFile, AutoDeletionDaysAreBoundedOnLoad) {
  // 0 or a negative count would make the next automatic deletion remove every recording.
  const struct {
    qint32 stored;
    qint32 loaded;
  } cases[] = {{0, 1},     {-5, 1},    {INT32_MIN, 1},   {1, 1},
               {30, 30},   {100, 100}, {101, 100},       {INT32_MAX, 100}};
  for (const auto& c : cases) {
    TGlobalSettings written = defaultGlobalSettings(0);
    written.AutoDeleteOlderThen_Days = c.stored;
    TGlobalSettings s = defaultGlobalSettings(0);
    ASSERT_TRUE(decodeSettingsFile(encodeSettingsFile(written), s).complete);
    EXPECT_EQ(s.AutoDeleteOlderThen_Days, c.loaded) << c.stored;
    // Nothing after the field moves: the layout is unchanged.
    written.AutoDeleteOlderThen_Days = c.loaded;
    EXPECT_EQ(s, written) << c.stored;
  }
}

TEST(SettingsFile, EveryCutKeepsWhatWasReadAndNeverHalfAnAccount) {
  const qvtest::FixtureBytes b = settingsFixture(49);
  const TGlobalSettings full = qvtest::expectedSettings(49);
  const TGlobalSettings defaults = defaultGlobalSettings(0);
  for (qsizetype len = 0; len < b.data.size(); ++len) {
    SCOPED_TRACE(len);
    TGlobalSettings s = defaults;
    const SettingsDecodeResult r = decodeSettingsFile(QByteArrayView(b.data).first(len), s);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(s.Language, len >= b.at("Language") ? full.Language : defaults.Language);
    EXPECT_EQ(r.defaultOutputFolder, len >= b.at("folder") ? "/old/folder" : "");
    if (len >= b.at("users")) {
      EXPECT_EQ(s.LimitedUsers, full.LimitedUsers);
    } else {
      // A list cut short keeps only the accounts read whole: never an empty name with an
      // empty password that nobody created.
      for (const TUser& u : s.LimitedUsers) EXPECT_TRUE(full.LimitedUsers.contains(u));
    }
    EXPECT_TRUE(s.LogVisible);  // the last field was never reached
  }
}

TEST(SettingsFile, ImpossibleCountsFailWithoutAllocating) {
  struct Case {
    const char* mark;
    int32_t value;
  };
  const Case cases[] = {
      {"folderCount", 0x7fffffff},
      {"folderCount", -1},
      {"userCount", 0x40000000},
      {"userCount", -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mark) + " " + std::to_string(c.value));
    qvtest::FixtureBytes b = settingsFixture(49);
    const qsizetype at = b.at(c.mark);
    ASSERT_GT(at, 0);
    for (int i = 0; i < 4; ++i) b.data[at + i] = char((uint32_t(c.value) >> (8 * i)) & 0xff);
    TGlobalSettings s = defaultGlobalSettings(0);
    const SettingsDecodeResult r = decodeSettingsFile(b.data, s);
    EXPECT_FALSE(r.complete);
    EXPECT_TRUE(s.LimitedUsers.isEmpty());
  }
}
