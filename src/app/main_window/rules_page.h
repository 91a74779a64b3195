// The "Rules" page: six editors of the project's rule files. "Tags Matching" and "Ignored Tags"
// work on one section chosen in their "Sections:" list; the grow, constraints, injection and
// casting editors show one panel per template section, each with its own "Save". What a panel's
// fields mean is read by the store's panel functions; this page only builds and wires widgets.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "app/main_window/window_text.h"
#include "core/session.h"
#include "project/project_paths.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace lorvane {

class RulesPage final : public QWidget {
  Q_OBJECT

 public:
  explicit RulesPage(Session& session, QWidget* parent = nullptr);

  // The six editors, in the page's order.
  enum class Editor { Matching, Ignored, Grow, Constraints, Injection, Casting };
  QTabWidget* editors() const { return editors_; }
  QWidget* editor(Editor e) const;
  QListWidget* matching_sections() const { return matching_sections_; }
  QListWidget* ignore_sections() const { return ignore_sections_; }
  QListWidget* ignore_entries() const { return ignore_entries_; }
  // The panel of a section in the grow, constraints, injection or casting editor.
  QWidget* section_panel(Editor e, const QString& section) const;
  // Reads one section panel and writes it (the panel's "Save").
  void save_panel(Editor e, QWidget* panel);

  void choose_matching_section(const QString& section);
  void choose_ignore_section(const QString& section);
  void save_matching();
  void discard_matching();
  void save_ignores();
  void discard_ignores();
  void remove_selected_ignore();

 public slots:
  // Rebuilds every editor and the editors' section lists from the open project.
  void rebuild();
  void set_busy(bool busy);

 signals:
  void busy_changed(bool busy);
  void templates_changed();

 private:
  QWidget* build_matching_editor();
  QWidget* build_ignore_editor();
  void build_section_panels(Editor e);
  void build_matching_keys();
  void rebuild_later(Editor e);
  bool may_write() const;

  Session& session_;
  PanelColors colors_;
  QTabWidget* editors_ = nullptr;
  QListWidget* matching_sections_ = nullptr;
  QVBoxLayout* matching_keys_ = nullptr;
  QListWidget* ignore_sections_ = nullptr;
  QListWidget* ignore_entries_ = nullptr;
  QVBoxLayout* panels_[4] = {};  // grow, constraints, injection, casting
  QWidget* panel_hosts_[4] = {};
};

}  // namespace lorvane
