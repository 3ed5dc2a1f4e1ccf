#include "setup/IPCamCatalogue.h"

#include "support/TestPaths.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One manufacturer per "Brand{label|prefix|url;...}", separated by blanks: compact enough to
// state a whole expected catalogue in one table cell.
std::string dump(const qv::IPCamCatalogue& catalogue) {
  QStringList out;
  for (const qv::TIPCam& cam : catalogue.manufacturers()) {
    EXPECT_EQ(cam.Models.size(), cam.Prefixes.size());
    EXPECT_EQ(cam.Models.size(), cam.URLs.size());
    QStringList entries;
    for (int j = 0; j < cam.entryCount(); ++j)
      entries << cam.Models[j] + '|' + cam.Prefixes[j] + '|' + cam.URLs[j];
    out << cam.Brand + '{' + entries.join(';') + '}';
  }
  return out.join(' ').toStdString();
}

std::string load(const QByteArray& text) {
  qv::IPCamCatalogue catalogue;
  catalogue.loadFromBytes(text);
  return dump(catalogue);
}

#define ENTRY(v, s, p, u) "<url version=\"" v "\" Source=\"" s "\" prefix=\"" p "\" url=\"" u "\"/>\n"
#define OPEN(n) "<Manufacturer name=\"" n "\">\n"
#define CLOSE "</Manufacturer>\n"

struct ScanCase {
  const char* name;
  const char* text;
  const char* expected;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class CatalogueScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(CatalogueScan, BuildsTheExpectedCatalogue) {
  EXPECT_EQ(load(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CatalogueScan,
    ::testing::Values(
        ScanCase{"Basic",
                 "<?xml version=\"1.0\"?>\n<IPCams>\n" OPEN("Axis")
                     ENTRY("M1", "MJPEG", "http://", "axis-cgi/mjpg/video.cgi") CLOSE "</IPCams>\n",
                 "Axis{M1 (MJPEG)|http://|axis-cgi/mjpg/video.cgi}"},
        ScanCase{"SameNameTwiceGivesTwoBrands",
                 OPEN("A") ENTRY("1", "s", "http://", "a") CLOSE OPEN("A") ENTRY("2", "s", "rtsp://", "b") CLOSE,
                 "A{1 (s)|http://|a} A{2 (s)|rtsp://|b}"},
        ScanCase{"EmptyBlockIsRemoved", OPEN("A") ENTRY("1", "s", "p", "u") CLOSE OPEN("Empty") CLOSE,
                 "A{1 (s)|p|u}"},
        ScanCase{"UnclosedEmptyBlockStays", OPEN("A") ENTRY("1", "s", "p", "u") CLOSE OPEN("Open"),
                 "A{1 (s)|p|u} Open{}"},
        // After an empty block is closed its predecessor is current again and takes new entries.
        ScanCase{"CloseMakesThePreviousCurrent",
                 OPEN("A") ENTRY("1", "s", "p", "u") OPEN("B") CLOSE ENTRY("2", "s", "p", "v"),
                 "A{1 (s)|p|u;2 (s)|p|v}"},
        ScanCase{"SecondCloseRemovesAnEmptyPredecessor", OPEN("A") OPEN("B") CLOSE CLOSE CLOSE, ""},
        ScanCase{"MissingUrlGivesRoot",
                 OPEN("A") "<url version=\"1\" Source=\"s\" prefix=\"http://\"/>\n" CLOSE,
                 "A{1 (s)|http://|/}"},
        ScanCase{"EmptyUrlStaysEmpty", OPEN("A") ENTRY("1", "s", "rtsp://", "") CLOSE,
                 "A{1 (s)|rtsp://|}"},
        ScanCase{"EntitiesAreNotDecoded",
                 OPEN("A&amp;B") ENTRY("1", "s&lt;", "http://", "a?x=1&amp;y=2") CLOSE,
                 "A&amp;B{1 (s&lt;)|http://|a?x=1&amp;y=2}"},
        ScanCase{"AttributesInAnyOrder",
                 OPEN("A") "<url version=\"V\" url=\"path\" prefix=\"rtsp://\" Source=\"S\"/>\n" CLOSE,
                 "A{V (S)|rtsp://|path}"},
        ScanCase{"WhiteSpaceIsKept", OPEN(" A ") ENTRY(" 1 ", " s ", " p ", " u ") CLOSE,
                 " A { 1  ( s )| p | u }"},
        ScanCase{"EmptyNameOpensNothing", OPEN("A") ENTRY("1", "s", "p", "u") OPEN("") ENTRY("2", "s", "p", "v"),
                 "A{1 (s)|p|u;2 (s)|p|v}"},
        // A lone byte order mark decodes to an empty name (found by fuzzing).
        ScanCase{"NameOfOnlyAByteOrderMarkOpensNothing",
                 OPEN("A") ENTRY("1", "s", "p", "u") OPEN("\xEF\xBB\xBF") ENTRY("2", "s", "p", "v"),
                 "A{1 (s)|p|u;2 (s)|p|v}"},
        ScanCase{"EmptyVersionAddsNothing", OPEN("A") ENTRY("", "s", "p", "u") ENTRY("1", "s", "p", "v"),
                 "A{1 (s)|p|v}"},
        ScanCase{"EntryBeforeAnyManufacturerIsSkipped", ENTRY("0", "s", "p", "u") OPEN("A") ENTRY("1", "s", "p", "v"),
                 "A{1 (s)|p|v}"},
        ScanCase{"EntryWithoutSourceOrPrefixIsSkipped",
                 OPEN("A") "<url version=\"1\" prefix=\"p\" url=\"u\"/>\n"
                           "<url version=\"2\" Source=\"s\" url=\"u\"/>\n" ENTRY("3", "s", "p", "u"),
                 "A{3 (s)|p|u}"},
        ScanCase{"MarkersAreCaseSensitive",
                 "<manufacturer name=\"a\">\n" OPEN("A") "<URL version=\"1\" Source=\"s\" prefix=\"p\" url=\"u\"/>\n"
                 "<url version=\"2\" source=\"s\" prefix=\"p\" url=\"u\"/>\n" ENTRY("3", "s", "p", "u") "</manufacturer>\n",
                 "A{3 (s)|p|u}"},
        ScanCase{"AllMarkersOnOneLine",
                 "<Manufacturer name=\"A\"><url version=\"1\" Source=\"s\" prefix=\"p\" url=\"u\"/></Manufacturer>\n"
                 "<Manufacturer name=\"E\"></Manufacturer>\n",
                 "A{1 (s)|p|u}"},
        ScanCase{"OnlyTheFirstMarkerOfALineCounts",
                 "<Manufacturer name=\"A\"><Manufacturer name=\"B\">"
                 "<url version=\"1\" Source=\"s\" prefix=\"p\" url=\"u\"/><url version=\"2\" Source=\"t\" prefix=\"q\" url=\"v\"/>\n",
                 "A{1 (s)|p|u}"},
        ScanCase{"UnterminatedValueIsNoValue",
                 OPEN("A") "<Manufacturer name=\"B\n" ENTRY("1", "s", "p", "u") "<url version=\"2\" Source=\"s\" prefix=\"p\n",
                 "A{1 (s)|p|u}"},
        ScanCase{"UnterminatedUrlSkipsTheEntry",
                 OPEN("A") "<url version=\"1\" Source=\"s\" prefix=\"p\" url=\"oops\n",
                 "A{}"},
        ScanCase{"CrLfAndCrLineEnds",
                 "<Manufacturer name=\"A\">\r\n<url version=\"1\" Source=\"s\" prefix=\"p\" url=\"u\"/>\r"
                 "<url version=\"2\" Source=\"s\" prefix=\"p\" url=\"v\"/>\r\n</Manufacturer>",
                 "A{1 (s)|p|u;2 (s)|p|v}"},
        ScanCase{"NothingUsable", "<IPCams>\nplain text\n\"\"\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CatalogueText, Utf8AndEightBitNames) {
  EXPECT_EQ(load(QByteArray("\xEF\xBB\xBF" OPEN("M\xC3\xBCller") ENTRY("1", "s", "p", "u"))),
            "M\xC3\xBCller{1 (s)|p|u}");
  // Not valid UTF-8: every byte is one character.
  EXPECT_EQ(load(QByteArray(OPEN("M\xFCller") ENTRY("1", "s", "p", "u"))), "M\xC3\xBCller{1 (s)|p|u}");
}

TEST(CatalogueText, LoadReplacesThePreviousCatalogue) {
  qv::IPCamCatalogue catalogue;
  catalogue.loadFromBytes(OPEN("A") ENTRY("1", "s", "p", "u"));
  catalogue.loadFromBytes(OPEN("B") ENTRY("2", "s", "p", "u"));
  EXPECT_EQ(dump(catalogue), "B{2 (s)|p|u}");
  catalogue.loadFromFile(qvtest::binaryDir() + "/no/such/ipcamdata.xml");
  EXPECT_TRUE(catalogue.isEmpty());
  catalogue.loadFromFile(QString());
  EXPECT_TRUE(catalogue.isEmpty());
}

TEST(CatalogueLimits, OverlongLinesAreSkippedWhole) {
  const QByteArray longUrl(qv::IPCamCatalogue::kMaxLineBytes, 'x');
  const QByteArray text = OPEN("A") "<url version=\"1\" Source=\"s\" prefix=\"p\" url=\"" + longUrl +
                          "\"/>\n" ENTRY("2", "s", "p", "u");
  EXPECT_EQ(load(text), "A{2 (s)|p|u}");
}

TEST(CatalogueLimits, CountsAreBoundedAndRefusedMakersTakeNoEntries) {
  QByteArray text;
  for (int i = 0; i < qv::IPCamCatalogue::kMaxManufacturers + 5; ++i)
    text += "<Manufacturer name=\"M" + QByteArray::number(i) + "\">\n" ENTRY("1", "s", "p", "u");
  qv::IPCamCatalogue catalogue;
  catalogue.loadFromBytes(text);
  ASSERT_EQ(catalogue.size(), qv::IPCamCatalogue::kMaxManufacturers);
  EXPECT_EQ(catalogue.manufacturers().last().entryCount(), 1);

  QByteArray many = OPEN("A");
  for (int j = 0; j < qv::IPCamCatalogue::kMaxEntriesPerManufacturer + 5; ++j) many += ENTRY("v", "s", "p", "u");
  catalogue.loadFromBytes(many);
  EXPECT_EQ(catalogue.at(0).entryCount(), qv::IPCamCatalogue::kMaxEntriesPerManufacturer);

  QByteArray total;
  const int perMaker = qv::IPCamCatalogue::kMaxEntriesPerManufacturer;
  const int makers = qv::IPCamCatalogue::kMaxEntries / perMaker + 2;
  for (int i = 0; i < makers; ++i) {
    total += "<Manufacturer name=\"M" + QByteArray::number(i) + "\">\n";
    for (int j = 0; j < perMaker; ++j) total += ENTRY("v", "s", "p", "u");
  }
  catalogue.loadFromBytes(total);
  int entries = 0;
  for (const qv::TIPCam& cam : catalogue.manufacturers()) entries += cam.entryCount();
  EXPECT_EQ(entries, qv::IPCamCatalogue::kMaxEntries);
}

TEST(CatalogueLimits, OversizeFileIsReadOnlyUpToTheLimit) {
  QByteArray text = OPEN("A") ENTRY("early", "s", "p", "u");
  const QByteArray filler = "<!-- " + QByteArray(1000, '-') + " -->\n";
  while (text.size() < qv::IPCamCatalogue::kMaxFileBytes) text += filler;
  text += ENTRY("late", "s", "p", "u");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath("ipcamdata.xml"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
  file.close();
  qv::IPCamCatalogue catalogue;
  catalogue.loadFromFile(file.fileName());
  EXPECT_EQ(dump(catalogue), "A{early (s)|p|u}");
}

TEST(ModelLabel, VersionBlankParenthesisedSource) {
  EXPECT_EQ(qv::ipCamModelLabel("V", "S"), "V (S)");
  EXPECT_EQ(qv::ipCamModelLabel("", ""), " ()");
}

}  // namespace
