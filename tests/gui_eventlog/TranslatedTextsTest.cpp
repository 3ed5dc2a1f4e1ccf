// Headers and menu texts follow the current language.
#include "core/startup/Translation.h"
#include "ui/eventlog/EventLogWidget.h"
#include "ui/tray/TrayController.h"

#include <QAction>
#include <QMenu>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace qv {
namespace {

class TranslatedTexts : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(translationTable().loadFromBytes(
        "2\nEnglish\nDeutsch\nen\nde\n"
        "Date\nDatum\nMessage\nMeldung\nOpen\n\xC3\x96" "ffnen\nClose\nBeenden\n"
        "%s is here\n%s ist da\n"));
    setCurrentLanguage(1);
  }
  void TearDown() override {
    setCurrentLanguage(0);
    translationTable().clear();
  }
};

TEST_F(TranslatedTexts, HeadersAndTrayMenuFollowTheLanguage) {
  EventLogWidget log;
  TrayController tray(QStringLiteral("Quorvex"));
  EXPECT_EQ(log.table()->horizontalHeaderItem(EventLogWidget::DateColumn)->text(), QStringLiteral("Datum"));
  EXPECT_EQ(log.table()->horizontalHeaderItem(EventLogWidget::TimeColumn)->text(), QStringLiteral("Time"));
  EXPECT_EQ(tray.menu()->actions().at(0)->text(), QString::fromUtf8("\xC3\x96" "ffnen"));
  tray.showMinimizedBalloon(QStringLiteral("Quorvex"));
  EXPECT_EQ(tray.lastBalloon().title, QStringLiteral("Quorvex ist da"));

  setCurrentLanguage(0);
  log.retranslate();
  tray.retranslate();
  EXPECT_EQ(log.table()->horizontalHeaderItem(EventLogWidget::MessageColumn)->text(), QStringLiteral("Message"));
  EXPECT_EQ(tray.menu()->actions().at(2)->text(), QStringLiteral("Close"));
}

}  // namespace
}  // namespace qv
