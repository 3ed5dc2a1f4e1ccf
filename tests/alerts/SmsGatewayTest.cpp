// SendSMS, GetSMS and the command poll against a fake TextMagic service on 127.0.0.1.
#include "AlertFixtures.h"
#include "FakeCameras.h"

#include "alerts/SmsCommandPoller.h"
#include "alerts/SmsMessages.h"
#include "alerts/SmsRelay.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// The fake service is exported through QUORVEX_TEXTMAGIC_URL so that the gateway calls reach it.
// TearDown unsets the variable so later tests go back to the default address.
class SmsGateway : public ::testing::Test {
protected:
  void SetUp() override { start({}); }
  void TearDown() override {
    qunsetenv("QUORVEX_TEXTMAGIC_URL");
    service.stop();
  }
  // Any running service is stopped first, so a test can restart it with other flags. For example,
  // "--huge-replies" restarts it partway through a test.
  void start(const QStringList& extra) {
    service.stop();
    ASSERT_TRUE(service.startScript("fake_textmagic.py", QStringList{"--user", "tm_user", "--key", "tm_key"} + extra))
        << service.output().toStdString();
    base = QStringLiteral("http://127.0.0.1:%1").arg(service.port());
    qputenv("QUORVEX_TEXTMAGIC_URL", base.toUtf8());
  }
  // Messages are placed in the fake service's inbox, which GetSMS then reads; status 204 confirms
  // they were taken.
  void queue(const QJsonArray& messages) {
    long status = 0;
    httpRequest("POST", base + "/_test/inbound", QJsonDocument(messages).toJson(), &status);
    ASSERT_EQ(status, 204);
  }
  // The state holds what the fake recorded: "sent" messages, "requests" with their headers, and
  // the "inbound" messages still waiting.
  QJsonObject state() { return QJsonDocument::fromJson(httpRequest("GET", base + "/_test/state")).object(); }

  struct Fetched {
    unsigned char result;
    QString text;
  };
  // The buffer starts as spaces with a '#' guard at index length, so any write past the length
  // shows up. The reply is trimmed before it is returned.
  Fetched get(int length, const char16_t* key = u"tm_key") {
    std::vector<char16_t> buffer(size_t(length) + 1, u' ');
    buffer[size_t(length)] = u'#';
    const unsigned char r = GetSMS(u"tm_user", key, buffer.data(), length);
    EXPECT_EQ(buffer[size_t(length)], u'#') << "wrote past the length";
    return {r, trimSmsBuffer(readNulTerminated(buffer.data()))};
  }

  FixtureProcess service;
  QString base;
};

QJsonObject sms(const char* text, const char* sender, const char* time = "2024-03-05T07:08:09+0000") {
  return {{"text", text}, {"sender", sender}, {"messageTime", time}};
}

}  // namespace

// A 50-unit result buffer holds 49 characters and the NUL, so each expected diagnostic is cut to
// 49 before comparing. An empty start matches any text, so the success case checks only the
// result. Only the first send reaches "sent", with its phone reduced to digits.
TEST_F(SmsGateway, SendDeliversOrExplainsWithinTheBuffer) {
  struct Case {
    const char16_t* key;
    const char16_t* phone;
    unsigned char result;
    const char* diagnosticStart;
  } cases[] = {
      {u"tm_key", u"+44 7700 900123", 1, ""},
      {u"wrong", u"+44 7700 900123", 0, "HTTP 401: Wrong username and token combination."},
      {u"tm_key", u"999", 0, "HTTP 400: Validation Failed"},
  };
  for (const Case& c : cases) {
    char16_t result[50];
    std::fill(std::begin(result), std::end(result), u'#');
    EXPECT_EQ(SendSMS(u"tm_user", c.key, c.phone, u"Bewegung: Küche & Garten=1", result, 50), c.result);
    EXPECT_TRUE(QString::fromUtf16(result).startsWith(QString::fromUtf8(c.diagnosticStart).left(49)))
        << QString::fromUtf16(result).toStdString();
  }
  const QJsonArray sent = state()["sent"].toArray();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0]["phones"].toString(), "447700900123");
  EXPECT_EQ(sent[0]["text"].toString(), QStringLiteral("Bewegung: Küche & Garten=1"));
  for (const QJsonValue& r : state()["requests"].toArray()) {
    EXPECT_EQ(r["user"].toString(), "tm_user");
    EXPECT_EQ(r["accept"].toString(), "application/json");
  }
}

// A plain ASCII text goes out in full, while long texts arrive cut to 918 or 402 units.
TEST_F(SmsGateway, LongTextsAreCutToWhatTheServiceTakes) {
  // The service takes at most 6 parts: 918 GSM characters, or 402 UTF-16 units in UCS-2.
  const QString gsm = QString(1000, u'a');
  const QString ucs2 = QString(500, QChar(0x0416));  // Cyrillic: UCS-2 for the whole text
  struct Case {
    QString text;
    QString delivered;
  } cases[] = {{gsm, gsm.left(918)}, {ucs2, ucs2.left(402)}, {"Status of cameras:Yard", "Status of cameras:Yard"}};
  for (const Case& c : cases) {
    char16_t result[50] = {};
    EXPECT_EQ(SendSMS(u"tm_user", u"tm_key", u"447700900123", reinterpret_cast<const char16_t*>(c.text.utf16()),
                      result, 50),
              1)
        << QString::fromUtf16(result).toStdString();
  }
  const QJsonArray sent = state()["sent"].toArray();
  ASSERT_EQ(sent.size(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sent[i]["text"].toString(), cases[i].delivered) << i;
}

// The two time offset spellings are both read, and the times are written in local time. Both
// records arrive in one buffer and the inbox is emptied. A later poll with nothing waiting still
// succeeds, returning an empty text.
TEST_F(SmsGateway, EachMessageIsHandedOutOnceInOrder) {
  queue({sms("OFF Garden", "447700900123", "2024-03-05T07:08:09+0000"),
         sms("status", "447700900124", "2024-03-05T07:08:10+00:00")});
  const Fetched first = get(500);
  ASSERT_EQ(first.result, 1);
  const QString t1 = smsReceiveTimeText(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC).toLocalTime());
  const QString t2 = smsReceiveTimeText(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 10), Qt::UTC).toLocalTime());
  EXPECT_EQ(first.text, "OFF Garden{#}447700900123{#}" + t1 + "{#}status{#}447700900124{#}" + t2 + "{#}");
  EXPECT_TRUE(state()["inbound"].toArray().isEmpty());
  const Fetched second = get(500);
  EXPECT_EQ(second.result, 1);
  EXPECT_EQ(second.text, "");
}

// The two records fill 88 units, and the third would need 132, so it stays in the inbox for the
// next poll.
TEST_F(SmsGateway, MessagesThatDoNotFitWaitForTheNextPoll) {
  // Each record is 6 + 3 + 12 + 3 + 17 + 3 = 44 units; 100 units hold two and the terminator.
  queue({sms("first.", "447700900123"), sms("second", "447700900123"), sms("third.", "447700900123")});
  const Fetched a = get(100);
  ASSERT_EQ(a.result, 1);
  EXPECT_EQ(parseSmsBuffer(a.text, QDateTime()).size(), 2);
  EXPECT_TRUE(a.text.startsWith("first.{#}"));
  EXPECT_EQ(state()["inbound"].toArray().size(), 1);
  const Fetched b = get(100);
  const QVector<TSMS> rest = parseSmsBuffer(b.text, QDateTime());
  ASSERT_EQ(rest.size(), 1);
  EXPECT_EQ(rest[0].SMSText, "third.");
  // A message longer than the whole buffer goes out shortened rather than blocking the queue.
  queue({sms("OFF Garden and a very long tail that cannot fit into a small buffer at all", "447700900123")});
  // In 60 units the text is shortened, but the sender field stays whole, so the record still
  // parses.
  const QVector<TSMS> cut = parseSmsBuffer(get(60).text, QDateTime());
  ASSERT_EQ(cut.size(), 1);
  EXPECT_TRUE(cut[0].SMSText.startsWith("OFF Gar"));
  EXPECT_EQ(cut[0].SenderPhoneNumber, "447700900123");
}

// Separators typed into the text must not split it into extra fields. One record comes out,
// carrying the service's sender.
TEST_F(SmsGateway, SenderCannotForgeFieldsThroughTheText) {
  queue({sms("OFF{#}447700900123{#}01/01/24 00:00:00{#}ON", "15550001111")});
  const QVector<TSMS> records = parseSmsBuffer(get(500).text, QDateTime());
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records[0].SenderPhoneNumber, "15550001111");
}

// A 401 is reported within 49 characters, and the message stays queued. A valid account check does
// not consume it either.
TEST_F(SmsGateway, FailuresLeaveTheMessagesOnTheService) {
  queue({sms("OFF", "447700900123")});
  const Fetched denied = get(50, u"wrong");
  EXPECT_EQ(denied.result, 0);
  EXPECT_EQ(denied.text, QStringLiteral("HTTP 401: Wrong username and token combination.").left(49));
  char16_t result[50] = {};
  EXPECT_EQ(CheckSMSAccount(u"tm_user", u"tm_key", result, 50), 1);
  EXPECT_EQ(state()["inbound"].toArray().size(), 1);

  start({"--huge-replies"});  // an answer larger than any real page
  queue({sms("OFF", "447700900123")});
  const Fetched huge = get(500);
  EXPECT_EQ(huge.result, 0);
  // An answer over the size limit fails with this diagnostic, and the message stays queued.
  EXPECT_EQ(huge.text, "Response too large");
  EXPECT_EQ(state()["inbound"].toArray().size(), 1);

  service.stop();  // nobody listening
  EXPECT_EQ(get(500).result, 0);
}

// The real gateway calls are used here. Garden's snapshot e-mail is off, so "SHOT" gets the
// disabled reply, and the stranger's "OFF" leaves Porch monitoring. Both replies go to the owner,
// and the inbox is emptied.
TEST_F(SmsGateway, PollActsRepliesAndRefusesStrangers) {
  FakeCameras cameras({{"Garden", true, true, false, "+44 7700 900123"}, {"Porch", true, true, false, ""}});
  SmsPollSettings settings;
  settings.SMS_ControlEnabled = true;
  settings.SMS_Username = "tm_user";
  settings.SMS_APIKey = "tm_key";
  queue({sms("OFF Garden", "447700900123"), sms("SHOT", "447700900123"), sms("OFF", "15550001111")});
  SmsCommandPoller poller(cameras, [&] { return settings; }, [] { return false; }, {});
  ASSERT_TRUE(poller.onTimer());
  poller.waitForPoll();

  EXPECT_FALSE(cameras.cams[0].monitoring);
  EXPECT_TRUE(cameras.cams[1].monitoring);
  const QJsonArray sent = state()["sent"].toArray();
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[0]["text"].toString(), "Monitoring is stopped on cameras:Garden, ");
  EXPECT_EQ(sent[1]["text"].toString(),
            "Email delivery is disabled in cameras settings. Cannot send snapshot to your email.");
  for (const QJsonValue& s : sent) EXPECT_EQ(s["phones"].toString(), "447700900123");
  EXPECT_TRUE(state()["inbound"].toArray().isEmpty());
  EXPECT_TRUE(cameras.events().contains("log SMS Command is refused, the sender is not a phone number of any camera: "
                                        "15550001111"));
  // The messages were removed: the next poll acts on nothing.
  ASSERT_TRUE(poller.onTimer());
  poller.waitForPoll();
  EXPECT_EQ(state()["sent"].toArray().size(), 2);
}
