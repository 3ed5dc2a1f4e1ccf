/*
 * Keeps a schedule's tasks in m_tasks and redraws the whole grid from them after each change: row
 * 0 is a bold, unselectable header and task i sits in row i+1. The "+", "-" and "..." buttons go
 * through runDialog, which seeds the task dialog from the edited row or from TAddTaskForm's
 * remembered task, and stores an accepted result back as the remembered task. The checkbox enables
 * or disables the grid and the buttons. setSchedule keeps at most kMaxTasks tasks.
 */
#include "ui/schedule/ScheduleEditor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/startup/Translation.h"
#include "ui/schedule/TAddTaskForm.h"

namespace qv {

namespace {
constexpr int kColumnWidths[] = {168, 125, 120};
constexpr int kRowHeight = 20;
// A schedule longer than this is no hand-made schedule; the grid would only grow unusable.
constexpr int kMaxTasks = 10000;

// The default TaskDialog: the shared TAddTaskForm instance; any outcome other than Accepted gives
// nullopt.
std::optional<TShedulerTask> runTaskForm(const TShedulerTask& start) {
  TAddTaskForm& form = TAddTaskForm::instance();
  form.setTask(start);
  if (form.exec() != QDialog::Accepted) return std::nullopt;
  return form.task();
}

// Cells are never editable; header and empty-row cells are also not selectable, so a selection can
// land only on task rows.
QTableWidgetItem* readOnlyItem(const QString& text, bool selectable) {
  auto* item = new QTableWidgetItem(text);
  Qt::ItemFlags flags = Qt::ItemIsEnabled;
  if (selectable) flags |= Qt::ItemIsSelectable;
  item->setFlags(flags);
  return item;
}
}  // namespace

ScheduleEditor::ScheduleEditor(const QString& checkCaption, const QString& helpPage,
                               QWidget* parent)
    : QWidget(parent), m_captionKey(checkCaption), m_helpPage(helpPage), m_dialog(runTaskForm) {
  m_check = new QCheckBox(this);
  m_help = new QToolButton(this);
  m_help->setText(QStringLiteral("?"));
  m_grid = new QTableWidget(this);
  m_grid->setColumnCount(3);
  m_grid->horizontalHeader()->hide();
  m_grid->verticalHeader()->hide();
  m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
  m_grid->verticalHeader()->setMinimumSectionSize(0);
  // Column widths are fixed at 168, 125 and 120 pixels; the Fixed resize mode keeps them.
  for (int c = 0; c < 3; ++c) m_grid->setColumnWidth(c, kColumnWidths[c]);
  m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_add = new QPushButton(QStringLiteral("+"), this);
  m_remove = new QPushButton(QStringLiteral("-"), this);
  m_edit = new QPushButton(QStringLiteral("..."), this);

  auto* top = new QHBoxLayout;
  top->addWidget(m_check);
  top->addWidget(m_help);
  top->addStretch();
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(m_add);
  buttons->addWidget(m_remove);
  buttons->addWidget(m_edit);
  buttons->addStretch();
  auto* body = new QHBoxLayout;
  body->addWidget(m_grid);
  body->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(top);
  layout->addLayout(body);

  connect(m_check, &QCheckBox::toggled, this, [this] { updateEnabled(); });
  connect(m_help, &QToolButton::clicked, this, [this] { emit helpRequested(m_helpPage); });
  connect(m_add, &QPushButton::clicked, this, [this] { addTask(); });
  connect(m_remove, &QPushButton::clicked, this, [this] { removeSelectedTask(); });
  connect(m_edit, &QPushButton::clicked, this, [this] { editSelectedTask(); });

  retranslate();
  updateEnabled();
}

void ScheduleEditor::setSchedule(bool enabled, const QVector<TShedulerTask>& tasks) {
  // mid() copies at most 10000 tasks; a shorter list is copied whole.
  m_tasks = tasks.mid(0, kMaxTasks);
  m_check->setChecked(enabled);
  render();
  updateEnabled();
}

bool ScheduleEditor::scheduleEnabled() const { return m_check->isChecked(); }

QVector<TShedulerTask> ScheduleEditor::tasks() const { return m_tasks; }

void ScheduleEditor::clear() { setSchedule(false, {}); }

void ScheduleEditor::setTaskDialog(TaskDialog run) {
  // An empty function restores the default, so m_dialog is never empty.
  m_dialog = run ? std::move(run) : TaskDialog(runTaskForm);
}

std::optional<TShedulerTask> ScheduleEditor::runDialog(const std::optional<TShedulerTask>& start) {
  // An edit prepares the shared dialog from the row; that becomes its "last use" either way.
  if (start) TAddTaskForm::rememberTask(*start);
  // For "+" there is no row to start from, so the dialog opens with the last values it remembered.
  const TShedulerTask initial = start ? *start : TAddTaskForm::rememberedTask();
  std::optional<TShedulerTask> result = m_dialog(initial);
  if (result) {
    // Recurring tasks carry no date.
    if (result->Frequency != sfOneTime) result->Date = TDateTime();
    TAddTaskForm::rememberTask(*result);
  }
  return result;
}

void ScheduleEditor::addTask() {
  // At 10000 tasks "+" does nothing at all, without opening the dialog.
  if (m_tasks.size() >= kMaxTasks) return;
  const std::optional<TShedulerTask> task = runDialog(std::nullopt);
  if (!task) return;
  m_tasks.append(*task);
  render();
  // The new task has index size-1, which is grid row size because of the header row.
  m_grid->selectRow(int(m_tasks.size()));
}

void ScheduleEditor::removeSelectedTask() {
  const int index = selectedTaskIndex();
  if (index < 0) return;
  m_tasks.removeAt(index);
  render();
  // Reselects the same position, clamped to the end: with three tasks, removing index 2 leaves two
  // and selects row min(2,1)+1 = 2, the new last task.
  if (!m_tasks.isEmpty()) m_grid->selectRow(std::min(index, int(m_tasks.size()) - 1) + 1);
}

void ScheduleEditor::editSelectedTask() {
  const int index = selectedTaskIndex();
  if (index < 0) return;
  const std::optional<TShedulerTask> task = runDialog(m_tasks.at(index));
  if (!task) return;
  m_tasks[index] = *task;
  render();
  m_grid->selectRow(index + 1);
}

int ScheduleEditor::selectedTaskIndex() const {
  // The header row and the hidden empty row are not selectable, so only task rows count.
  const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
  if (rows.isEmpty()) return -1;
  // Subtracts one for the header row; any row outside the task range gives -1.
  const int index = rows.first().row() - 1;
  return index >= 0 && index < m_tasks.size() ? index : -1;
}

QString ScheduleEditor::frequencyText(const TShedulerTask& task) {
  QString text = qv::tr(frequencyCaptionKey(int(task.Frequency)));
  // Only one-time tasks show a date; runDialog clears the date of recurring ones.
  if (task.Frequency == sfOneTime) text += QLatin1Char(' ') + dateToText(task.Date);
  return text;
}

QString ScheduleEditor::timeText(TDateTime time) { return timeToText(time); }

void ScheduleEditor::retranslate() {
  m_check->setText(qv::tr(m_captionKey));
  render();
}

void ScheduleEditor::render() {
  // The grid's signals are held back while all its items are rebuilt.
  const QSignalBlocker block(m_grid);
  // The selection is cleared; callers that want a row selected select it again after render().
  m_grid->clearSelection();
  // An empty schedule keeps a hidden row 1, as the grid always has a header and one row.
  const int rows = std::max(2, int(m_tasks.size()) + 1);
  m_grid->setRowCount(rows);
  m_grid->setItem(0, 0, readOnlyItem(qv::tr(QStringLiteral("Frequency")), false));
  m_grid->setItem(0, 1, readOnlyItem(qv::tr(QStringLiteral("Start")), false));
  m_grid->setItem(0, 2, readOnlyItem(qv::tr(QStringLiteral("End")), false));
  for (int c = 0; c < 3; ++c) {
    QFont bold = m_grid->font();
    bold.setBold(true);
    m_grid->item(0, c)->setFont(bold);
  }
  // For example, zero tasks give two rows, with row 1 empty, height 0 and hidden; two tasks give
  // three rows, all filled.
  for (int row = 1; row < rows; ++row) {
    const int index = row - 1;
    const bool filled = index < m_tasks.size();
    const TShedulerTask task = filled ? m_tasks.at(index) : TShedulerTask();
    m_grid->setItem(row, 0, readOnlyItem(filled ? frequencyText(task) : QString(), filled));
    m_grid->setItem(row, 1, readOnlyItem(filled ? timeText(task.Start) : QString(), filled));
    m_grid->setItem(row, 2, readOnlyItem(filled ? timeText(task.Finish) : QString(), filled));
    m_grid->setRowHeight(row, filled ? kRowHeight : 0);
    m_grid->setRowHidden(row, !filled);
  }
  // The header row is given its height after the loop.
  m_grid->setRowHeight(0, kRowHeight);
}

// Unchecking only disables the controls; the tasks stay in m_tasks and tasks() still returns them.
void ScheduleEditor::updateEnabled() {
  const bool on = m_check->isChecked();
  m_grid->setEnabled(on);
  m_add->setEnabled(on);
  m_remove->setEnabled(on);
  m_edit->setEnabled(on);
}

}  // namespace qv
