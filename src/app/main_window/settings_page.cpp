/*
 * Builds a form from the static settings layout and moves values between its widgets and the
 * session's configuration. The constructor makes a widget per layout entry and records it in
 * panels_, which rebuild() fills from the session and save() reads back. Both report through the
 * status labels, and a label on each tab page shows the same text. Saving is possible only with a
 * project open and no run going on; set_busy() and rebuild() refresh the buttons, so a change of
 * project must be followed by rebuild().
 */
#include "app/main_window/settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <map>

#include "app/main_window/database_console_lines.h"
#include "project/settings_writer.h"

namespace lorvane {

namespace {

// The size is passed on because a string_view need not end in a null byte.
QString text_of(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// The field comes back without a parent; adding it to the form's layout gives it an owner.
QLineEdit* text_field(const SettingsFieldSpec& spec) {
  auto* field = new QLineEdit;
  if (spec.masked) {
    // A secret is never shown in readable form: masked, and not copied out of the field.
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    field->setContextMenuPolicy(Qt::NoContextMenu);
  }
  return field;
}

}  // namespace

SettingsPage::SettingsPage(Session& session, QWidget* parent)
    : QWidget(parent), session_(session), tabs_(new QTabWidget) {
  // The default chooser returns an empty string when the dialog is cancelled, and
  // select_sqlite_file() relies on that. A replacement should do the same.
  choose_file_ = [](QWidget* owner) {
    return QFileDialog::getOpenFileName(owner, "SQLite database file");
  };
  struct Page {
    QVBoxLayout* column = nullptr;
  };
  // The map sorts its keys, so page_order keeps the pages in the order of their first panel.
  // Panels of one page therefore need not stand next to each other in the layout.
  std::map<std::string_view, Page> pages;
  std::vector<std::string_view> page_order;
  for (const SettingsPanelSpec& panel_spec : settings_layout()) {
    if (!pages.contains(panel_spec.page)) {
      page_order.push_back(panel_spec.page);
      pages[panel_spec.page].column = new QVBoxLayout;
    }
    auto* box = new QGroupBox(text_of(panel_spec.title));
    auto* form = new QFormLayout(box);
    Panel panel;
    for (const SettingsFieldSpec& spec : panel_spec.fields) {
      QWidget* widget = nullptr;
      switch (spec.widget) {
        case SettingsWidget::TextField: {
          QLineEdit* line = text_field(spec);
          widget = line;
          if (spec.file_chooser) {
            auto* select = new QPushButton("Select");
            connect(select, &QPushButton::clicked, this,
                    [this, line] { select_sqlite_file(line); });
            auto* with_button = new QHBoxLayout;
            with_button->addWidget(line, 1);
            with_button->addWidget(select);
            form->addRow(text_of(spec.label), with_button);
          } else {
            form->addRow(text_of(spec.label), line);
          }
          break;
        }
        case SettingsWidget::CheckBox:
          widget = new QCheckBox(text_of(spec.label));
          form->addRow(widget);
          break;
        case SettingsWidget::DropDown: {
          auto* list = new QComboBox;
          for (auto choice : spec.choices) list->addItem(text_of(choice));
          widget = list;
          form->addRow(text_of(spec.label), list);
          break;
        }
        // An entry of this kind gets no widget, so it is skipped below and never reaches
        // panel.fields, rebuild() or save().
        case SettingsWidget::Other:
          break;
      }
      if (widget == nullptr) continue;
      widget->setObjectName(text_of(spec.key));
      widget->setProperty("config-key", text_of(spec.key));
      // Only the address of the layout entry is kept, so the storage behind settings_layout() must
      // outlive this page.
      panel.fields.push_back({&spec, widget});
    }
    panels_.push_back(std::move(panel));
    pages[panel_spec.page].column->addWidget(box);
  }
  // Each page gets its own button and label, but every button runs the same save(), which gathers
  // the panels of all pages.
  for (std::string_view name : page_order) {
    QVBoxLayout* column = pages[name].column;
    auto* save = new QPushButton("Save");
    auto* status = new QLabel;
    status->setWordWrap(true);
    status->setObjectName("settings-status");
    connect(save, &QPushButton::clicked, this, &SettingsPage::save);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(save);
    bottom->addWidget(status, 1);
    column->addLayout(bottom);
    column->addStretch(1);
    save_buttons_.push_back(save);
    status_labels_.push_back(status);
    auto* inner = new QWidget;
    inner->setLayout(column);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(inner);
    tabs_->addTab(scroll, text_of(name));
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  // This comes last because it needs the finished panels_, status_labels_ and save_buttons_.
  rebuild();
}

// A linear search in layout order: the first widget with the key wins, and an unknown key gives
// nullptr.
QWidget* SettingsPage::field(std::string_view key) const {
  for (const Panel& panel : panels_)
    for (const Field& f : panel.fields)
      if (f.spec->key == key) return f.widget;
  return nullptr;
}

void SettingsPage::rebuild() {
  QStringList problems;
  // A key without a widget gives nullptr here; qobject_cast passes that through as null, so no
  // branch runs, but the problem text is still collected.
  for (const SettingsFieldDisplay& shown : set_settings_to_fields(session_)) {
    QWidget* widget = field(shown.key);
    // A value of none empties its widget, so that nothing of a project shown before stays
    // behind to be saved into this one.
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
      line->setText(QString::fromStdString(shown.text.value_or("")));
    } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
      box->setChecked(shown.checked.value_or(false));
    } else if (auto* list = qobject_cast<QComboBox*>(widget); list && shown.choice) {
      list->setCurrentIndex(*shown.choice);
    }
    if (!shown.problem.empty()) problems.append(QString::fromStdString(shown.problem));
  }
  // With no problems this passes an empty text, which also clears the message of an earlier save.
  show_status(problems.join('\n'), !problems.isEmpty());
  update_enabled();
}

void SettingsPage::set_busy(bool busy) {
  busy_ = busy;
  update_enabled();
}

void SettingsPage::update_enabled() {
  const bool open = session_.project_state.project_name.has_value();
  for (QPushButton* save : save_buttons_) save->setEnabled(open && !busy_);
}

void SettingsPage::save() {
  // save() is a public slot and can be called without its button, so the disabled button alone
  // would not keep it from running while busy.
  if (busy_) return;
  std::vector<SettingsPanelValues> values;
  for (const Panel& panel : panels_) {
    SettingsPanelValues panel_values;
    for (const Field& f : panel.fields) {
      SettingsFieldValue value;
      value.widget = f.spec->widget;
      value.key = std::string(f.spec->key);
      if (auto* line = qobject_cast<QLineEdit*>(f.widget)) {
        value.text = line->text().toStdString();
      } else if (auto* box = qobject_cast<QCheckBox*>(f.widget)) {
        value.checked = box->isChecked();
      } else if (auto* list = qobject_cast<QComboBox*>(f.widget)) {
        // An index of -1 means nothing is selected; has_choice then tells the writer apart from a
        // chosen entry whose text is empty.
        value.has_choice = list->currentIndex() >= 0;
        value.text = list->currentText().toStdString();
      }
      panel_values.fields.push_back(std::move(value));
    }
    // One element is added per panel, even for a panel without fields, so the positions in values
    // match those in the layout.
    values.push_back(std::move(panel_values));
  }
  std::vector<std::string> printed;
  bool saved = false;
  {
    // The inner block limits the capture's life to the save call, and the lines printed meanwhile
    // are collected in printed for the status label.
    ConsoleLines capture([&](const std::string& line) { printed.push_back(line); });
    saved = extract_name_from_extra_and_value_from_face_and_save(session_, values);
  }
  QStringList lines;
  for (const auto& line : printed) lines.append(QString::fromStdString(line));
  // After a successful save the printed lines follow this one in the normal colour; after a failed
  // one they stand alone in red.
  if (saved) lines.prepend("Saved to config.txt");
  show_status(lines.join('\n'), !saved);
}

void SettingsPage::show_status(const QString& text, bool problem) {
  for (QLabel* status : status_labels_) {
    status->setText(text);
    status->setStyleSheet(problem ? "color: #b00020;" : "");
  }
}

void SettingsPage::select_sqlite_file(QLineEdit* path_field) {
  // Calling an empty std::function would throw, so an unset chooser counts as a cancelled dialog.
  // Cancelling leaves the path already in the field unchanged.
  const QString chosen = choose_file_ ? choose_file_(this) : QString();
  if (!chosen.isEmpty()) path_field->setText(QDir::toNativeSeparators(chosen));
}

}  // namespace lorvane
