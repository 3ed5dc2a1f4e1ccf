// The shipped translation table in the real main window: the Language menu offers every
// language, choosing German asks for the restart and stores the choice, and the next start
// shows the window in German - every menu and toolbar text, and the message boxes.
#include <gtest/gtest.h>

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include "MainWindowHarness.h"
#include "core/startup/Translation.h"

namespace {

using qvtest::MainWindowHarness;

const QString kShippedTable = QStringLiteral(QV_BINARY_DIR "/transl.dt");

void copyTree(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = to + file.mid(from.size());
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(file, target)) << file.toStdString();
  }
}

// Puts the shipped table beside the program and, when given, the data and configuration a
// previous run left behind.
std::function<void(QTemporaryDir&)> startWith(const QString& carried = {}) {
  return [carried](QTemporaryDir& tmp) {
    QDir().mkpath(tmp.filePath(QStringLiteral("program")));
    ASSERT_TRUE(QFile::copy(kShippedTable, tmp.filePath(QStringLiteral("program/transl.dt"))));
    if (!carried.isEmpty()) copyTree(carried, tmp.path());
  };
}

QMenu* languageMenu(qv::TMainForm& window) {
  return window.findChild<QMenu*>(QStringLiteral("menuLanguage"));
}

// What the window shows in its menus and toolbar: menu titles and item texts by object name
// (or by position for unnamed items), and tool tips.
QMap<QString, QString> shownTexts(qv::TMainForm& window) {
  QMap<QString, QString> texts;
  for (QAction* top : window.menuBar()->actions()) {
    texts[QStringLiteral("menu:") + top->menu()->objectName()] = top->text();
    int position = 0;
    for (QAction* a : top->menu()->actions()) {
      ++position;
      if (a->isSeparator() || a->text().isEmpty()) continue;
      const QString key = a->objectName().isEmpty()
                              ? top->menu()->objectName() + u'#' + QString::number(position)
                              : a->objectName();
      texts[QStringLiteral("item:") + key] = a->text();
      // The language names are the same in every language.
      if (a->menu() && a->menu() != languageMenu(window))
        for (QAction* sub : a->menu()->actions())
          if (!sub->isSeparator()) texts[QStringLiteral("sub:") + key + u'/' + sub->text()] = sub->text();
    }
  }
  for (QToolBar* bar : window.findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (!a->toolTip().isEmpty() && !a->objectName().isEmpty())
        texts[QStringLiteral("tip:") + a->objectName()] = a->toolTip();
  return texts;
}

// The English text an item shows, without what the window adds around the translated part.
QString translatablePart(QString text) {
  text = text.section(u'\t', 0, 0).trimmed();
  if (text.endsWith(QStringLiteral("..."))) text.chop(3);
  const int number = text.indexOf(QStringLiteral(" #"));
  if (number > 0) text.truncate(number);
  return text;
}

TEST(ShippedTable, LanguageMenuRestartAndGermanWindow) {
  ASSERT_TRUE(QFile::exists(kShippedTable)) << "build the transl target first";
  QTemporaryDir carried;
  QMap<QString, QString> english;
  int german = -1;
  {
    MainWindowHarness h(1, 1, 1, startWith());
    ASSERT_TRUE(h.started);
    EXPECT_EQ(h.core->settings().Language, 0);
    const QStringList names = qv::translationTable().languageNames();
    german = qv::translationTable().indexOfIdentifier(QStringLiteral("de"));
    ASSERT_GT(german, 0);
    EXPECT_EQ(names.value(german), QStringLiteral("Deutsch"));
    EXPECT_EQ(names.value(qv::translationTable().indexOfIdentifier(QStringLiteral("fr"))),
              QStringLiteral("Français"));

    // One item per language in column order, English checked.
    QStringList captions, checked;
    for (QAction* a : languageMenu(*h.window)->actions()) {
      captions << a->text();
      if (a->isChecked()) checked << a->text();
    }
    EXPECT_EQ(captions, names);
    EXPECT_EQ(checked, QStringList{QStringLiteral("English")});

    english = shownTexts(*h.window);
    EXPECT_EQ(english.value(QStringLiteral("menu:menuFile")), QStringLiteral("File"));

    h.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window.get()));
    int launches = 0;
    h.window->setRelauncher([&] {
      ++launches;
      return true;
    });
    QSignalSpy closed(h.window.get(), &qv::TMainForm::closed);
    h.prompt.answers = {true};
    languageMenu(*h.window)->actions().at(german)->trigger();
    ASSERT_EQ(h.prompt.questions.size(), 1);
    EXPECT_TRUE(h.prompt.questions.first().startsWith(
        QStringLiteral("In order to change the language the program should be restarted.")));
    EXPECT_EQ(launches, 1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(h.core->settings().Language, german);
    copyTree(h.tmp.path() + QStringLiteral("/data"), carried.path() + QStringLiteral("/data"));
    copyTree(h.tmp.path() + QStringLiteral("/config"), carried.path() + QStringLiteral("/config"));
  }

  // The new instance: same stored settings, same table.
  // Two cameras, none selected: the selection warning below is shown.
  MainWindowHarness h(2, 2, 2, startWith(carried.path()));
  ASSERT_TRUE(h.started);
  ASSERT_EQ(h.core->settings().Language, german);
  h.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window.get()));

  QStringList checked;
  for (QAction* a : languageMenu(*h.window)->actions())
    if (a->isChecked()) checked << a->text();
  EXPECT_EQ(checked, QStringList{QStringLiteral("Deutsch")});

  const QMap<QString, QString> shown = shownTexts(*h.window);
  EXPECT_EQ(shown.value(QStringLiteral("menu:menuFile")), QStringLiteral("Datei"));
  // Every menu and toolbar text is the German one; a text still in English that has a
  // different German entry was shown without a lookup.
  QStringList untranslated;
  int compared = 0;
  for (auto it = english.cbegin(); it != english.cend(); ++it) {
    if (!shown.contains(it.key())) continue;  // e.g. a camera's entry in a per-camera menu
    ++compared;
    const QString part = translatablePart(it.value());
    if (shown.value(it.key()) == it.value() &&
        qv::translationTable().translate(part, german) != part)
      untranslated << it.key() + QStringLiteral(": ") + it.value();
  }
  EXPECT_GT(compared, 40);
  EXPECT_TRUE(untranslated.isEmpty()) << untranslated.join(u'\n').toStdString();

  // A message box: the selection warning, as the table says it in German.
  h.window->Reconnect();
  const QString expected = qv::translationTable().translate(QStringLiteral("Please select camera."), german);
  EXPECT_NE(expected, QStringLiteral("Please select camera."));
  EXPECT_EQ(h.prompt.warnings, QStringList{expected});
}

}  // namespace
