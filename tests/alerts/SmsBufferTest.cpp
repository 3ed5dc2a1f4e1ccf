// The gateway calls' buffer contract and the poller's reading of it.
#include "QtPrinters.h"
#include "alerts/SmsMessages.h"
#include "alerts/SmsRelay.h"
#include "alerts/TextMagicClient.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qv;

// Each case sizes the buffer in UTF-16 units with the terminator counted, so at most length minus
// one characters are kept. For example, "abcdefg" with length 5 keeps "abcd" plus the NUL. Length
// 1 leaves room only for the terminator. In the last case "ab" and the pair need 4 units, but only
// 3 are free, so the whole pair is left out.
TEST(SmsBuffer, WriteNeverExceedsTheLengthTerminatorIncluded) {
  struct Case {
    QString text;
    int length;
    QString expected;
  } cases[] = {
      {"abcdefg", 5, "abcd"},
      {"abc", 10, "abc"},
      {"abc", 1, ""},
      // a surrogate pair is never cut in half
      {QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600"), 4, "ab"},
  };
  for (const Case& c : cases) {
    // Four guard units past the length stay '#' unless the write overruns. The check reads the
    // first of them.
    std::vector<char16_t> buffer(size_t(c.length) + 4, u'#');
    writeToBuffer(c.text, buffer.data(), c.length);
    EXPECT_EQ(readNulTerminated(buffer.data()), c.expected);
    EXPECT_EQ(buffer[size_t(c.length)], u'#') << "wrote past the length";
  }
  // A null buffer must be accepted; the test only requires that this returns without touching
  // memory.
  writeToBuffer("x", nullptr, 10);  // no buffer: nothing happens
}

// "+ -" holds no digits, so no send can be tried. The diagnostic must fill exactly the 10 units
// given: 9 characters and the NUL, with the guard at index 10 untouched.
TEST(SmsBuffer, SendWithoutUsableNumberFailsWithAFittingDiagnostic) {
  std::vector<char16_t> buffer(12, u'#');
  EXPECT_EQ(SendSMS(u"user", u"key", u"+ -", u"text", buffer.data(), 10), 0);
  const QString diagnostic = readNulTerminated(buffer.data());
  EXPECT_EQ(diagnostic.size(), 9);
  EXPECT_EQ(buffer[10], u'#');
  // GetSMS reports failure instead of writing when it has no buffer.
  EXPECT_EQ(GetSMS(u"user", u"key", nullptr, 500), 0);
}

// The receive time is month first with a two-digit year, 17 characters for 5 March 2024. Each
// malformed text in the loop falls back to the given default: month 13, 30 February, hour 25,
// non-digits, or no seconds.
TEST(SmsBuffer, ReceiveTimeRoundTrip) {
  const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9));
  const QString text = smsReceiveTimeText(t);
  EXPECT_EQ(text, "03/05/24 07:08:09");
  EXPECT_EQ(text.size(), 17);
  EXPECT_EQ(decodeSmsReceiveTime(text, QDateTime()), t);
  const QDateTime now(QDate(2030, 1, 1), QTime(0, 0));
  for (const char* bad : {"", "13/05/24 07:08:09", "02/30/24 07:08:09", "03/05/24 25:08:09", "xx/05/24 07:08:09",
                          "03/05/24 07:08"})
    EXPECT_EQ(decodeSmsReceiveTime(bad, now), now) << bad;
}

// A record is three fields, each closed by "{#}": text, then sender, then receive time. A record
// whose last separator is missing is dropped whole. A bad time still yields the record. Three bare
// separators give one record with empty fields.
TEST(SmsBuffer, ParsesRecordsUntilTheSeparatorsRunOut) {
  const QDateTime now(QDate(2030, 1, 1), QTime(0, 0));
  struct Case {
    QString buffer;
    QStringList texts;
    QStringList senders;
  } cases[] = {
      {"", {}, {}},
      {"OFF Garden{#}447700900123{#}03/05/24 07:08:09{#}", {"OFF Garden"}, {"447700900123"}},
      {"ON{#}1{#}03/05/24 07:08:09{#}status  x{#}2{#}bad{#}", {"ON", "status  x"}, {"1", "2"}},
      {"ON{#}1{#}03/05/24 07:08:09{#}SHOT{#}2{#}03/05/24", {"ON"}, {"1"}},  // last record cut short
      {"no separators at all", {}, {}},
      {"{#}{#}{#}", {""}, {""}},
  };
  for (const Case& c : cases) {
    const QVector<TSMS> records = parseSmsBuffer(c.buffer, now);
    ASSERT_EQ(records.size(), c.texts.size()) << c.buffer.toStdString();
    for (int i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].SMSText, c.texts[i]);
      EXPECT_EQ(records[i].SenderPhoneNumber, c.senders[i]);
    }
  }
  // The second record's time "bad" cannot be decoded, so it takes the supplied now.
  const QVector<TSMS> two = parseSmsBuffer("a{#}1{#}03/05/24 07:08:09{#}b{#}2{#}bad{#}", now);
  EXPECT_EQ(two[0].DateTime, QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
  EXPECT_EQ(two[1].DateTime, now);
  // Trimming removes spaces, a tab and the embedded NUL from both ends, but keeps the separator.
  EXPECT_EQ(trimSmsBuffer(QStringLiteral("  \t x{#} \0   ")), "x{#}");
}

// Only digits remain, and a leading "00" is dropped, so both written forms reduce to the same
// number.
TEST(SmsBuffer, PhoneNumbersCompareByDigits) {
  EXPECT_EQ(phoneDigits("+44 7700-900 123"), "447700900123");
  EXPECT_EQ(phoneDigits("0044 (7700) 900123"), "447700900123");
  EXPECT_EQ(phoneDigits("+"), "");
}

// Of the seven entries, only ids 7, "8" and 9 survive. The other four are dropped: the one with no
// id, the negative id, the id too large to hold, and the entry that is not an object. Both UTC
// offset spellings decode to the same instant. An unreadable time keeps the entry with an invalid
// time.
TEST(SmsBuffer, ServiceAnswersAreReadDefensively) {
  bool ok = false;
  const QVector<InboundSms> page = parseInboundPage(
      R"({"page":1,"resources":[{"id":7,"sender":"447700900123","text":"OFF","messageTime":"2012-11-28T18:38:28+0000"},
          {"id":"8","sender":"1","text":"ON","messageTime":"2012-11-28T18:38:28+00:00"},
          {"sender":"2","text":"no id"},{"id":-1,"text":"bad id"},{"id":1e300,"text":"huge id"},
          "not an object", {"id":9,"text":"late","messageTime":"garbage"}]})",
      100, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(page.size(), 3);
  EXPECT_EQ(page[0].id, 7);
  EXPECT_EQ(page[1].id, 8);
  EXPECT_EQ(page[0].receivedAt, page[1].receivedAt);
  EXPECT_EQ(page[0].receivedAt.toUTC(), QDateTime(QDate(2012, 11, 28), QTime(18, 38, 28), Qt::UTC));
  EXPECT_FALSE(page[2].receivedAt.isValid());
  // ok turns false for an empty answer, a top-level array, a "resources" value that is not an
  // array, cut JSON, and null.
  for (const char* bad : {"", "[]", "{\"resources\":{}}", "{\"resources\":[1,2", "null"}) {
    parseInboundPage(bad, 100, &ok);
    EXPECT_FALSE(ok) << bad;
  }
  parseInboundPage(R"({"resources":[{"id":1},{"id":2},{"id":3}]})", 2, &ok);
  // The limit of 2 returns only the first two of the three entries.
  EXPECT_EQ(parseInboundPage(R"({"resources":[{"id":1},{"id":2},{"id":3}]})", 2, &ok).size(), 2);
}

// Texts longer than one part count 153 GSM septets or 67 UCS-2 units per part, so 6 parts hold 918
// or 402. A euro sign costs two septets, so 918 / 2 = 459 euros fit. In the last case the pairs
// start at odd offsets 67, 69 and so on. The one at 401 would end at 402, past the 402 units
// allowed, so only 401 units are kept.
TEST(SmsBuffer, TextsAreFittedToTheParts) {
  const QString euro = QString(QChar(0x20ac));
  const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // a surrogate pair
  struct Case {
    QString text;
    int parts;
    qsizetype kept;
  } cases[] = {
      {QString(160, u'a'), 1, 160},          // one GSM part
      {QString(161, u'a'), 6, 161},          // two parts of 153
      {QString(1000, u'a'), 6, 918},
      {QString(1000, u'a'), 1, 153},
      {euro.repeated(500), 6, 459},          // extension characters take two septets
      {QString(70, QChar(0x0416)), 1, 70},   // one UCS-2 part
      {QString(500, QChar(0x0416)), 6, 402},
      {QString(67, u'a') + smile.repeated(200), 6, 401},  // UCS-2; the pair at 401..402 is not split
  };
  for (const Case& c : cases) {
    const QString fitted = fitSmsText(c.text, c.parts);
    EXPECT_EQ(fitted.size(), c.kept) << c.text.left(10).toStdString();
    // The fitted text must be a prefix: it is cut, never rewritten.
    EXPECT_TRUE(c.text.startsWith(fitted));
  }
}
