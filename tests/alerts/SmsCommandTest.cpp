// The SMS command language: matching, camera selection, replies, log lines and their order,
// the sender check, and the reserved words.
#include "FakeCameras.h"

#include "alerts/SmsCommandInterpreter.h"

#include <gtest/gtest.h>

using namespace qv;
using qvtest::FakeCamera;
using qvtest::FakeCameras;

namespace {

// The owner's number is formatted with "+" and spaces, while the senders used are bare digits.
// Acceptance therefore depends on comparing digits only.
const QString kOwner = QStringLiteral("+44 7700 900123");

// Judging by the status reply, Garden works and monitors, Porch works but does not monitor, and
// Gar does not work. Only Garden has an e-mail snapshot path. Gar's own number is a second
// accepted sender.
QVector<FakeCamera> threeCameras() {
  return {{"Garden", true, true, true, kOwner},
          {"Porch", true, false, false, QString()},
          {"Gar", false, false, false, QStringLiteral("447700900999")}};
}

struct Outcome {
  std::optional<TSMS> reply;
  QStringList events;
  QStringList emailed;
};

// Each call builds fresh cameras, so no case sees the actions of an earlier one. The callback
// records the title of each EmailJob handed over.
Outcome run(const QString& text, const QString& sender = QStringLiteral("447700900123"),
        const SmsCommandWords& words = {}) {
  FakeCameras cameras(threeCameras());
  Outcome r;
  const TSMS sms{QDateTime::currentDateTime(), sender, text};
  r.reply = interpretSmsCommand(sms, words, cameras,
                                [&](const EmailJob& job) { r.emailed.append(job.cameraTitle); });
  r.events = cameras.events();
  return r;
}

}  // namespace

// Titles are matched without regard to case, spaces or commas, and each named title is followed by
// ", " in the reply. A bare "shot" acts on Garden alone and sends no reply. A refusal or an
// unknown command is both logged and replied.
TEST(SmsCommands, RepliesAndActions) {
  struct Case {
    const char* text;
    const char* reply;  // nullptr: no reply
    QStringList actions;  // everything after the "received" log line
  } cases[] = {
      {"off", "Monitoring is stopped on all cameras", {"stop Garden", "stop Porch", "stop Gar"}},
      {"ON Garden", "Monitoring is started on cameras:Garden, ", {"start Garden"}},
      {"Off  garden, PORCH ", "Monitoring is stopped on cameras:Garden, Porch, ",
       {"stop Garden", "stop Porch"}},
      {"STATUS", "Status of cameras:Garden:working OK, monitoring OK; Porch:working OK, monitoring is OFF; "
                 "Gar:NOT working, ; ", {}},
      {"STATUS Nowhere", "Specified cameras do not exist. Therefore cannot run the command \"STATUS Nowhere\"",
       {"log Specified cameras do not exist. Therefore cannot run the command \"STATUS Nowhere\""}},
      {"SHOT Porch", "Email delivery is disabled in cameras settings. Cannot send snapshot to your email.",
       {"log Email delivery is disabled in cameras settings. Cannot send snapshot to your email."}},
      {"shot", nullptr, {"refresh Garden", "capture Garden", "job Garden"}},
      {"HELLO", "SMS Command is not recognized: HELLO", {"log SMS Command is not recognized: HELLO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Outcome r = run(c.text);
    ASSERT_FALSE(r.events.isEmpty());
    // The "received" log line always comes first, before any action or refusal.
    EXPECT_EQ(r.events.first(), QStringLiteral("log SMS Command is received: ") + c.text);
    EXPECT_EQ(r.events.mid(1), c.actions);
    if (c.reply) {
      ASSERT_TRUE(r.reply.has_value());
      EXPECT_EQ(r.reply->SMSText, c.reply);
      // The reply goes back to the sender exactly as received, in its digits-only form.
      EXPECT_EQ(r.reply->SenderPhoneNumber, "447700900123");
    } else {
      EXPECT_FALSE(r.reply.has_value());
    }
  }
  // A bare "shot" hands exactly one EmailJob to the callback, for Garden.
  EXPECT_EQ(run("shot").emailed, QStringList{"Garden"});
}

// A title counts only where it is a whole word, and a longer title containing a shorter one wins.
// "gate 2 and gate 2" names only "Gate 2", while "Gate 22" falls back to "Gate". Titles equal
// without case ("Gate", "gate") are named together. Matching also works for non-ASCII capitals and
// titles with parentheses. Words that are no title, such as "porch" or "the", are ignored.
TEST(SmsCommands, TitlesAreNamedAsWholeWordsAndTheLongestWins) {
  const QVector<FakeCamera> list = {{"Gate", true, true, false, kOwner},
                                    {"Gate 2", true, true, false, QString()},
                                    {"Garden", true, true, false, QString()},
                                    {"Gar", true, true, false, QString()},
                                    {"Back Door", true, true, false, QString()},
                                    {"Gärten Süd", true, true, false, QString()},
                                    {"Cam (1)", true, true, false, QString()},
                                    {"gate", true, true, false, QString()}};
  struct Case {
    const char* text;
    QStringList stopped;  // empty: no camera is named
  } cases[] = {
      {"OFF Gate 2", {"Gate 2"}},
      {"OFF gate", {"Gate", "gate"}},  // equal titles are named together
      {"OFF GATE 2, gate", {"Gate", "Gate 2", "gate"}},
      {"OFF gate 2 and gate 2", {"Gate 2"}},
      {"OFF Gate 22", {"Gate", "gate"}},  // "Gate 2" is not a whole word here
      {"OFF Gate2", {}},
      {"OFF Gateway", {}},
      {"OFF Garden", {"Garden"}},
      {"OFF Gar", {"Gar"}},
      {"OFF garden,gar;porch", {"Garden", "Gar"}},
      {"OFF the garden and the gate", {"Gate", "Garden", "gate"}},
      {"OFF back door", {"Back Door"}},
      {"OFF Back", {}},
      {"OFF backdoor", {}},
      {"OFF GÄRTEN SÜD", {"Gärten Süd"}},
      {"OFF Gärten", {}},
      {"OFF cam (1), Gar", {"Gar", "Cam (1)"}},
      {"OFF Cam (1)x", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakeCameras cameras(list);
    const TSMS sms{QDateTime::currentDateTime(), QStringLiteral("447700900123"),
                   QString::fromUtf8(c.text)};
    const std::optional<TSMS> reply = interpretSmsCommand(sms, {}, cameras, {});
    ASSERT_TRUE(reply.has_value());
    // The expected stops and reply follow the camera list's order, not the order in the message.
    QStringList actions, named;
    for (const FakeCamera& camera : list) {
      if (!c.stopped.contains(camera.title)) continue;
      actions << "stop " + camera.title;
      named << camera.title + ", ";
    }
    if (c.stopped.isEmpty()) {
      EXPECT_TRUE(reply->SMSText.startsWith("Specified cameras do not exist."))
          << reply->SMSText.toStdString();
      // With no title matched, only the "received" line and the refusal are logged, and no camera
      // is stopped.
      EXPECT_EQ(cameras.events().size(), 2);  // received, then the refusal
    } else {
      EXPECT_EQ(reply->SMSText, "Monitoring is stopped on cameras:" + named.join(QString()));
      EXPECT_EQ(cameras.events().mid(1), actions);
    }
  }
}

// A camera with an empty title is never matched by a parameter, yet a bare command still includes
// it, logged as "stop " with nothing after it.
TEST(SmsCommands, AnUntitledCameraIsNamedByNoParameter) {
  struct Case {
    const char* text;
    QStringList actions;
    bool untitledStillMonitored;
  } cases[] = {
      {"OFF Garden", {"stop Garden"}, true},
      {"OFF", {"stop Garden", "stop ", "stop Porch"}, false},  // no parameter still means every camera
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakeCameras cameras({{"Garden", true, true, true, kOwner}, {"", true, true, false, QString()},
                         {"Porch", true, true, false, QString()}});
    const TSMS sms{QDateTime::currentDateTime(), QStringLiteral("447700900123"), c.text};
    interpretSmsCommand(sms, {}, cameras, {});
    EXPECT_EQ(cameras.events().mid(1), c.actions);
    EXPECT_EQ(cameras.cams[1].monitoring, c.untitledStillMonitored);
  }
}

// A sender is accepted when its digits, after a leading "00" is dropped, equal any camera's phone
// digits, Gar's included. "7700900123" lacks the country code and is refused, as is an empty
// sender. A refused command gets no reply and ends the log with the refusal.
TEST(SmsCommands, OnlyPhonesThatReceiveAlertsMayCommand) {
  struct Case {
    const char* sender;
    bool accepted;
  } cases[] = {{"447700900123", true},  {"+447700900123", true}, {"00447700900123", true},
               {"447700900999", true},  {"447700900124", false}, {"", false},
               {"7700900123", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sender);
    const Outcome r = run("off", c.sender);
    EXPECT_EQ(r.reply.has_value(), c.accepted);
    EXPECT_EQ(r.events.contains("stop Garden"), c.accepted);
    if (!c.accepted) {
      EXPECT_TRUE(r.events.last().startsWith("log SMS Command is refused")) << r.events.last().toStdString();
    }
  }
}

TEST(SmsCommands, CustomWordsAndEmptyWords) {
  SmsCommandWords words;
  // With the disable word emptied, "off" is no longer recognized at all, rather than empty text
  // matching every message.
  words.SMS_Command_DisableDetection = "";  // an empty word must not match every message
  words.SMS_Command_CheckStatus = "Wie";
  EXPECT_EQ(run("off", "447700900123", words).reply->SMSText, "SMS Command is not recognized: off");
  // The custom word matches without regard to case. The rest of the text is searched for titles,
  // so "geht's" is skipped and only Porch is reported.
  EXPECT_TRUE(run("wie geht's Porch", "447700900123", words).reply->SMSText.startsWith("Status of cameras:Porch:"));
}

// The trimmed word is compared without regard to case against the reserved list. A reserved word
// is emptied and a warning is set. A word that only contains or starts a reserved one ("stopper",
// "ending", "st op") is kept, with no warning.
TEST(SmsCommands, ReservedWordsAreEmptiedWithAWarning) {
  for (const char* word : {"Stop ", "STOPALL", " unsubscribe", "quit", "Cancel", "end"}) {
    QString warning;
    EXPECT_EQ(applyReservedWordRule(word, &warning), "") << word;
    EXPECT_TRUE(warning.startsWith("You cannot use the commands \"STOP\"")) << word;
  }
  for (const char* word : {"OFF", "stopper", "ending", "st op"}) {
    QString warning;
    EXPECT_EQ(applyReservedWordRule(word, &warning), word);
    EXPECT_TRUE(warning.isEmpty());
  }
}
