/*
 * Builds the rule editors over the rules held in the session and writes the user's changes back to
 * the project. The first two tabs work on one section picked from a list, and both record it in
 * parser_state.alias_section_name, from which the loading and saving calls take it. The other four
 * share one builder that makes a panel for each section; saving reads the texts back out of the
 * widgets, passes them to that editor's generator, reloads the rules if this succeeded and then
 * redraws the panels. Widgets are found again by object name, property or accessible name, so
 * changing those strings changes behaviour.
 */
#include "app/main_window/rules_page.h"

#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "parser/chain_maintenance.h"
#include "project/project_loaders.h"
#include "project/project_rules.h"
#include "store/notation.h"
#include "store/rule_panels.h"

namespace lorvane {

namespace {

// The order is that of the tabs, and editor() turns an Editor value straight into a tab index, so
// the names, the tabs and the enum must stay in step.
const char* const kEditorNames[] = {"Tags Matching",        "Ignored Tags",    "Grow Rules",
                                    "Database Constraints", "Injection Rules", "Tag Casting Rules"};

// Numbers the four panel editors from 0, with Grow first, to index panels_ and panel_hosts_. The
// constructor labels slot 0 with kEditorNames[2], "Grow Rules". An editor that comes before Grow
// would give a negative index, so this is only for those four.
int panel_slot(RulesPage::Editor e) {
  return static_cast<int>(e) - static_cast<int>(RulesPage::Editor::Grow);
}

QString q(const std::string& text) {
  return QString::fromStdString(text);
}

QFrame* coloured_frame(const QColor& color) {
  auto* frame = new QFrame;
  // Without this a plain child frame leaves its background unpainted and the Window colour set
  // below would not show.
  frame->setAutoFillBackground(true);
  QPalette palette = frame->palette();
  palette.setColor(QPalette::Window, color);
  frame->setPalette(palette);
  frame->setFrameShape(QFrame::StyledPanel);
  return frame;
}

// The accessible name is more than a label: save_panel picks out the two single fields of the
// injection panel by it.
QLineEdit* field(const QString& text, const QString& accessible) {
  auto* f = new QLineEdit(text);
  f->setAccessibleName(accessible);
  return f;
}

// The rows of a key/value panel (two fields per row, in a grid) as texts.
std::vector<PanelRow> grid_rows(QGridLayout* grid) {
  std::vector<PanelRow> rows;
  for (int r = 0; r < grid->rowCount(); ++r) {
    auto* key_item = grid->itemAtPosition(r, 0);
    auto* value_item = grid->itemAtPosition(r, 1);
    if (!key_item || !value_item) continue;
    auto* key = qobject_cast<QLineEdit*>(key_item->widget());
    auto* value = qobject_cast<QLineEdit*>(value_item->widget());
    if (!key || !value) continue;
    // Rows with blank texts are kept too, including the spare row the builder adds, so the panel
    // readers receive them.
    rows.push_back({key->text().toStdString(), value->text().toStdString()});
  }
  return rows;
}

// An empty grid already counts one row: rows are counted by their two fields.
int next_row(QGridLayout* grid) {
  // Six items make three full rows, so the next one is row 3. This holds only while each row has
  // exactly two items; a label or a third cell in the same grid would shift the result.
  return grid->count() / 2;
}

void add_row(QGridLayout* grid, const QString& key, const QString& value) {
  const int r = next_row(grid);
  grid->addWidget(field(key, "key"), r, 0);
  grid->addWidget(field(value, "value"), r, 1);
}

// Hands back the inner widget and its column. The column ends in a stretch that keeps the panels
// at the top; callers insert at a counted index before it, and clear_column leaves it in place.
QWidget* scrolled(QWidget*& host, QVBoxLayout*& column) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  host = new QWidget;
  column = new QVBoxLayout(host);
  column->addStretch(1);
  scroll->setWidget(host);
  return scroll;
}

void clear_column(QVBoxLayout* column) {
  // The one item left is the trailing stretch.
  while (column->count() > 1) {
    QLayoutItem* item = column->takeAt(0);
    if (QWidget* w = item->widget()) {
      // Out of the page at once; deleted once the event that rebuilds (a click in it) is over.
      w->hide();
      // Taking the item out of the layout leaves the widget a child of the host, where
      // section_panel would still find it; removing the parent prevents that.
      w->setParent(nullptr);
      w->deleteLater();
    }
    // takeAt passes ownership of the layout item to the caller, and deleting it does not delete
    // its widget.
    delete item;
  }
}

}  // namespace

RulesPage::RulesPage(Session& session, QWidget* parent) : QWidget(parent), session_(session) {
  auto* column = new QVBoxLayout(this);
  editors_ = new QTabWidget;
  editors_->addTab(build_matching_editor(), kEditorNames[0]);
  editors_->addTab(build_ignore_editor(), kEditorNames[1]);
  for (int i = 0; i < 4; ++i) {
    QWidget* page = scrolled(panel_hosts_[i], panels_[i]);
    editors_->addTab(page, kEditorNames[i + 2]);
  }
  column->addWidget(editors_);
}

QWidget* RulesPage::editor(Editor e) const {
  return editors_->widget(static_cast<int>(e));
}

// Gate for saving, and for reloading the matching rules: a project must be named, no engine run
// may be active and the project's folder must exist. After a true result project_name can be
// dereferenced, which save_panel relies on.
bool RulesPage::may_write() const {
  const auto& name = session_.project_state.project_name;
  if (!name || session_.engine_run_active) return false;
  // A project named but not opened (its folder is missing) is never written.
  std::error_code ec;
  // The overload with an error code does not throw; a path that cannot be examined counts as
  // missing.
  if (!std::filesystem::is_directory(session_.folders.projects_folder() / *name, ec)) {
    session_.console.line("[ERROR] project folder do not exists:",
                          (session_.folders.projects_folder() / *name).string());
    return false;
  }
  return true;
}

// Disabling the page disables its child widgets with it, so no editor needs handling of its own.
void RulesPage::set_busy(bool busy) {
  setEnabled(!busy);
}

// The selected names are copied as texts first, because clear() deletes the items they come from.
// A section that no longer exists is simply not selected again, and without a template map both
// lists stay empty.
void RulesPage::rebuild() {
  const QString matching =
      matching_sections_->currentItem() ? matching_sections_->currentItem()->text() : QString();
  const QString ignored =
      ignore_sections_->currentItem() ? ignore_sections_->currentItem()->text() : QString();
  // load-sections-names-to-text-list.
  matching_sections_->clear();
  ignore_sections_->clear();
  const Value& templates = session_.project_state.data_templates;
  if (templates.is_map()) {
    for (const Map::Entry& s : templates.as_map().entries()) {
      matching_sections_->addItem(q(form(s.key)));
      ignore_sections_->addItem(q(form(s.key)));
    }
  }
  clear_column(matching_keys_);
  ignore_entries_->clear();
  const auto reselect = [](QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    if (!text.isEmpty() && !found.isEmpty()) list->setCurrentItem(found.front());
  };
  reselect(matching_sections_, matching);
  reselect(ignore_sections_, ignored);
  for (Editor e : {Editor::Grow, Editor::Constraints, Editor::Injection, Editor::Casting})
    build_section_panels(e);
}

// ---- "Tags Matching" ---------------------------------------------------------------------------

QWidget* RulesPage::build_matching_editor() {
  auto* page = new QWidget;
  auto* row = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Sections:"));
  matching_sections_ = new QListWidget;
  matching_sections_->setAccessibleName("Sections of the matching rules");
  matching_sections_->setMaximumWidth(240);
  left->addWidget(matching_sections_, 1);
  auto* save = new QPushButton("Save");
  save->setAccessibleName("Save the matching rules");
  auto* discard = new QPushButton("Discard");
  discard->setAccessibleName("Discard the matching rules' changes");
  left->addWidget(save);
  left->addWidget(discard);
  row->addLayout(left);
  QWidget* host = nullptr;
  row->addWidget(scrolled(host, matching_keys_), 1);
  // itemClicked comes from the mouse only, so the setCurrentItem call in choose_matching_section
  // does not trigger this again.
  connect(matching_sections_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { choose_matching_section(item->text()); });
  connect(save, &QPushButton::clicked, this, [this] { save_matching(); });
  connect(discard, &QPushButton::clicked, this, [this] { discard_matching(); });
  return page;
}

// Works without a click as well, given a section name. The name is recorded before the panels are
// built because build_matching_keys looks up its rules by alias_section_name, not by the list's
// selection.
void RulesPage::choose_matching_section(const QString& section) {
  const auto found = matching_sections_->findItems(section, Qt::MatchExactly);
  if (!found.isEmpty()) matching_sections_->setCurrentItem(found.front());
  session_.parser_state.alias_section_name = Value::word(section.toStdString());
  build_matching_keys();
}

// Makes one panel for each template key of the chosen section, listing that key's chains. A
// section without rules leaves the column empty, and a key whose value is not a block gets an
// empty list.
void RulesPage::build_matching_keys() {
  clear_column(matching_keys_);
  const Value rules = session_.project_state.tags_matching_rules.is_map()
                          ? session_.project_state.tags_matching_rules.as_map().get(
                                session_.parser_state.alias_section_name)
                          : Value();
  int at = 0;
  for_each_member(rules, [&](const Value& key, const Value& chains) {
    QFrame* panel = coloured_frame(QColor(234, 221, 179));
    auto* column = new QVBoxLayout(panel);
    auto* key_field = field(q(form(key)), "Template key");
    key_field->setReadOnly(true);
    column->addWidget(key_field);
    QFrame* inner = coloured_frame(QColor(249, 233, 187));
    auto* inner_row = new QHBoxLayout(inner);
    auto* list = new QListWidget;
    list->setAccessibleName("Chains of " + q(form(key)));
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (chains.is_block())
      for (const Value& chain : chains.as_block().values()) list->addItem(q(form(chain)));
    // Room for one to six lines of 22 pixels plus 8 for the border: no chains give 30, three give
    // 74, and ten give 140 with the rest reached by scrolling.
    list->setFixedHeight(std::min(6, std::max(1, list->count())) * 22 + 8);
    auto* remove = new QPushButton("Remove selected");
    remove->setAccessibleName("Remove the selected chain of " + q(form(key)));
    inner_row->addWidget(list, 1);
    inner_row->addWidget(remove, 0, Qt::AlignTop);
    column->addWidget(inner);
    // The key is captured by value because the reference ends with this loop step. The list and
    // the button sit in the same panel and are removed together.
    connect(remove, &QPushButton::clicked, this, [this, list, held_key = key] {
      const int row = list->currentRow();
      // currentRow is -1 when nothing is selected.
      if (row < 0 || session_.engine_run_active) return;
      const Value section_rules = session_.project_state.tags_matching_rules.as_map().get(
          session_.parser_state.alias_section_name);
      // The list was filled in block order, so its row number is also the chain's index. Erasing
      // the chain and taking the list row must go together: after removing row 1 of three, the old
      // row 2 is row 1 in both.
      Value chains_now = lookup(section_rules, held_key);
      if (chains_now.is_block() && static_cast<std::size_t>(row) < chains_now.as_block().size()) {
        auto& values = chains_now.as_block().values();
        values.erase(values.begin() + row);
      }
      delete list->takeItem(row);
    });
    matching_keys_->insertWidget(at++, panel);
  });
}

// Saves the rules held in the session, not texts read from the widgets. A failure is printed, and
// the checksum is cleared either way.
void RulesPage::save_matching() {
  if (!may_write()) return;
  if (auto error = save_tags_matching_rules(session_)) session_.console.error(error->message());
  // The rules changed: the next parse of the same file runs again.
  session_.parser_state.file_checksum.reset();
}

// Loads the rules into the session again before the panels are redrawn from it. The gate keeps
// this from happening during an engine run.
void RulesPage::discard_matching() {
  if (!may_write()) return;
  discard(load_matching_rules(session_));  // it prints its failure
  build_matching_keys();
}

// ---- "Ignored Tags" ----------------------------------------------------------------------------

QWidget* RulesPage::build_ignore_editor() {
  auto* page = new QWidget;
  auto* row = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Sections:"));
  ignore_sections_ = new QListWidget;
  ignore_sections_->setAccessibleName("Sections of the ignore lists");
  ignore_sections_->setMaximumWidth(240);
  left->addWidget(ignore_sections_, 1);
  row->addLayout(left);
  auto* right = new QVBoxLayout;
  ignore_entries_ = new QListWidget;
  ignore_entries_->setAccessibleName("Ignored chains");
  ignore_entries_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  right->addWidget(ignore_entries_, 1);
  auto* buttons = new QHBoxLayout;
  auto* save = new QPushButton("Save");
  save->setAccessibleName("Save the ignore list");
  auto* discard = new QPushButton("Discard");
  discard->setAccessibleName("Discard the ignore list's changes");
  auto* remove = new QPushButton("Remove selected");
  remove->setAccessibleName("Remove the selected ignored chain");
  buttons->addWidget(save);
  buttons->addWidget(discard);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  right->addLayout(buttons);
  row->addLayout(right, 1);
  connect(ignore_sections_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { choose_ignore_section(item->text()); });
  connect(save, &QPushButton::clicked, this, [this] { save_ignores(); });
  connect(discard, &QPushButton::clicked, this, [this] { discard_ignores(); });
  connect(remove, &QPushButton::clicked, this, [this] { remove_selected_ignore(); });
  return page;
}

// The section must be recorded before the load, which receives only the session and finds the
// section there.
void RulesPage::choose_ignore_section(const QString& section) {
  const auto found = ignore_sections_->findItems(section, Qt::MatchExactly);
  if (!found.isEmpty()) ignore_sections_->setCurrentItem(found.front());
  session_.parser_state.alias_section_name = Value::word(section.toStdString());
  ignore_entries_->clear();
  for (const auto& entry : load_ignores_to_text_list_for_selected_section(session_))
    ignore_entries_->addItem(q(entry));
}

// Passes the complete list as it stands, not the differences. The section is recorded again first
// because a choice in the matching tab writes the same field.
void RulesPage::save_ignores() {
  if (!may_write() || !ignore_sections_->currentItem()) return;
  session_.parser_state.alias_section_name =
      Value::word(ignore_sections_->currentItem()->text().toStdString());
  std::vector<std::string> entries;
  entries.reserve(static_cast<std::size_t>(ignore_entries_->count()));
  for (int i = 0; i < ignore_entries_->count(); ++i)
    entries.push_back(ignore_entries_->item(i)->text().toStdString());
  if (auto error = save_changed_ignores_files(session_, entries))
    session_.console.error(error->message());
  session_.parser_state.file_checksum.reset();
}

// Choosing the same section again reloads its entries, which replaces the edits made in the list.
void RulesPage::discard_ignores() {
  if (ignore_sections_->currentItem())
    choose_ignore_section(ignore_sections_->currentItem()->text());
}

void RulesPage::remove_selected_ignore() {
  const int row = ignore_entries_->currentRow();
  // takeItem gives up ownership, so the item is deleted here. Only the list changes; the removal
  // reaches the project with Save.
  if (row >= 0) delete ignore_entries_->takeItem(row);
}

// ---- the section panels ------------------------------------------------------------------------

QWidget* RulesPage::section_panel(Editor e, const QString& section) const {
  // The headings are direct children of the host too, but they carry no "section" property, so a
  // section's name matches only its panel.
  for (QWidget* w :
       panel_hosts_[panel_slot(e)]->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (w->property("section").toString() == section) return w;
  return nullptr;
}

// Replaces all panels of one editor. Sections come from the templates, not from the rules, so in
// the grow and constraints editors a section without rules still gets a panel, holding just the
// blank row.
void RulesPage::build_section_panels(Editor e) {
  QVBoxLayout* column = panels_[panel_slot(e)];
  clear_column(column);
  const Value& templates = session_.project_state.data_templates;
  if (!templates.is_map()) return;
  const Value rules = e == Editor::Grow          ? session_.project_state.grow_rules
                      : e == Editor::Constraints ? session_.project_state.db_constraints_rules
                      : e == Editor::Injection   ? session_.project_state.injection_rules
                                                 : session_.project_state.tag_casting_rules;
  int at = 0;
  for (const Map::Entry& s : templates.as_map().entries()) {
    const Value section_rules = rules.is_map() ? rules.as_map().get(s.key) : Value();
    // The injection and casting editors show only sections their rules have an entry for.
    if ((e == Editor::Injection || e == Editor::Casting) && section_rules.is_none()) continue;
    const QString name = q(form(s.key));
    auto* heading = new QLabel(name);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    // Each section takes two places in the column: the first has its heading at 0 and its panel at
    // 1, the second at 2 and 3.
    column->insertWidget(at++, heading);
    QFrame* panel = coloured_frame(colors_.next());
    // save_panel reads the section's name back from this property.
    panel->setProperty("section", name);
    auto* panel_column = new QVBoxLayout(panel);
    auto* grid = new QGridLayout;
    // save_panel finds the grid by this name at any depth, so it may lie directly in the panel or,
    // as for injection, in an inner frame.
    grid->setObjectName("rows");
    grid->setColumnStretch(1, 1);
    if (e == Editor::Grow || e == Editor::Constraints) {
      for_each_member(section_rules, [&](const Value& key, const Value& value) {
        add_row(grid, q(form(key)), q(panel_field_text(value)));
      });
      // The blank row is where a new entry is typed. Two rules make three rows, and the redraw
      // after a save adds a fresh blank one.
      add_row(grid, {}, {});
      panel_column->addLayout(grid);
    } else if (e == Editor::Injection) {
      // The two single fields have a grid of their own; in "rows" they would be read as key and
      // value pairs.
      auto* fields = new QGridLayout;
      fields->setObjectName("fields");
      fields->setColumnStretch(1, 1);
      fields->addWidget(new QLabel("inject-tag-to-every-children:"), 0, 0);
      fields->addWidget(
          field(q(panel_field_text(lookup(section_rules, "inject-tag-to-every-children"))),
                "inject-tag-to-every-children"),
          0, 1);
      fields->addWidget(new QLabel("enumerate-nodes:"), 1, 0);
      fields->addWidget(
          field(q(panel_field_text(lookup(section_rules, "enumerate-nodes"))), "enumerate-nodes"),
          1, 1);
      panel_column->addLayout(fields);
      panel_column->addWidget(new QLabel("injection-tag-and-recipients"));
      for_each_member(lookup(section_rules, "injection-tag-and-recipients"),
                      [&](const Value& key, const Value& value) {
                        add_row(grid, q(form(key)), q(panel_field_text(value)));
                      });
      add_row(grid, {}, {});
      auto* inner = new QFrame;
      inner->setFrameShape(QFrame::StyledPanel);
      inner->setLayout(grid);
      panel_column->addWidget(inner);
    } else {
      // The rows are fixed by tag_casting_rows, so there is no blank one. The tags are the second
      // value of the stored pair; a missing or shorter entry gives an empty field.
      for (const CastingRow& row : tag_casting_rows()) {
        const Value pair = lookup(section_rules, row.key);
        Value tags;
        if (pair.is_block() && pair.as_block().size() >= 2) tags = pair.as_block().values()[1];
        const int r = next_row(grid);
        auto* key = field(row.key, "key");
        // The key cannot be edited, but its text is still read by grid_rows, and save_panel
        // matches the row by it.
        key->setEnabled(false);
        grid->addWidget(key, r, 0);
        grid->addWidget(field(tags.is_none() ? QString() : q(panel_field_text(tags)), row.key), r,
                        1);
      }
      panel_column->addLayout(grid);
    }
    auto* save = new QPushButton("Save");
    save->setAccessibleName("Save " + name);
    panel_column->addWidget(save, 0, Qt::AlignLeft);
    connect(save, &QPushButton::clicked, this, [this, e, panel] { save_panel(e, panel); });
    column->insertWidget(at++, panel);
  }
}

// Reads one panel and stores it as the rules of its section. Rules are reloaded only when the
// generator reports no error; otherwise the session keeps those it had.
void RulesPage::save_panel(Editor e, QWidget* panel) {
  if (!may_write()) return;
  const QString name = panel->property("section").toString();
  if (name.isEmpty()) {
    session_.console.line("Panel should have attached extra with panel name: panel-name");
    return;
  }
  session_.console.line("extract-key-value section-name:", name.toStdString());
  const Value section = Value::word(name.toStdString());
  const std::string& project = *session_.project_state.project_name;
  auto* grid = panel->findChild<QGridLayout*>("rows");
  const std::vector<PanelRow> rows = grid ? grid_rows(grid) : std::vector<PanelRow>{};
  MaybeError error;
  if (e == Editor::Grow) {
    error = grow_rules_generator(session_, project, section, read_grow_rules_panel(rows));
    if (!error) discard(load_grow_rules(session_));  // it prints its failure
  } else if (e == Editor::Constraints) {
    error =
        db_constraints_rules_generator(session_, project, section, read_db_constraints_panel(rows));
    if (!error) discard(load_db_constraints_rules(session_));  // it prints its failure
  } else if (e == Editor::Injection) {
    InjectionPanel fields;
    // This search also returns the recipients' fields, but those are named "key" and "value" and
    // so match neither test.
    for (QLineEdit* f : panel->findChildren<QLineEdit*>()) {
      if (f->accessibleName() == "inject-tag-to-every-children")
        fields.inject_tag_to_every_children = f->text().toStdString();
      if (f->accessibleName() == "enumerate-nodes")
        fields.enumerate_nodes = f->text().toStdString();
    }
    fields.recipients = rows;
    std::vector<std::string> problems;
    const Value current = lookup(session_.project_state.injection_rules, section);
    const Value content = read_injection_rules_panel(fields, current, &problems);
    // A field that does not read is reported but does not stop the save: the generator still gets
    // the content the reader returned.
    for (const auto& p : problems) session_.console.line("[ERROR] The field does not read:", p);
    error = injection_rules_generator(session_, project, section, content);
    if (!error) discard(load_injection_rules_rules(session_));  // it prints its failure
  } else {
    CastingPanel fields;
    // Rows are matched by key, not by position, so reordering them changes nothing; a row with
    // another key is ignored.
    for (const PanelRow& row : rows) {
      if (row.key == "integer-list") fields.integer_list = row.value;
      if (row.key == "float-list") fields.float_list = row.value;
      if (row.key == "bool-list") fields.bool_list = row.value;
    }
    const Value current = lookup(session_.project_state.tag_casting_rules, section);
    error = tag_casting_rules_generator(session_, project, section,
                                        read_tag_casting_panel(fields, current));
    if (!error) discard(load_tag_casting_rules(session_));  // it prints its failure
  }
  if (error) {
    session_.console.error(error->message());
  } else {
    // The rules changed: the next parse of the same file runs again.
    session_.parser_state.file_checksum.reset();
  }
  // Runs after a failed save as well, so the panels again show what the session holds.
  rebuild_later(e);
}

// With the page as the timer's context, the rebuild is dropped if the page is destroyed first.
void RulesPage::rebuild_later(Editor e) {
  // The clicked button lives in the panel being replaced: rebuild after its click has ended.
  QTimer::singleShot(0, this, [this, e] { build_section_panels(e); });
}

}  // namespace lorvane
