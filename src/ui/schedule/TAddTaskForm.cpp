/*
 * Keeps one long-lived modal dialog for editing a schedule task's frequency, one-time date and
 * begin/end times, together with a process-wide remembered task that seeds it. instance() builds
 * the dialog on first call, loads the remembered task into it and has it deleted at application
 * shutdown. setTask copies a task into the widgets and task() reads them back. done() stores the
 * fields as the remembered task on every close, so the next opening starts from them. The combo's
 * item index is the TShedFrequency value, and its captions are retranslated each time the dialog
 * is shown.
 */
#include "ui/schedule/TAddTaskForm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <optional>

#include "core/startup/Translation.h"

namespace qv {

namespace {

// Order must follow TShedFrequency. Combo item i, caption key i and enum value i are the same
// frequency, because task() casts the index straight to the enum.
constexpr const char* kFrequencyKeys[] = {
    "Every Monday", "Every Tuesday", "Every Wednesday", "Every Thursday", "Every Friday",
    "Every Saturday", "Every Sunday", "Every day", "One time"};
constexpr int kFrequencyCount = int(std::size(kFrequencyKeys));

// Default used until some task has been remembered; the date is taken at the moment of that first
// call.
TShedulerTask initialTask() {
  TShedulerTask t;
  t.Frequency = sfEveryMonday;
  t.Date = TDateTime::fromDate(QDate::currentDate());
  t.Start = TDateTime::fromTime(QTime(0, 0, 0));
  t.Finish = TDateTime::fromTime(QTime(23, 59, 30));
  return t;
}

// A function-local static, so the remembered task is created on first use and outlives any dialog
// instance.
std::optional<TShedulerTask>& remembered() {
  static std::optional<TShedulerTask> task;
  return task;
}

TAddTaskForm* g_instance = nullptr;

// Runs as a post routine. Resetting the pointer lets a later instance() call build a fresh dialog
// instead of returning a deleted one.
void deleteInstance() {
  delete g_instance;
  g_instance = nullptr;
}

// Keeps only the time of day. A value whose time part gives no valid QDateTime is shown as
// midnight.
QTime timeOf(TDateTime t) {
  const QDateTime dt = t.timePart().toQDateTime();
  return dt.isValid() ? dt.time() : QTime(0, 0, 0);
}

}  // namespace

QString frequencyCaptionKey(int frequency) {
  if (frequency < 0 || frequency >= kFrequencyCount) return {};
  return QString::fromLatin1(kFrequencyKeys[frequency]);
}

// Fills the store lazily with initialTask(), so the first caller gets the default and later
// callers get the last stored task.
TShedulerTask TAddTaskForm::rememberedTask() {
  if (!remembered()) remembered() = initialTask();
  return *remembered();
}

void TAddTaskForm::rememberTask(const TShedulerTask& task) { remembered() = task; }

TAddTaskForm& TAddTaskForm::instance() {
  if (!g_instance) {
    g_instance = new TAddTaskForm;
    g_instance->setTask(rememberedTask());
    // QApplication runs post routines while widgets can still be deleted.
    qAddPostRoutine(deleteInstance);
  }
  return *g_instance;
}

// Combo items start with empty text because retranslate() sets every caption. The date field is
// visible only while One time is chosen.
TAddTaskForm::TAddTaskForm(QWidget* parent) : QDialog(parent) {
  setModal(true);
  m_prompt = new QLabel(this);
  m_frequencyLabel = new QLabel(this);
  m_frequency = new QComboBox(this);
  for (int i = 0; i < kFrequencyCount; ++i) m_frequency->addItem(QString());
  m_date = new QDateEdit(this);
  m_date->setDisplayFormat(QStringLiteral("MM/dd/yy"));
  // The grid shows a two-digit year, so only this century can be read back.
  m_date->setDateRange(QDate(kFirstYear, 1, 1), QDate(kLastYear, 12, 31));
  m_date->setCalendarPopup(true);
  m_beginLabel = new QLabel(this);
  m_endLabel = new QLabel(this);
  m_begin = new QTimeEdit(this);
  m_begin->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  m_end = new QTimeEdit(this);
  m_end->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  m_warning = new QLabel(this);
  m_warning->setWordWrap(true);
  QPalette warningPalette = m_warning->palette();
  warningPalette.setColor(QPalette::WindowText, Qt::red);
  m_warning->setPalette(warningPalette);
  m_ok = new QPushButton(this);
  m_ok->setDefault(true);
  m_cancel = new QPushButton(this);

  auto* fields = new QGridLayout;
  fields->addWidget(m_frequencyLabel, 0, 0);
  fields->addWidget(m_frequency, 0, 1);
  fields->addWidget(m_date, 0, 2);
  fields->addWidget(m_beginLabel, 1, 0);
  fields->addWidget(m_begin, 1, 1);
  fields->addWidget(m_endLabel, 2, 0);
  fields->addWidget(m_end, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_prompt);
  layout->addLayout(fields);
  layout->addWidget(m_warning);
  layout->addLayout(buttons);

  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_frequency, &QComboBox::currentIndexChanged, this,
          [this] { updateDateVisibility(); });

  retranslate();
  // setCurrentIndex emits nothing when the index is already current, so the explicit call that
  // follows sets the date field's visibility in every case.
  m_frequency->setCurrentIndex(sfEveryMonday);
  updateDateVisibility();
}

TShedulerTask TAddTaskForm::task() const {
  TShedulerTask t;
  const int index = m_frequency->currentIndex();
  // An empty combo reports -1, which falls back to Every Monday. Date keeps its default for every
  // frequency except One time.
  t.Frequency = (index >= 0 && index < kFrequencyCount) ? TShedFrequency(index) : sfEveryMonday;
  if (t.Frequency == sfOneTime) t.Date = TDateTime::fromDate(m_date->date());
  t.Start = TDateTime::fromTime(m_begin->time());
  t.Finish = TDateTime::fromTime(m_end->time());
  return t;
}

void TAddTaskForm::setTask(const TShedulerTask& task) {
  const int frequency = int(task.Frequency);
  // Out-of-range frequencies select item 0. For tasks that are not one-time, the hidden date field
  // is reset to today, so switching to One time starts from today.
  m_frequency->setCurrentIndex(frequency >= 0 && frequency < kFrequencyCount ? frequency : 0);
  QDate date = QDate::currentDate();
  if (task.Frequency == sfOneTime) {
    const QDateTime dt = task.Date.datePart().toQDateTime();
    if (dt.isValid()) date = dt.date();
  }
  m_date->setDate(date);  // outside 2000..2099 the field clamps it into range
  m_begin->setTime(timeOf(task.Start));
  m_end->setTime(timeOf(task.Finish));
  updateDateVisibility();
}

void TAddTaskForm::done(int result) {
  // The dialog keeps what was entered even when it is cancelled.
  rememberTask(task());
  // accept() and reject() both end in done(), so the task is stored before the base class hides
  // the dialog and sets its result.
  QDialog::done(result);
}

void TAddTaskForm::showEvent(QShowEvent* event) {
  // Captions are refreshed on every show, so a language change during the run reaches this
  // long-lived dialog.
  retranslate();
  QDialog::showEvent(event);
}

void TAddTaskForm::retranslate() {
  setWindowTitle(qv::tr(QStringLiteral("Add Task")));
  m_prompt->setText(qv::tr(QStringLiteral("Select when to perform scheduled action:")));
  m_frequencyLabel->setText(qv::tr(QStringLiteral("Frequency:")));
  for (int i = 0; i < kFrequencyCount; ++i)
    m_frequency->setItemText(i, qv::tr(frequencyCaptionKey(i)));
  m_beginLabel->setText(qv::tr(QStringLiteral("Begin:")));
  m_endLabel->setText(qv::tr(QStringLiteral("End:")));
  m_warning->setText(
      qv::tr(QStringLiteral("Warning! It is NOT recommended to overlap schedules of Monitoring and Recording!")));
  m_ok->setText(qv::tr(QStringLiteral("OK")));
  m_cancel->setText(qv::tr(QStringLiteral("Cancel")));
}

void TAddTaskForm::updateDateVisibility() {
  m_date->setVisible(m_frequency->currentIndex() == sfOneTime);
}

}  // namespace qv
