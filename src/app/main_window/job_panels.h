// The job panels of the Database page: one panel per sub-configuration of where-condition, its
// column/value fields, "Save job" and "Remove this job", and "Add" below them all. The active
// panel (job-number) is orange. What the fields mean is decided in project/job_editing.h.
#pragma once

#include <QWidget>
#include <utility>
#include <vector>

#include "core/session.h"
#include "project/job_editing.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace lorvane {

// The sub-configuration a job edit chose becomes the parser's selection; returns whether the
// edit changed the job.
bool take_job_edit(Session& session, const JobEdit& edit);

class JobPanels : public QWidget {
  Q_OBJECT
 public:
  explicit JobPanels(Session& session, QWidget* parent = nullptr);

  // database-job-settings-build-function
  void rebuild();
  // colorize-database-job-settings-panel
  void colorize();
  void set_editable(bool on);

  struct Panel {
    QGroupBox* box = nullptr;
    int number = 0;
    std::vector<std::pair<QLineEdit*, QLineEdit*>> rows;  // column name, value(s)
    QPushButton* save = nullptr;
    QPushButton* remove = nullptr;
  };
  const std::vector<Panel>& panels() const { return panels_; }
  QPushButton* add_button() const { return add_; }

 signals:
  // Sub-configurations were added or removed, or another became active.
  void job_list_changed();

 private:
  void save_panel(int number);
  void remove_panel(int number);
  void add_panel();
  Session& session_;
  QWidget* content_ = nullptr;
  QVBoxLayout* layout_;
  QPushButton* add_;
  std::vector<Panel> panels_;
};

}  // namespace lorvane
