// The checks of a typed camera title, as a table over a small list of cameras.
#include <gtest/gtest.h>

#include "core/CameraList.h"
#include "ui/cameradialog/TitleCheck.h"

using namespace qv;
using Verdict = TitleCheck::Verdict;

namespace {

struct Case {
  const char* name;
  QString typed;
  bool editingPorch;  // the camera titled "Porch" is the one being edited
  Verdict verdict;
  QString message;    // a part of the message; empty: no message
};

CameraList camerasTitled(const QStringList& titles) {
  CameraList list;
  for (const QString& t : titles) list.append().CustomTitle = t;
  return list;
}

const QString kExists = QStringLiteral("This title already exists.");
const QString kEnterName = QStringLiteral("Please enter a Name.");

}  // namespace

TEST(TitleCheck, TableOfTypedTitles) {
  const CameraList cameras = camerasTitled({QStringLiteral("Porch"), QStringLiteral("äbc")});
  const TCamera* porch = &cameras.at(0);
  const QString sixtyFour(64, u'x');
  const Case cases[] = {
      {"new title", QStringLiteral("Garden"), false, Verdict::Accepted, {}},
      {"same title in other case", QStringLiteral("pORCH"), false, Verdict::Refused, kExists},
      {"same title with blanks around", QStringLiteral("  Porch "), false, Verdict::Refused, kExists},
      {"own title while editing it", QStringLiteral("porch"), true, Verdict::Accepted, {}},
      {"only A to Z fold: a non-ASCII letter in other case is another title",
       QStringLiteral("Äbc"), false, Verdict::Accepted, {}},
      {"blanks only", QStringLiteral("   "), false, Verdict::Refused, kEnterName},
      {"empty", QString(), false, Verdict::Refused, kEnterName},
      {"slash would make a path of the file name", QStringLiteral("Front/../../x"), false,
       Verdict::Refused, QStringLiteral("\"/\"")},
      {"tab", QStringLiteral("Front\tdoor"), false, Verdict::Refused, QStringLiteral("control")},
      {"line feed", QStringLiteral("Front\ndoor"), false, Verdict::Refused, QStringLiteral("control")},
      {"DEL", QStringLiteral("Front") + QChar(0x7f), false, Verdict::Refused, QStringLiteral("control")},
      {"64 characters", sixtyFour, false, Verdict::Accepted, {}},
      {"65 characters", sixtyFour + u'y', false, Verdict::Refused, QStringLiteral("64")},
      {"a comma: kept, with a warning", QStringLiteral("Front, left"), false,
       Verdict::AcceptedWithWarning, QStringLiteral("comma")},
      {"backslash is an ordinary character", QStringLiteral("A\\B"), false, Verdict::Accepted, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TitleCheck check = checkCameraTitle(c.typed, cameras, c.editingPorch ? porch : nullptr);
    EXPECT_EQ(check.verdict, c.verdict);
    if (c.message.isEmpty())
      EXPECT_TRUE(check.message.isEmpty()) << check.message.toStdString();
    else
      EXPECT_TRUE(check.message.contains(c.message)) << check.message.toStdString();
  }
}

TEST(TitleCheck, AnExistingCameraWithoutTitleMakesBlanksAClashFirst) {
  const CameraList cameras = camerasTitled({QString()});
  const TitleCheck check = checkCameraTitle(QStringLiteral("  "), cameras, nullptr);
  EXPECT_EQ(check.verdict, Verdict::Refused);
  EXPECT_EQ(check.message, kExists);
}

// The dialog and the camera files share one rule: every character the dialog refuses in a title
// is one that cleaning a title read from a file replaces, and no other.
TEST(TitleCheck, TheDialogRefusesExactlyWhatFileTitlesLose) {
  const CameraList cameras;
  int refused = 0;
  for (char16_t u = 1; u < 0xd800; ++u) {
    const QString typed = QStringLiteral("a") + QChar(u) + QStringLiteral("b");
    const bool dialogRefuses = checkCameraTitle(typed, cameras, nullptr).verdict == Verdict::Refused;
    const bool fileLoses = cleanCameraTitle(typed, QStringLiteral("x")) != typed;
    ASSERT_EQ(dialogRefuses, fileLoses) << "U+" << std::hex << unsigned(u);
    refused += dialogRefuses;
  }
  EXPECT_EQ(refused, 0x20 - 1 + 1 + 1 + 32 + 2);  // C0 but NUL, "/", DEL, C1, U+2028 and U+2029
}
