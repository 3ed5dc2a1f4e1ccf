// The "Scheduler" tab's schedule editor with a scripted task dialog, and the real task dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <deque>

#include "core/startup/Translation.h"
#include "ui/schedule/ScheduleEditor.h"
#include "ui/schedule/TAddTaskForm.h"

namespace qv {
namespace {

// Date is set only for a valid date, so weekly tasks keep a default Date and compare equal to
// tasks built the same way.
TShedulerTask makeTask(TShedFrequency f, QTime start, QTime finish, QDate date = {}) {
  TShedulerTask t;
  t.Frequency = f;
  if (date.isValid()) t.Date = TDateTime::fromDate(date);
  t.Start = TDateTime::fromTime(start);
  t.Finish = TDateTime::fromTime(finish);
  return t;
}

// Stands in for the modal task dialog: records what it was opened with and answers from a
// script; an empty script or a nullopt answer is "Cancel".
struct ScriptedTaskDialog {
  // Each dialog call takes one answer from the front of the queue.
  std::deque<std::optional<TShedulerTask>> answers;
  // The starting task of each call, in call order.
  QVector<TShedulerTask> opened;

  ScheduleEditor::TaskDialog fn() {
    // The lambda captures this, so the scripted dialog must outlive the editor's use of it.
    return [this](const TShedulerTask& start) -> std::optional<TShedulerTask> {
      opened.append(start);
      if (answers.empty()) return std::nullopt;
      auto answer = answers.front();
      answers.pop_front();
      return answer;
    };
  }
};

// A missing cell reads as an empty string, so the hidden blank row reads as three empty texts.
QStringList rowTexts(const QTableWidget* grid, int row) {
  QStringList texts;
  for (int c = 0; c < grid->columnCount(); ++c)
    texts << (grid->item(row, c) ? grid->item(row, c)->text() : QString());
  return texts;
}

class ScheduleEditorTest : public ::testing::Test {
protected:
  // English captions and a remembered Monday task seed every test. The editor starts enabled with
  // no tasks and with the scripted dialog in place of the real one.
  void SetUp() override {
    translationTable().clear();
    setCurrentLanguage(0);
    TAddTaskForm::rememberTask(makeTask(sfEveryMonday, QTime(0, 0), QTime(23, 59, 30)));
    editor.setTaskDialog(dialog.fn());
    editor.setSchedule(true, {});
  }
  // The translation table is cleared again so the German table of one test does not reach the
  // next.
  void TearDown() override {
    translationTable().clear();
    setCurrentLanguage(0);
  }
  void select(int row) { editor.grid()->selectRow(row); }

  // The second argument is the help page name that HelpButtonAsksForItsPage expects.
  ScheduleEditor editor{QStringLiteral("Apply Monitoring schedule:"), QStringLiteral("scheduler")};
  ScriptedTaskDialog dialog;
};

TEST_F(ScheduleEditorTest, EmptyScheduleHasHiddenRowAndFixedShape) {
  QTableWidget* grid = editor.grid();
  // An empty schedule still has two rows: the header and a blank row kept hidden.
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(rowTexts(grid, 0), (QStringList{"Frequency", "Start", "End"}));
  EXPECT_EQ(rowTexts(grid, 1), (QStringList{"", "", ""}));
  EXPECT_TRUE(grid->isRowHidden(1));
  EXPECT_EQ(grid->rowHeight(1), 0);
  // Column widths are fixed at 168, 125 and 120, and the header row is 20 high.
  EXPECT_EQ(grid->columnWidth(0), 168);
  EXPECT_EQ(grid->columnWidth(1), 125);
  EXPECT_EQ(grid->columnWidth(2), 120);
  EXPECT_EQ(grid->rowHeight(0), 20);
  EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_TRUE(editor.tasks().isEmpty());

  // "-" and "..." on the header or the empty row do nothing and open no dialog.
  for (int row : {0, 1}) {
    select(row);
    editor.removeSelectedTask();
    editor.editSelectedTask();
  }
  EXPECT_TRUE(dialog.opened.isEmpty());
  EXPECT_EQ(grid->rowCount(), 2);
}

TEST_F(ScheduleEditorTest, FirstTaskFillsHiddenRowAndRemovingLastTaskRestoresEmptyShape) {
  const TShedulerTask friday = makeTask(sfEveryFriday, QTime(8, 0), QTime(17, 30, 5));
  QTableWidget* grid = editor.grid();
  editor.show();
  // The hidden blank row takes no height on screen.
  EXPECT_EQ(grid->visualItemRect(grid->item(1, 0)).height(), 0) << "empty row is on screen";
  // One queued answer, which the + click consumes.
  dialog.answers = {friday};
  editor.addButton()->click();

  EXPECT_GT(grid->visualItemRect(grid->item(1, 0)).height(), 0) << "added row is not on screen";
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_FALSE(grid->isRowHidden(1));
  // The filled row takes the header's height of 20.
  EXPECT_EQ(grid->rowHeight(1), 20);
  // Times are shown with seconds, so 17:30:05 keeps its 5 seconds.
  EXPECT_EQ(rowTexts(grid, 1), (QStringList{"Every Friday", "08:00:00", "17:30:05"}));
  EXPECT_EQ(editor.tasks(), QVector<TShedulerTask>{friday});

  // Cells cannot be edited by hand.
  EXPECT_FALSE(grid->item(1, 0)->flags() & Qt::ItemIsEditable);

  select(1);
  // Removing the only task blanks and hides row 1 again instead of deleting it, so the grid stays
  // at two rows.
  editor.removeButton()->click();
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_TRUE(grid->isRowHidden(1));
  EXPECT_EQ(grid->rowHeight(1), 0);
  EXPECT_EQ(rowTexts(grid, 1), (QStringList{"", "", ""}));
  EXPECT_TRUE(editor.tasks().isEmpty());
}

TEST_F(ScheduleEditorTest, RemovingAMiddleRowMovesTheRestUp) {
  const QVector<TShedulerTask> tasks = {
      makeTask(sfEveryMonday, QTime(1, 0), QTime(2, 0)),
      makeTask(sfEveryTuesday, QTime(3, 0), QTime(4, 0)),
      makeTask(sfEveryDay, QTime(5, 0), QTime(6, 0))};
  editor.setSchedule(true, tasks);
  // Three tasks give four rows: the header plus one row per task.
  ASSERT_EQ(editor.grid()->rowCount(), 4);
  // Row 2 holds tasks[1], the Tuesday task.
  select(2);
  editor.removeSelectedTask();
  EXPECT_EQ(editor.grid()->rowCount(), 3);
  EXPECT_EQ(editor.tasks(), (QVector<TShedulerTask>{tasks[0], tasks[2]}));
  // The daily task moves up from row 3 to row 2.
  EXPECT_EQ(rowTexts(editor.grid(), 2), (QStringList{"Every day", "05:00:00", "06:00:00"}));
}

TEST_F(ScheduleEditorTest, TasksSurviveTheRoundTripUnchanged) {
  // One-time date, a window across midnight, equal start and end, and a begin after the end:
  // the editor checks nothing and stores what was entered.
  struct Case {
    TShedulerTask task;
    QStringList shown;
  };
  // Dates show as month/day/two-digit year, so 2027-03-15 becomes 03/15/27.
  const Case cases[] = {
      {makeTask(sfOneTime, QTime(9, 15, 0), QTime(10, 0, 0), QDate(2027, 3, 15)),
       {"One time 03/15/27", "09:15:00", "10:00:00"}},
      {makeTask(sfEverySunday, QTime(22, 0, 0), QTime(6, 0, 0)),
       {"Every Sunday", "22:00:00", "06:00:00"}},
      {makeTask(sfEveryWednesday, QTime(12, 0, 0), QTime(12, 0, 0)),
       {"Every Wednesday", "12:00:00", "12:00:00"}},
      {makeTask(sfOneTime, QTime(0, 0, 1), QTime(23, 59, 59), QDate(2000, 1, 1)),
       {"One time 01/01/00", "00:00:01", "23:59:59"}},
  };
  QVector<TShedulerTask> all;
  for (const Case& c : cases) all.append(c.task);

  // Through the camera fields...
  editor.setSchedule(true, all);
  for (int i = 0; i < int(std::size(cases)); ++i)
    EXPECT_EQ(rowTexts(editor.grid(), i + 1), cases[i].shown) << "row " << i + 1;
  EXPECT_EQ(editor.tasks(), all);

  // ...and through "+".
  editor.clear();
  editor.checkBox()->setChecked(true);
  for (const Case& c : cases) {
    dialog.answers = {c.task};
    // Each addTask consumes one queued answer and appends one row.
    editor.addTask();
  }
  EXPECT_EQ(editor.tasks(), all);
  // The first added task takes row 1, the formerly hidden blank row.
  EXPECT_EQ(rowTexts(editor.grid(), 1), cases[0].shown);
}

TEST_F(ScheduleEditorTest, AddStartsFromTheValuesOfTheLastEdit) {
  const TShedulerTask first = makeTask(sfEveryMonday, QTime(1, 0), QTime(2, 0));
  const TShedulerTask edited = makeTask(sfOneTime, QTime(22, 0), QTime(6, 0), QDate(2027, 3, 15));
  editor.setSchedule(true, {first});

  // "..." opens the dialog with the row's own task.
  select(1);
  dialog.answers = {edited};
  // The dialog opens on the selected row's own task, and its answer replaces that task in place.
  editor.editButton()->click();
  ASSERT_EQ(dialog.opened.size(), 1);
  EXPECT_EQ(dialog.opened[0], first);
  EXPECT_EQ(editor.tasks(), QVector<TShedulerTask>{edited});
  EXPECT_EQ(rowTexts(editor.grid(), 1), (QStringList{"One time 03/15/27", "22:00:00", "06:00:00"}));

  // "+" then starts from the edited values, also in the other schedule of the dialog.
  ScheduleEditor recording(QStringLiteral("Apply Video Recording schedule:"), QStringLiteral("rec"));
  ScriptedTaskDialog other;
  recording.setTaskDialog(other.fn());
  recording.setSchedule(true, {});
  recording.addTask();  // cancelled
  ASSERT_EQ(other.opened.size(), 1);
  // The start is the task just edited in the other editor, not the Monday seeded in SetUp, so the
  // start values are shared between editors.
  EXPECT_EQ(other.opened[0], edited);
  EXPECT_TRUE(recording.tasks().isEmpty());
  // A cancelled add leaves the blank row hidden.
  EXPECT_TRUE(recording.grid()->isRowHidden(1));
}

TEST_F(ScheduleEditorTest, CancelledEditLeavesTheRow) {
  const TShedulerTask task = makeTask(sfEveryThursday, QTime(7, 0), QTime(8, 0));
  editor.setSchedule(true, {task});
  select(1);
  editor.editSelectedTask();  // script empty: Cancel
  EXPECT_EQ(dialog.opened.size(), 1);
  EXPECT_EQ(editor.tasks(), QVector<TShedulerTask>{task});
  EXPECT_EQ(rowTexts(editor.grid(), 1), (QStringList{"Every Thursday", "07:00:00", "08:00:00"}));
}

TEST_F(ScheduleEditorTest, CheckboxEnablesGridAndButtonsAndKeepsTasks) {
  const TShedulerTask task = makeTask(sfEveryDay, QTime(7, 0), QTime(8, 0));
  editor.setSchedule(true, {task});
  editor.show();
  // These four controls follow the check box; the check box itself stays usable.
  QList<QWidget*> controlled = {editor.grid(), editor.addButton(), editor.removeButton(),
                                editor.editButton()};
  for (QWidget* w : controlled) EXPECT_TRUE(w->isEnabled());

  editor.checkBox()->click();
  EXPECT_FALSE(editor.scheduleEnabled());
  for (QWidget* w : controlled) EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
  // Clearing the box disables editing but keeps the tasks and their rows.
  EXPECT_EQ(editor.tasks(), QVector<TShedulerTask>{task});
  EXPECT_EQ(rowTexts(editor.grid(), 1)[0], QStringLiteral("Every day"));

  editor.checkBox()->click();
  for (QWidget* w : controlled) EXPECT_TRUE(w->isEnabled());

  // A camera with the box clear opens disabled; a new camera's editor is clear and empty.
  editor.setSchedule(false, {task});
  EXPECT_FALSE(editor.addButton()->isEnabled());
  // clear() empties the tasks, clears the box and hides the blank row.
  editor.clear();
  EXPECT_FALSE(editor.scheduleEnabled());
  EXPECT_FALSE(editor.grid()->isEnabled());
  EXPECT_TRUE(editor.tasks().isEmpty());
  EXPECT_TRUE(editor.grid()->isRowHidden(1));
}

TEST_F(ScheduleEditorTest, HelpButtonAsksForItsPage) {
  QStringList pages;
  // The help button asks for its page through a signal with the page name given to the
  // constructor.
  QObject::connect(&editor, &ScheduleEditor::helpRequested,
                   [&](const QString& page) { pages << page; });
  editor.helpButton()->click();
  EXPECT_EQ(pages, QStringList{"scheduler"});
}

// A translation where one caption contains another ("tags" in "Montags"): reading the grid back
// by containment would turn a Monday task into a daily one, and an edit would open the dialog on
// the wrong day.
TEST_F(ScheduleEditorTest, TranslatedCaptionsContainingEachOtherKeepTheirDay) {
  ASSERT_TRUE(translationTable().loadFromBytes(
      "2\nEnglish\nDeutsch\nen\nde\n"
      "Every Monday\nMontags\nEvery day\ntags\nOne time\nEinmal tags\n"
      "Frequency\nHaeufigkeit\n"));
  // Language index 1 switches captions to the table's translations, as the header check below
  // shows.
  setCurrentLanguage(1);

  const QVector<TShedulerTask> tasks = {
      makeTask(sfEveryMonday, QTime(1, 0), QTime(2, 0)),
      makeTask(sfEveryDay, QTime(3, 0), QTime(4, 0)),
      makeTask(sfOneTime, QTime(5, 0), QTime(6, 0), QDate(2031, 12, 1))};
  editor.setSchedule(true, tasks);
  EXPECT_EQ(rowTexts(editor.grid(), 0)[0], QStringLiteral("Haeufigkeit"));
  EXPECT_EQ(rowTexts(editor.grid(), 1)[0], QStringLiteral("Montags"));
  // The date follows the translated One time caption in the same cell.
  EXPECT_EQ(rowTexts(editor.grid(), 3)[0], QStringLiteral("Einmal tags 12/01/31"));
  // Reading the grid back gives the original tasks, although Montags and Einmal tags both contain
  // tags.
  EXPECT_EQ(editor.tasks(), tasks);

  for (int row = 1; row <= 3; ++row) {
    select(row);
    editor.editSelectedTask();
    // Each edit adds one call, so after row r there are r recorded calls.
    ASSERT_EQ(dialog.opened.size(), row);
    EXPECT_EQ(dialog.opened.last(), tasks[row - 1]) << "row " << row;
  }
}

// The real dialog: "..." shows the row's values, the date field only for "One time", the date
// limited to the years a two-digit year can hold, and Cancel keeps what was entered for "+".
TEST_F(ScheduleEditorTest, RealTaskDialogShowsRowAndKeepsItsValues) {
  // An empty function makes the editor use the real task dialog.
  editor.setTaskDialog({});  // the program's own dialog
  const TShedulerTask once = makeTask(sfOneTime, QTime(22, 0), QTime(6, 0), QDate(2027, 3, 15));
  editor.setSchedule(true, {once});

  struct Seen {
    int frequency = -1;
    QDate date;
    bool dateVisible = false;
    QTime begin, end;
    QDate minDate, maxDate;
    QString title;
  };
  // The zero-delay timer fires inside the dialog's modal loop. It records what the dialog shows
  // and then accepts with Saturday 13:14:15, or rejects after changing the end to 07:08:09. seen
  // is captured by reference and read after the blocking call returns.
  auto inspect = [](Seen& seen, bool ok) {
    QTimer::singleShot(0, [&seen, ok] {
      // instance() returns one shared dialog, which is why values left in it carry over to the
      // next add.
      TAddTaskForm& form = TAddTaskForm::instance();
      seen.frequency = form.frequencyBox()->currentIndex();
      seen.date = form.dateEdit()->date();
      seen.dateVisible = form.dateEdit()->isVisible();
      seen.begin = form.beginEdit()->time();
      seen.end = form.endEdit()->time();
      seen.minDate = form.dateEdit()->minimumDate();
      seen.maxDate = form.dateEdit()->maximumDate();
      seen.title = form.windowTitle();
      if (ok) {
        // The frequency value serves as the combo index; the test also compares currentIndex with
        // int(sfOneTime).
        form.frequencyBox()->setCurrentIndex(sfEverySaturday);
        form.beginEdit()->setTime(QTime(13, 14, 15));
        form.accept();
      } else {
        form.endEdit()->setTime(QTime(7, 8, 9));
        form.reject();
      }
    });
  };

  Seen edit;
  inspect(edit, false);
  select(1);
  editor.editSelectedTask();
  // The dialog is titled Add Task even when it edits a row.
  EXPECT_EQ(edit.title, QStringLiteral("Add Task"));
  EXPECT_EQ(edit.frequency, int(sfOneTime));
  EXPECT_TRUE(edit.dateVisible);
  EXPECT_EQ(edit.date, QDate(2027, 3, 15));
  EXPECT_EQ(edit.begin, QTime(22, 0));
  EXPECT_EQ(edit.end, QTime(6, 0));
  // The date range 2000-01-01 to 2099-12-31 covers the years a two-digit year can show.
  EXPECT_EQ(edit.minDate, QDate(2000, 1, 1));
  EXPECT_EQ(edit.maxDate, QDate(2099, 12, 31));
  // Reject leaves the row's task unchanged.
  EXPECT_EQ(editor.tasks(), QVector<TShedulerTask>{once});  // cancelled

  // "+" opens with what the cancelled edit left in the dialog; OK adds the changed values.
  Seen add;
  inspect(add, true);
  editor.addTask();
  // The add opens as One time with begin 22:00 from the edited row and the end 07:08:09 left by
  // the cancelled edit.
  EXPECT_EQ(add.frequency, int(sfOneTime));
  EXPECT_EQ(add.begin, QTime(22, 0));
  EXPECT_EQ(add.end, QTime(7, 8, 9));
  ASSERT_EQ(editor.tasks().size(), 2);
  // The expected Saturday task is built without a date, although the dialog still held 2027-03-15.
  EXPECT_EQ(editor.tasks()[1], makeTask(sfEverySaturday, QTime(13, 14, 15), QTime(7, 8, 9)));
  EXPECT_EQ(rowTexts(editor.grid(), 2), (QStringList{"Every Saturday", "13:14:15", "07:08:09"}));
}

}  // namespace
}  // namespace qv
