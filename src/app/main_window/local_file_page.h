// The "Local File" page: the project chooser and the new-project field, the XML path with its
// activity indicator, the six action buttons, the section list with its buttons, the template,
// JSON and SQL areas, and the unknown-chains list with its three buttons. Every action calls an
// engine operation; the page only enables, disables and fills widgets.
#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "core/session.h"
#include "core/ui_hooks.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;

namespace lorvane {

class LocalFilePage final : public QWidget {
  Q_OBJECT

 public:
  explicit LocalFilePage(Session& session, QWidget* parent = nullptr);

  // Widgets, for the window's hooks and the tests.
  QComboBox* project_list() const { return projects_; }
  QPushButton* open_button() const { return open_; }
  QLineEdit* new_project_field() const { return new_project_; }
  QPushButton* new_project_button() const { return new_project_button_; }
  QLineEdit* xml_path_field() const { return xml_path_; }
  QLabel* activity_indicator() const { return activity_; }
  QPushButton* button(const QString& text) const;
  QLineEdit* section_name_field() const { return section_name_; }
  QLabel* save_status() const { return save_status_; }
  QTabWidget* areas() const { return areas_; }
  QPlainTextEdit* template_area() const { return template_area_; }
  QPlainTextEdit* json_area() const { return json_area_; }
  QPlainTextEdit* sql_area() const { return sql_area_; }
  QListWidget* unknown_chains() const { return unknown_; }
  QLineEdit* key_field() const { return key_field_; }
  // The filters above the unknown-chains list and the section list, and their "shown/all" counts.
  QLineEdit* chain_filter() const { return chain_filter_; }
  QLineEdit* section_filter() const { return section_filter_; }
  QLabel* chain_count() const { return chain_count_; }
  QLabel* section_count() const { return section_count_; }
  // The radio buttons of the section list, in order; each carries "section" and (for a
  // subsection) "subsection" properties.
  QList<QRadioButton*> section_radios() const;

  // Fills the project list (read-names-of-all-projects-in-folder) and selects the open project.
  void fill_project_list();
  // Refreshes the page for the project now open (algorithm of the opening).
  void project_opened();
  // add-data-template-or-stat-sections-to-panel.
  void show_sections(const Value& sections);
  void show_activity(Activity activity);
  void clear_parse_views();
  // Each line of the unknown-chains list shows how many times its chain occurred in the file
  // ("  ×3" after the line); the item's kChainLineRole holds the line without it.
  void add_unknown_chain_line(const QString& line);
  void remove_unknown_chain_line(std::size_t index);
  void count_unknown_chain_again(std::size_t index);
  // Shows the counts that changed since they were last shown (done when events are handled,
  // not for every occurrence, and when a run ends).
  void show_chain_counts();
  static constexpr int kChainLineRole = Qt::UserRole;
  // display-formatted-data.
  void show_data(const Value& record);
  void set_busy(bool busy);

  // The actions, as the buttons run them.
  void select_xml_file(const QString& path);
  void open_chosen_project();
  void run_detection();
  void run_parse();
  void run_to_sql();
  void run_send_sql();
  void run_to_json();
  void run_send_json();
  void add_section();
  void add_subsection();
  void delete_selected();
  void submit_delete();
  void unselect_all();
  void save_templates();
  void add_to_rules();
  void add_to_ignore();
  void copy_tags_chain();

 signals:
  // A run started or ended here; the window disables what would start another.
  void busy_changed(bool busy);
  // The templates or rules changed: the rule editors rebuild.
  void rules_changed();

 private:
  void build();
  void new_project_pressed();
  void new_project_edited(const QString& text);
  void section_chosen(QRadioButton* radio);
  void template_edited();
  void template_selection_changed();
  void enable_project_buttons(bool on);
  void set_radios_enabled(bool on);
  void show_template_of_selection();
  void set_template_text(const QString& text);
  std::optional<std::size_t> selected_chain() const;
  // The selected entries (1-based), highest first, so removing one keeps the others' numbers.
  std::vector<std::size_t> selected_chains() const;
  void apply_chain_filter();
  void apply_section_filter();
  // Runs `work` under the one-run guard; false when another run holds it.
  template <typename Work>
  bool guarded(Work&& work);

  Session& session_;
  std::optional<std::string> chosen_project_;
  QComboBox* projects_ = nullptr;
  QPushButton* open_ = nullptr;
  QLineEdit* new_project_ = nullptr;
  QPushButton* new_project_button_ = nullptr;
  QLineEdit* xml_path_ = nullptr;
  QLabel* activity_ = nullptr;
  QWidget* section_panel_ = nullptr;
  QVBoxLayout* section_rows_ = nullptr;
  QButtonGroup* radios_ = nullptr;
  QLineEdit* section_name_ = nullptr;
  QLabel* save_status_ = nullptr;
  QTabWidget* areas_ = nullptr;
  QPlainTextEdit* template_area_ = nullptr;
  QPlainTextEdit* json_area_ = nullptr;
  QPlainTextEdit* sql_area_ = nullptr;
  QListWidget* unknown_ = nullptr;
  QLineEdit* key_field_ = nullptr;
  QLineEdit* chain_filter_ = nullptr;
  QLineEdit* section_filter_ = nullptr;
  QLabel* chain_count_ = nullptr;
  QLabel* section_count_ = nullptr;
  // The occurrences of each unknown-chains line in the file, in list order.
  std::vector<std::size_t> chain_counts_;
  bool counts_pending_ = false;  // a count changed since they were last shown
  QList<QPushButton*> buttons_;
  Activity activity_state_ = Activity::Cleared;
  bool filling_ = false;  // the page itself sets a text: no edit rule runs
};

}  // namespace lorvane
