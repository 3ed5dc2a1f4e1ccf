#pragma once
// One schedule on the camera dialog's "Scheduler" tab: the checkbox, its help button, the
// three-column grid of tasks and the "+", "-", "..." buttons. The tasks are kept as values; the
// grid only renders them as text, so nothing is ever parsed back from a translated caption.
#include <QVector>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/ModelTypes.h"

class QCheckBox;
class QTableWidget;
class QToolButton;
class QPushButton;

namespace qv {

class ScheduleEditor : public QWidget {
  Q_OBJECT
public:
  using TaskDialog = std::function<std::optional<TShedulerTask>(const TShedulerTask& start)>;

  ScheduleEditor(const QString& checkCaption, const QString& helpPage, QWidget* parent = nullptr);

  void setSchedule(bool enabled, const QVector<TShedulerTask>& tasks);
  bool scheduleEnabled() const;
  QVector<TShedulerTask> tasks() const;
  void clear();  // box clear, empty grid shape

  QTableWidget* grid() const { return m_grid; }
  QCheckBox* checkBox() const { return m_check; }
  QPushButton* addButton() const { return m_add; }
  QPushButton* removeButton() const { return m_remove; }
  QPushButton* editButton() const { return m_edit; }
  QToolButton* helpButton() const { return m_help; }

  // How the task dialog is run. `start` is what the dialog should show when it opens for an edit;
  // for "+" it is the dialog's own last values. Default: TAddTaskForm::instance().
  void setTaskDialog(TaskDialog run);

  // The button actions, also reachable from tests without clicking.
  void addTask();
  void removeSelectedTask();
  void editSelectedTask();

  // Re-renders captions and the header through the translation lookup.
  void retranslate();

  // The grid text of a task's frequency column / time columns.
  static QString frequencyText(const TShedulerTask& task);
  static QString timeText(TDateTime time);

signals:
  void helpRequested(const QString& page);

private:
  void render();
  void updateEnabled();
  int selectedTaskIndex() const;  // -1 for header, empty row or nothing selected
  std::optional<TShedulerTask> runDialog(const std::optional<TShedulerTask>& start);

  QString m_captionKey;
  QString m_helpPage;
  QCheckBox* m_check = nullptr;
  QToolButton* m_help = nullptr;
  QTableWidget* m_grid = nullptr;
  QPushButton* m_add = nullptr;
  QPushButton* m_remove = nullptr;
  QPushButton* m_edit = nullptr;
  QVector<TShedulerTask> m_tasks;
  TaskDialog m_dialog;
};

}  // namespace qv
