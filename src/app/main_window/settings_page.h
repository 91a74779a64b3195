// The "Settings" page: the tab pages "General" and "Database", built from the settings layout
// of project/settings_layout.h. Each widget carries its configuration key; secrets (bot-token,
// db-pass, nosql-pass) are masked. Both pages' "Save" writes "config.txt" from the widgets of
// both pages.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/session.h"
#include "project/settings_layout.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace lorvane {

class SettingsPage : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsPage(lorvane::Session& session, QWidget* parent = nullptr);

  // The widget of a configuration key (a QLineEdit, QCheckBox or QComboBox), or nullptr.
  QWidget* field(std::string_view key) const;
  QTabWidget* tabs() const { return tabs_; }
  const std::vector<QPushButton*>& save_buttons() const { return save_buttons_; }
  const std::vector<QLabel*>& status_labels() const { return status_labels_; }
  // Where "Select" asks for the SQLite file; replaceable for tests.
  void set_file_chooser(std::function<QString(QWidget*)> chooser) {
    choose_file_ = std::move(chooser);
  }

 public slots:
  // set-settings-to-ui: the widgets filled from the configuration (a value of none empties its
  // widget).
  void rebuild();
  // A parse or a run goes on elsewhere in the window: the settings are not saved meanwhile.
  void set_busy(bool busy);
  // Saves both pages into "config.txt".
  void save();

 signals:
  void run_started();
  void run_finished();

 private:
  struct Field {
    const SettingsFieldSpec* spec;
    QWidget* widget;
  };
  struct Panel {
    std::vector<Field> fields;
  };
  void show_status(const QString& text, bool problem);
  void select_sqlite_file(QLineEdit* path_field);
  void update_enabled();

  Session& session_;
  QTabWidget* tabs_;
  std::vector<Panel> panels_;
  std::vector<QPushButton*> save_buttons_;
  std::vector<QLabel*> status_labels_;
  std::function<QString(QWidget*)> choose_file_;
  bool busy_ = false;
};

}  // namespace lorvane
