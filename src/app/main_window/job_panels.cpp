/*
 * Builds one box of key and value fields for each job section of the session, with buttons to
 * save, remove and add sections. The session holds the data: a button passes its job number to an
 * editing function, take_job_edit stores the resulting selection, and rebuild creates the boxes
 * anew when something changed. panels_ holds plain pointers to widgets that belong to content_, so
 * the two have to be replaced together.
 */
#include "app/main_window/job_panels.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lorvane {

namespace {
const QColor kActive(255, 165, 0);  // orange
}

// Stores the new selection even when the edit reports no change; the result only tells the caller
// whether its view has to be refilled.
bool take_job_edit(Session& session, const JobEdit& edit) {
  if (edit.selected) session.parser_state.selected_where_condition_content = *edit.selected;
  return edit.changed;
}

JobPanels::JobPanels(Session& session, QWidget* parent)
    : QWidget(parent),
      session_(session),
      layout_(new QVBoxLayout(this)),
      add_(new QPushButton("Add")) {
  layout_->setContentsMargins(0, 0, 0, 0);
  connect(add_, &QPushButton::clicked, this, &JobPanels::add_panel);
}

void JobPanels::rebuild() {
  // The panels are rebuilt from a button of one of them: the old ones go once its click is done.
  if (content_ != nullptr) {
    // The Add button is reused for the new content. It has to leave the old content first, or it
    // would be deleted along with it.
    add_->setParent(this);
    layout_->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
  }
  // The pointers in here belong to the old content, which is about to be deleted.
  panels_.clear();
  content_ = new QWidget;
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  for (const JobPanelView& view : job_panel_views(session_)) {
    Panel panel;
    panel.number = view.number;
    panel.box = new QGroupBox(QString("Job %1").arg(view.number));
    panel.box->setObjectName(QString("job-panel-%1").arg(view.number));
    auto* grid = new QGridLayout(panel.box);
    auto add_row = [&](const QString& key, const QString& value) {
      auto* key_field = new QLineEdit(key);
      auto* value_field = new QLineEdit(value);
      key_field->setPlaceholderText("column name");
      value_field->setPlaceholderText("value(s)");
      // The number of rows so far is the index of the next one, so the first pair lands in grid
      // row 0.
      const int row = static_cast<int>(panel.rows.size());
      grid->addWidget(key_field, row, 0);
      grid->addWidget(value_field, row, 1);
      grid->setColumnStretch(1, 2);
      grid->setColumnStretch(0, 1);
      panel.rows.emplace_back(key_field, value_field);
    };
    for (const auto& [key, value] : view.pairs)
      add_row(QString::fromStdString(key), QString::fromStdString(value));
    // A blank row at the end gives the user a place to type a new pair.
    add_row({}, {});
    panel.save = new QPushButton("Save job");
    panel.remove = new QPushButton("Remove this job");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(panel.save);
    buttons->addWidget(panel.remove);
    buttons->addStretch(1);
    // Two pairs fill rows 0 and 1, the blank one is row 2, and the buttons go into row 3 across
    // both columns.
    grid->addLayout(buttons, static_cast<int>(panel.rows.size()), 0, 1, 2);
    // Copied for the button handlers, which run long after view is gone.
    const int number = view.number;
    connect(panel.save, &QPushButton::clicked, this, [this, number] { save_panel(number); });
    connect(panel.remove, &QPushButton::clicked, this, [this, number] { remove_panel(number); });
    column->addWidget(panel.box);
    panels_.push_back(std::move(panel));
  }
  auto* add_row = new QHBoxLayout;
  add_row->addWidget(add_);
  add_row->addStretch(1);
  column->addLayout(add_row);
  column->addStretch(1);
  layout_->addWidget(content_);
  colorize();
}

void JobPanels::colorize() {
  const auto fields = job_fields_from_job(session_);
  for (Panel& panel : panels_) {
    const bool active = fields.job_number == panel.number;
    panel.box->setProperty("active", active);
    panel.box->setAutoFillBackground(active);
    // Starting from a fresh palette removes the highlight from a box that is no longer active.
    QPalette palette;
    if (active) palette.setColor(QPalette::Window, kActive);
    panel.box->setPalette(palette);
  }
}

void JobPanels::set_editable(bool on) {
  for (Panel& panel : panels_) {
    panel.save->setEnabled(on);
    panel.remove->setEnabled(on);
  }
  add_->setEnabled(on);
}

void JobPanels::save_panel(int number) {
  for (const Panel& panel : panels_) {
    if (panel.number != number) continue;
    // A flat list in which keys and values alternate: key, value, key, value. The blank last row
    // is passed along too, as two empty texts if nothing was typed.
    std::vector<std::string> texts;
    for (const auto& [key, value] : panel.rows) {
      texts.push_back(key->text().toStdString());
      texts.push_back(value->text().toStdString());
    }
    if (take_job_edit(session_, save_panel_data(session_, JobPanelExtra{number}, texts))) rebuild();
    colorize();
    // The loop must not go on: rebuild() may have replaced the contents of panels_, which leaves
    // its iterator and panel invalid.
    return;
  }
}

void JobPanels::remove_panel(int number) {
  if (take_job_edit(session_,
                    delete_section_from_where_condition_by_number(session_, JobPanelExtra{number})))
    rebuild();
  colorize();
  // Lets the page refill its job list, which is a separate widget and is not touched by rebuild().
  emit job_list_changed();
}

void JobPanels::add_panel() {
  // When a section was added, rebuild() also sets the highlight, so no separate colorize() is
  // needed here.
  if (add_section_to_where_condition_item(session_)) rebuild();
  emit job_list_changed();
}

}  // namespace lorvane
