/*
 * Lets the user open or create a project, pick an XML file, edit the project's templates, start
 * engine runs and file the tag chains a parse did not know. build() makes the widgets and wires
 * them to handlers; these write paths, selections and templates to the shared Session and redraw
 * the widgets from it. Engine work passes through guarded(), which holds an EngineRun while it
 * lasts and reports it with busy_changed, and the handlers that change templates or rules return
 * at once while engine_run_active is set. Parse results come back through the clear, show and
 * chain-line methods, where unknown chains are numbered from 1 in list order. The chain list and
 * chain_counts_ run in parallel, so both must change together.
 */
#include "app/main_window/local_file_page.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/main_window/code_highlighter.h"
#include "app/main_window/window_text.h"
#include "app/open_project.h"
#include "app/system_env.h"
#include "core/engine_run.h"
#include "detect/morphology_analize.h"
#include "output/json_output.h"
#include "output/sql_output.h"
#include "parser/chain_maintenance.h"
#include "parser/parse_file.h"
#include "project/project_creation.h"
#include "project/project_data_templates.h"
#include "project/project_rules.h"
#include "store/notation.h"
#include "store/rule_panels.h"

namespace lorvane {

namespace {

// These texts are also lookup keys: build() and enable_project_buttons() find the buttons through
// button(text). A label changed here must change there too, or button() returns null and the
// caller uses that null.
const char* const kActionButtons[] = {"Morpology",      "Parse",   "To SQL",
                                      "Send SQL to DB", "To JSON", "Send JSON to NoSQL"};
const char* const kSectionButtons[] = {"Add Section",   "Add Subsection", "Delete Selected",
                                       "Submit Delete", "Unselect All",   "Save"};

// Every key of a record and of its nested blocks starts a new line.
void mark_keys(const Value& v) {
  // A plain value ends the recursion.
  if (!v.is_block()) return;
  // as_block() hands out a mutable Block even from a const Value, so the marks land in the data
  // that was passed in. show_data() passes a deep copy for that reason.
  Block& block = v.as_block();
  // A block counts as a record when it is not empty, has an even size and holds a symbol at every
  // even index. A block such as a 1 b 2 passes and gets a line per pair; 1 2 3 fails on its size
  // and is left as it is.
  bool pairs = block.size() % 2 == 0 && !block.empty();
  for (std::size_t i = 0; pairs && i < block.size(); i += 2) pairs = block.values()[i].has_symbol();
  if (pairs) mark_new_lines(block, 2);
  // Goes down even when this block is not a record itself, so the records inside a plain list get
  // their lines too.
  for (const Value& inner : block.values()) mark_keys(inner);
}

// After the templates were saved: the section selection is cleared and, when a project file was
// written, the next parse of the same file runs again.
void after_templates_saved(Session& session, bool written) {
  // A default Value is the "nothing selected" state that add_section(), add_subsection() and
  // template_edited() test with is_none().
  session.parser_state.section_name = Value();
  session.parser_state.sub_section_name = Value();
  if (written) session.parser_state.file_checksum.reset();
}

// The area is made without a parent; the tab widget in build() takes ownership when it is added.
// Without wrapping, each line of a record, JSON or SQL stays one row and scrolls sideways.
QPlainTextEdit* text_area(bool read_only) {
  auto* area = new QPlainTextEdit;
  area->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  area->setReadOnly(read_only);
  area->setLineWrapMode(QPlainTextEdit::NoWrap);
  return area;
}

}  // namespace

LocalFilePage::LocalFilePage(Session& session, QWidget* parent)
    : QWidget(parent), session_(session) {
  // build() has to come first: the next two calls look up its buttons and fill its project list.
  // The project buttons stay off until a project opens.
  build();
  enable_project_buttons(false);
  fill_project_list();
}

// Widgets are made without a parent and get one when their layout or container is attached. The
// signals are connected last, after buttons_ is filled, because the wiring finds most buttons by
// their text and because the set-up itself should not reach the handlers.
void LocalFilePage::build() {
  auto* page = new QVBoxLayout(this);

  // Project and XML path.
  auto* top = new QHBoxLayout;
  auto* project_group = new QGroupBox("Project:");
  auto* project_row = new QHBoxLayout(project_group);
  projects_ = new QComboBox;
  projects_->setMinimumWidth(160);
  projects_->setAccessibleName("Project list");
  open_ = new QPushButton("📂");
  open_->setAccessibleName("Open the chosen project");
  open_->setToolTip("Open the chosen project (Ctrl+O)");
  new_project_ = new QLineEdit;
  // The name field starts locked; the first press of the new project button unlocks it in
  // new_project_pressed().
  new_project_->setEnabled(false);
  new_project_->setAccessibleName("New project name");
  new_project_button_ = new QPushButton("📄");
  new_project_button_->setAccessibleName("New project");
  project_row->addWidget(projects_, 1);
  project_row->addWidget(open_);
  project_row->addWidget(new_project_, 1);
  project_row->addWidget(new_project_button_);
  top->addWidget(project_group, 2);

  auto* xml_group = new QGroupBox("XML:");
  auto* xml_row = new QHBoxLayout(xml_group);
  xml_path_ = new QLineEdit;
  xml_path_->setPlaceholderText("XML full path");
  xml_path_->setAccessibleName("XML full path");
  activity_ = new QLabel;
  activity_->setFixedSize(14, 14);
  activity_->setAccessibleName("Activity indicator");
  activity_->setStyleSheet("border: 1px solid gray; border-radius: 7px;");
  auto* select = new QPushButton("Select XML");
  // Listed in buttons_ so button() can find it, but enable_project_buttons() does not touch it: a
  // file can be chosen before a project is open.
  buttons_.push_back(select);
  xml_row->addWidget(xml_path_, 1);
  xml_row->addWidget(activity_);
  xml_row->addWidget(select);
  top->addWidget(xml_group, 3);
  page->addLayout(top);

  auto* actions = new QHBoxLayout;
  for (const char* text : kActionButtons) {
    auto* b = new QPushButton(text);
    b->setAccessibleName(text);
    buttons_.push_back(b);
    actions->addWidget(b);
  }
  actions->addStretch(1);
  page->addLayout(actions);

  // Left column: the section list and its buttons.
  auto* left = new QWidget;
  auto* left_column = new QVBoxLayout(left);
  left_column->setContentsMargins(0, 0, 0, 0);
  auto* section_filter_row = new QHBoxLayout;
  section_filter_ = new QLineEdit;
  section_filter_->setPlaceholderText("filter sections");
  section_filter_->setAccessibleName("Filter the section list");
  section_filter_->setClearButtonEnabled(true);
  section_count_ = new QLabel("0/0");
  section_filter_row->addWidget(section_filter_, 1);
  section_filter_row->addWidget(section_count_);
  left_column->addLayout(section_filter_row);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  section_panel_ = new QWidget;
  // The object name limits the white background to this panel. A sheet without a selector would
  // pass down to the radio buttons in it as well.
  section_panel_->setObjectName("section-list");
  section_panel_->setStyleSheet("#section-list { background: white; }");
  section_rows_ = new QVBoxLayout(section_panel_);
  section_rows_->setSpacing(0);
  // The stretch stays the last item and pushes the rows to the top. show_sections() inserts before
  // it and keeps it when it empties the list.
  section_rows_->addStretch(1);
  scroll->setWidget(section_panel_);
  // One exclusive group spans sections and subsections alike, so at most one row of the whole list
  // is checked.
  radios_ = new QButtonGroup(this);
  left_column->addWidget(scroll, 1);
  section_name_ = new QLineEdit;
  section_name_->setPlaceholderText("section or subsection name");
  section_name_->setAccessibleName("Section or subsection name");
  left_column->addWidget(section_name_);
  auto* grid = new QGridLayout;
  int i = 0;
  for (const char* text : kSectionButtons) {
    auto* b = new QPushButton(text);
    b->setAccessibleName(text);
    buttons_.push_back(b);
    // Two buttons to a row: "Submit Delete" has index 3, so it goes to row 1, column 1.
    grid->addWidget(b, i / 2, i % 2);
    ++i;
  }
  save_status_ = new QLabel;
  save_status_->setStyleSheet("color: rgb(180, 0, 0);");
  // i is 6 after the loop, which puts the status in row 4, below the buttons and across both
  // columns.
  grid->addWidget(save_status_, i / 2 + 1, 0, 1, 2);
  left_column->addLayout(grid);

  // Centre: the three areas.
  areas_ = new QTabWidget;
  template_area_ = text_area(false);
  template_area_->setAccessibleName("Block Representation");
  json_area_ = text_area(true);
  json_area_->setAccessibleName("JSON Representation");
  sql_area_ = text_area(true);
  sql_area_->setAccessibleName("SQL Representation");
  new CodeHighlighter(CodeHighlighter::Language::Block, template_area_->document());
  new CodeHighlighter(CodeHighlighter::Language::Json, json_area_->document());
  new CodeHighlighter(CodeHighlighter::Language::Sql, sql_area_->document());
  areas_->addTab(template_area_, "Block Representation");
  areas_->addTab(json_area_, "JSON Representation");
  areas_->addTab(sql_area_, "SQL Representation");

  auto* upper = new QSplitter(Qt::Horizontal);
  upper->addWidget(left);
  upper->addWidget(areas_);
  // Factors 0 and 1 give the extra width of a growing window to the text areas, while the section
  // column keeps its size.
  upper->setStretchFactor(0, 0);
  upper->setStretchFactor(1, 1);
  upper->setSizes({300, 1000});

  // Bottom: the unknown chains.
  auto* bottom = new QWidget;
  auto* bottom_column = new QVBoxLayout(bottom);
  bottom_column->setContentsMargins(0, 0, 0, 0);
  auto* chain_filter_row = new QHBoxLayout;
  chain_filter_ = new QLineEdit;
  chain_filter_->setPlaceholderText("filter unknown tag chains");
  chain_filter_->setAccessibleName("Filter the unknown tag chains");
  chain_filter_->setClearButtonEnabled(true);
  chain_count_ = new QLabel("0/0");
  chain_filter_row->addWidget(chain_filter_, 1);
  chain_filter_row->addWidget(chain_count_);
  bottom_column->addLayout(chain_filter_row);
  unknown_ = new QListWidget;
  unknown_->setAccessibleName("Unknown tag chains");
  // Several rows can be selected for "Add to Ignore"; "Add to Rules" and "Copy Tags Chain" work on
  // the current row alone.
  unknown_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  unknown_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  bottom_column->addWidget(unknown_, 1);
  auto* chain_row = new QHBoxLayout;
  key_field_ = new QLineEdit;
  key_field_->setPlaceholderText("template key");
  key_field_->setAccessibleName("Key to file the chain under");
  chain_row->addWidget(key_field_, 1);
  for (const char* text : {"Add to Rules", "Add to Ignore", "Copy Tags Chain"}) {
    auto* b = new QPushButton(text);
    b->setAccessibleName(text);
    buttons_.push_back(b);
    chain_row->addWidget(b);
  }
  bottom_column->addLayout(chain_row);

  auto* split = new QSplitter(Qt::Vertical);
  split->setObjectName("local-file-splitter");
  upper->setObjectName("local-file-columns");
  split->addWidget(upper);
  split->addWidget(bottom);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  page->addWidget(split, 1);

  // Wiring.
  connect(projects_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) chosen_project_ = projects_->itemText(index).toStdString();
  });
  connect(open_, &QPushButton::clicked, this, [this] { open_chosen_project(); });
  connect(new_project_button_, &QPushButton::clicked, this, [this] { new_project_pressed(); });
  // textEdited reports typing only, so the clear() in project_opened() does not come back as an
  // edit.
  connect(new_project_, &QLineEdit::textEdited, this,
          [this](const QString& text) { new_project_edited(text); });
  connect(xml_path_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // The field shows parser-state/file-full-path: what is typed into it is the path.
    if (text.trimmed().isEmpty()) {
      // A blank field means no path at all, not an empty path: project_opened() copies the path
      // into the field only when one is set.
      session_.parser_state.file_full_path.reset();
    } else {
      session_.parser_state.file_full_path = text.trimmed().toStdString();
    }
  });
  connect(select, &QPushButton::clicked, this, [this] {
    // A dynamic property that was never set reads as an empty string. The dialog then starts from
    // the next choice: the path in the field first, the last folder second, the home folder last.
    const QString last = property("last-xml-folder").toString();
    const QString start = !xml_path_->text().isEmpty() ? xml_path_->text()
                          : !last.isEmpty()            ? last
                                                       : QDir::homePath();
    const QString path =
        QFileDialog::getOpenFileName(this, "Select XML", start, "XML (*.xml *.XML);;All (*)");
    // An empty result means the dialog was cancelled, and the earlier path stays.
    if (!path.isEmpty()) select_xml_file(path);
  });
  connect(button("Morpology"), &QPushButton::clicked, this, [this] { run_detection(); });
  connect(button("Parse"), &QPushButton::clicked, this, [this] { run_parse(); });
  connect(button("To SQL"), &QPushButton::clicked, this, [this] { run_to_sql(); });
  connect(button("Send SQL to DB"), &QPushButton::clicked, this, [this] { run_send_sql(); });
  connect(button("To JSON"), &QPushButton::clicked, this, [this] { run_to_json(); });
  connect(button("Send JSON to NoSQL"), &QPushButton::clicked, this, [this] { run_send_json(); });
  connect(button("Add Section"), &QPushButton::clicked, this, [this] { add_section(); });
  connect(button("Add Subsection"), &QPushButton::clicked, this, [this] { add_subsection(); });
  connect(button("Delete Selected"), &QPushButton::clicked, this, [this] { delete_selected(); });
  connect(button("Submit Delete"), &QPushButton::clicked, this, [this] { submit_delete(); });
  connect(button("Unselect All"), &QPushButton::clicked, this, [this] { unselect_all(); });
  connect(button("Save"), &QPushButton::clicked, this, [this] { save_templates(); });
  connect(button("Add to Rules"), &QPushButton::clicked, this, [this] { add_to_rules(); });
  connect(button("Add to Ignore"), &QPushButton::clicked, this, [this] { add_to_ignore(); });
  connect(button("Copy Tags Chain"), &QPushButton::clicked, this, [this] { copy_tags_chain(); });
  connect(chain_filter_, &QLineEdit::textChanged, this, [this] { apply_chain_filter(); });
  connect(section_filter_, &QLineEdit::textChanged, this, [this] { apply_section_filter(); });
  // setPlainText() also emits textChanged. Without the filling_ test, showing a stored template
  // would be handled as if the user had typed it.
  connect(template_area_, &QPlainTextEdit::textChanged, this, [this] {
    if (!filling_) template_edited();
  });
  connect(template_area_, &QPlainTextEdit::selectionChanged, this,
          [this] { template_selection_changed(); });
  // A change of row toggles twice, the old radio off and the new one on, and only the second
  // counts. filling_ keeps out the toggles made by show_sections() and unselect_all().
  connect(radios_, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* b, bool on) {
    if (on && !filling_) section_chosen(static_cast<QRadioButton*>(b));
  });
}

// Returns the first button in buttons_ whose text matches exactly, or null. The open and new
// project buttons are not in that list and are reached through their own members.
QPushButton* LocalFilePage::button(const QString& text) const {
  for (QPushButton* b : buttons_)
    if (b->text() == text) return b;
  return nullptr;
}

QList<QRadioButton*> LocalFilePage::section_radios() const {
  QList<QRadioButton*> out;
  // The cast holds because show_sections() puts nothing but QRadioButton objects into the group.
  for (QAbstractButton* b : radios_->buttons()) out.push_back(static_cast<QRadioButton*>(b));
  return out;
}

void LocalFilePage::enable_project_buttons(bool on) {
  for (const char* text : kActionButtons) button(text)->setEnabled(on);
  for (const char* text : {"Add Section", "Add Subsection", "Delete Selected", "Unselect All"})
    button(text)->setEnabled(on);
  // These two stay off whichever way the others go: "Submit Delete" waits for "Delete Selected",
  // and "Save" for a change to a template.
  button("Submit Delete")->setEnabled(false);
  button("Save")->setEnabled(false);
}

// Refills the box and chooses the row to show: the open project if there is one, otherwise the
// chosen one. When no names can be read the box stays empty.
void LocalFilePage::fill_project_list() {
  projects_->clear();
  const auto names = read_names_of_all_projects_in_folder(session_);
  if (names)
    for (const auto& name : *names) projects_->addItem(QString::fromStdString(name));
  const auto& open = session_.project_state.project_name;
  const std::string current = open ? *open : chosen_project_.value_or("");
  const int index = projects_->findText(QString::fromStdString(current));
  // findText() gives -1 for a name that is no longer in the list, and the box then keeps the row
  // it selected by itself.
  if (index >= 0) projects_->setCurrentIndex(index);
  // The box selects its first entry when it is filled. Taking that over as the choice lets the
  // open button work before the user has touched the list.
  if (!chosen_project_ && projects_->count() > 0)
    chosen_project_ = projects_->currentText().toStdString();
}

void LocalFilePage::project_opened() {
  enable_project_buttons(true);
  new_project_->clear();
  new_project_->setEnabled(false);
  new_project_button_->setText("📄");
  new_project_button_->setEnabled(true);
  // Set before the list is filled, so that the box, the choice and the session all name the same
  // project.
  chosen_project_ = session_.project_state.project_name;
  fill_project_list();
  if (session_.parser_state.file_full_path)
    xml_path_->setText(QString::fromStdString(*session_.parser_state.file_full_path));
  save_status_->clear();
  show_sections(session_.project_state.data_templates);
  // Comes after show_sections(), which may have chosen a best subsection and filled the area with
  // its template; a newly opened project starts with an empty area.
  set_template_text({});
  // section_chosen() disables the area for a section without a subsection, and that may still be
  // in force from the previous project.
  template_area_->setEnabled(true);
}

void LocalFilePage::open_chosen_project() {
  // guarded() would refuse as well, but returning here also skips the folder check below, which
  // could switch the buttons off under a running engine.
  if (session_.engine_run_active) return;
  if (!chosen_project_ && projects_->count() > 0)
    chosen_project_ = projects_->currentText().toStdString();
  if (!chosen_project_) return;
  // Opening reloads every rule map: no run may hold them meanwhile.
  guarded([this] { open_project(session_, *chosen_project_); });
  // A project whose folder is missing was not opened, though it is named now: nothing may start
  // or write until a project opens.
  const auto& name = session_.project_state.project_name;
  // With an error code is_directory() returns false instead of throwing, so a folder that cannot
  // be examined is handled like a missing one.
  std::error_code ec;
  if (!name || !std::filesystem::is_directory(session_.folders.projects_folder() / *name, ec))
    enable_project_buttons(false);
}

// One button does two steps. The first press unlocks the name field; the next one creates the
// project, locks the field again if it is empty, or does nothing while the name has a single
// character.
void LocalFilePage::new_project_pressed() {
  if (!new_project_->isEnabled()) {
    new_project_->setEnabled(true);
    new_project_->setFocus();
    return;
  }
  QString text = new_project_->text();
  if (text.isEmpty()) {
    new_project_->setEnabled(false);
    return;
  }
  if (text.size() < 2) return;
  // All white space goes, inside the name too: "my shop" becomes "myshop". The shortened text is
  // used both for creating the project and as the choice afterwards.
  text.remove(QRegularExpression("\\s"));
  const CreateOutcome outcome = create_new_project(session_, text.toStdString());
  new_project_->setEnabled(false);
  // Any other outcome leaves the list and the choice as they were; the typed name stays in the
  // locked field and can be edited after the next press.
  if (outcome == CreateOutcome::Created) {
    new_project_button_->setText("✔️");
    // The button stays off with its tick until project_opened() restores the icon and enables it.
    new_project_button_->setEnabled(false);
    // open_chosen_project() opens whatever this holds, so the next press of the open button takes
    // the new project.
    chosen_project_ = text.toStdString();
    fill_project_list();
  }
}

void LocalFilePage::new_project_edited(const QString& text) {
  new_project_button_->setText(text.size() <= 2 ? "📄" : "➕");
  // Deleting the last character locks the field, and the button's next press is then the unlocking
  // step again.
  if (text.isEmpty()) new_project_->setEnabled(false);
}

void LocalFilePage::select_xml_file(const QString& path) {
  // On Windows C:/data/a.xml becomes C:\data\a.xml; elsewhere the path stays as it is.
  const QString native = QDir::toNativeSeparators(path);
  xml_path_->setText(native);
  // setText() does not emit textEdited, so the handler that stores a typed path does not run and
  // the session has to be set here.
  session_.parser_state.file_full_path = native.toStdString();
}

// ---- the section list ------------------------------------------------------------------------

void LocalFilePage::show_sections(const Value& sections) {
  // Rebuilds the whole list from a templates value. While filling_ is set, checking a radio does
  // not reach section_chosen(); the choice is made once, at the end.
  filling_ = true;
  // buttons() returns a list of its own, so removing from the group during the loop is fine.
  // Deleting a radio also takes it out of the layout; the loop after this one drops what else is
  // left, except the last item, the stretch.
  for (QAbstractButton* b : radios_->buttons()) {
    radios_->removeButton(b);
    delete b;
  }
  while (section_rows_->count() > 1) delete section_rows_->takeAt(0);
  int row = 0;
  // Adds one row. With no subsection it is a section row; with one it is indented by 20 pixels
  // under its section.
  const auto add = [&](const QString& label, const Value& color, const Value& section,
                       const Value& subsection, bool best) {
    auto* radio = new QRadioButton(label);
    radio->setFixedHeight(25);
    radio->setStyleSheet(QString("QRadioButton { %1 %2 }")
                             .arg(subsection.is_none() ? "" : "margin-left: 20px;")
                             .arg(color_style(color)));
    // The names are kept as properties because the label is no reliable source for them: a
    // subsection's label may end in a count.
    radio->setProperty("section", QString::fromStdString(form(section)));
    // Whether this property exists is what tells the two kinds of row apart: section_chosen(),
    // submit_delete() and the filter all test it with isValid().
    if (!subsection.is_none())
      radio->setProperty("subsection", QString::fromStdString(form(subsection)));
    radios_->addButton(radio);
    section_rows_->insertWidget(row++, radio);
    // The group is exclusive, so if several subsections are marked best, the last one added stays
    // checked.
    if (best) radio->setChecked(true);
  };
  // Anything but a map, such as no templates at all, gives an empty list.
  if (sections.is_map()) {
    for (const Map::Entry& s : sections.as_map().entries()) {
      if (!s.value.is_map()) {
        // An entry without a map has no subsections to list. It still gets a section row, unless
        // it is the colour setting.
        if (!is_color_key(s.key)) add(QString::fromStdString(form(s.key)), {}, s.key, {}, false);
        continue;
      }
      add(QString::fromStdString(form(s.key)), s.value.as_map().get("color"), s.key, {}, false);
      for (const Map::Entry& sub : s.value.as_map().entries()) {
        // A section's colour is stored among its subsections; it was used for the section row
        // above and must not appear as a subsection.
        if (is_color_key(sub.key)) continue;
        SubsectionStatistics stats = subsection_statistics(sub.value);
        QString label = QString::fromStdString(form(sub.key));
        // A subsection named lines with a filled count of 7 is labelled "lines: 7".
        if (stats.has_count) label += ": " + QString::fromStdString(form(stats.filled_count));
        add(label, stats.color, s.key, sub.key, stats.is_best);
      }
    }
  }
  // Toggles are live again from here. The one made above was ignored, so section_chosen() is
  // called directly below.
  filling_ = false;
  // New radios start out visible, so a filter that is still in the field has to be applied to them
  // again.
  apply_section_filter();
  // The best subsection after a detection is selected, as if the user had chosen it.
  if (QAbstractButton* checked = radios_->checkedButton())
    section_chosen(static_cast<QRadioButton*>(checked));
}

void LocalFilePage::set_radios_enabled(bool on) {
  for (QAbstractButton* b : radios_->buttons()) b->setEnabled(on);
}

// Copies the chosen row into the parser state and sets the buttons to match. With a section alone,
// subsections can be added and there is no template to edit; with a subsection, its template is
// shown and can be edited.
void LocalFilePage::section_chosen(QRadioButton* radio) {
  const QString section = radio->property("section").toString();
  const QVariant subsection = radio->property("subsection");
  auto& state = session_.parser_state;
  state.section_name = Value::word(section.toStdString());
  button("Delete Selected")->setEnabled(true);
  button("Unselect All")->setEnabled(true);
  // A new choice cancels a deletion that was prepared but not submitted, so it cannot hit the row
  // chosen now.
  button("Submit Delete")->setEnabled(false);
  if (!subsection.isValid()) {
    set_template_text({});
    template_area_->setEnabled(false);
    // Clears what an earlier choice left; otherwise the new section would be paired with the old
    // subsection.
    state.sub_section_name = Value();
    session_.console.line("selected section:", section.toStdString());
    button("Add Subsection")->setEnabled(true);
    button("Add Section")->setEnabled(false);
    return;
  }
  state.sub_section_name = Value::word(subsection.toString().toStdString());
  template_area_->setEnabled(true);
  button("Parse")->setEnabled(true);
  button("Add Subsection")->setEnabled(false);
  session_.console.line("selected section: " + section.toStdString() +
                        " sub-section: " + subsection.toString().toStdString());
  // Has to follow both assignments above, because it looks the template up by the names in the
  // parser state.
  show_template_of_selection();
}

// display-selected-subsection-data: the detection copy while detection mode is on.
void LocalFilePage::show_template_of_selection() {
  const auto& state = session_.parser_state;
  const Value& templates = state.check_morphology_mode == true
                               ? session_.project_state.data_templates_morphology
                               : session_.project_state.data_templates;
  const Value subsection = lookup_path(templates, {state.section_name, state.sub_section_name});
  // A path that leads to no map shows as an empty area.
  set_template_text(subsection.is_map() ? QString::fromStdString(form(subsection)) : QString());
}

void LocalFilePage::set_template_text(const QString& text) {
  // setPlainText() emits its signals before it returns, so the flag covers them. It ends up false
  // whatever it was before: do not call this from inside another stretch that relies on filling_.
  filling_ = true;
  template_area_->setPlainText(text);
  filling_ = false;
}

void LocalFilePage::unselect_all() {
  session_.console.line("unselect-section-and-subsection");
  session_.parser_state.section_name = Value();
  session_.parser_state.sub_section_name = Value();
  filling_ = true;
  // An exclusive group does not let its checked button be unchecked, so the rule is lifted for the
  // loop and put back after it.
  radios_->setExclusive(false);
  for (QAbstractButton* b : radios_->buttons()) b->setChecked(false);
  radios_->setExclusive(true);
  filling_ = false;
  // add_section() works only while no section is selected, which is the state reached here.
  button("Add Section")->setEnabled(true);
  button("Add Subsection")->setEnabled(false);
  button("Submit Delete")->setEnabled(false);
  button("Delete Selected")->setEnabled(false);
}

void LocalFilePage::add_section() {
  const auto& state = session_.parser_state;
  const QString name = section_name_->text().trimmed();
  // With a section selected the same name field serves add_subsection(), so a new top-level
  // section needs an empty selection.
  if (!session_.project_state.project_name || !state.section_name.is_none() || name.isEmpty() ||
      session_.engine_run_active)
    return;
  if (!is_valid_name(name.toStdString())) {
    session_.console.line("[ERROR] Not a valid section name:", name.toStdString());
    return;
  }
  const Value section = Value::word(name.toStdString());
  Value& templates = session_.project_state.data_templates;
  // A name that already exists writes nothing; the field is still cleared and the list redrawn.
  if (!templates.as_map().contains(section)) {
    templates.as_map().put(section, Value::empty_map());
    // Both results are stored before they are combined. Calling the two functions inside the ||
    // would skip the second write whenever the first one succeeded.
    const bool rules_written = add_section_to_all_rules(session_, section);
    const bool templates_written = save_new_sections_struct_and_content(session_, "");
    after_templates_saved(session_, rules_written || templates_written);
  }
  section_name_->clear();
  show_sections(session_.project_state.data_templates);
  emit rules_changed();
}

void LocalFilePage::add_subsection() {
  const auto& state = session_.parser_state;
  const QString name = section_name_->text().trimmed();
  if (!session_.project_state.project_name || state.section_name.is_none() ||
      session_.engine_run_active)
    return;
  session_.console.line("add-new-sub-section-to-data-templates");
  if (name.isEmpty() || !is_valid_name(name.toStdString())) return;
  Value section = session_.project_state.data_templates.as_map().get(state.section_name);
  // The selected section may have no map, for example an entry that show_sections() listed as a
  // bare row. There is nothing to add to then.
  if (!section.is_map()) return;
  const Value subsection = Value::word(name.toStdString());
  // A duplicate leaves the existing subsection alone, and the name stays in the field so it can be
  // changed.
  if (section.as_map().contains(subsection)) return;
  section.as_map().put(subsection, Value::empty_map());
  button("Save")->setEnabled(true);
  button("Delete Selected")->setEnabled(false);
  // This also clears the section selection, so state.section_name must be read before this point.
  after_templates_saved(session_, save_new_sections_struct_and_content(session_, ""));
  section_name_->clear();
  show_sections(session_.project_state.data_templates);
  emit rules_changed();
}

// Deletes nothing yet. It only arms "Submit Delete"; choosing another row or "Unselect All"
// disarms it.
void LocalFilePage::delete_selected() {
  button("Submit Delete")->setEnabled(true);
  button("Delete Selected")->setEnabled(false);
}

void LocalFilePage::submit_delete() {
  button("Submit Delete")->setEnabled(false);
  button("Delete Selected")->setEnabled(true);
  if (session_.engine_run_active) return;
  // The target is the checked row, not the selection in the parser state, so without a checked row
  // nothing is deleted.
  QAbstractButton* checked = radios_->checkedButton();
  if (!checked) return;
  const Value section = Value::word(checked->property("section").toString().toStdString());
  const QVariant subsection = checked->property("subsection");
  const bool written =
      subsection.isValid()
          ? delete_subsection(session_, section, Value::word(subsection.toString().toStdString()))
          : delete_section(session_, section);
  after_templates_saved(session_, written);
  set_template_text({});
  show_sections(session_.project_state.data_templates);
  // Runs after show_sections(), which may have chosen a best subsection. The page is left with no
  // selection and "Add Section" ready.
  unselect_all();
  emit rules_changed();
}

void LocalFilePage::save_templates() {
  if (session_.engine_run_active || !session_.project_state.project_name) return;
  // The save is an argument and so runs first, while the parser state still holds the selection.
  // after_templates_saved() clears that selection afterwards.
  after_templates_saved(session_, save_new_sections_struct_and_content(
                                      session_, template_area_->toPlainText().toStdString()));
  save_status_->clear();
  button("Save")->setEnabled(false);
  set_template_text({});
  show_sections(session_.project_state.data_templates);
  set_radios_enabled(true);
  button("Add Section")->setEnabled(true);
  button("Add Subsection")->setEnabled(true);
  button("Delete Selected")->setEnabled(true);
  button("Unselect All")->setEnabled(true);
  emit rules_changed();
}

// ---- the template area -----------------------------------------------------------------------

void LocalFilePage::template_edited() {
  const std::string text = template_area_->toPlainText().toStdString();
  // Stays none for an empty area, which is compared as an empty map further down and is not a
  // format error.
  Value map;
  if (!text.empty()) {
    // The text passes two tests: it must read as a block, and its values must form pairs.
    // map_from_pairs() throws when they do not, and both failures end in the same message.
    ReadResult read = read_as_block(text);
    bool ok = read.ok();
    if (ok) {
      try {
        map = map_from_pairs(read.value);
      } catch (const Error&) {
        ok = false;
      }
    }
    if (!ok) {
      session_.console.line("Can't convert data-area to map! It have wrong format");
      save_status_->setText("Wrong data Format!");
      // Text that does not parse cannot be saved. The session keeps the last stored template
      // meanwhile.
      button("Save")->setEnabled(false);
      return;
    }
  }
  save_status_->clear();
  const auto& state = session_.parser_state;
  // Without a subsection there is no stored template to compare with.
  if (state.sub_section_name.is_none()) return;
  const Value stored = lookup_path(session_.project_state.data_templates,
                                   {state.section_name, state.sub_section_name});
  // Values are compared, not text, so typing the old content back counts as unchanged and releases
  // the list.
  if (!equal(map.is_none() ? Value::empty_map() : map, stored)) {
    session_.console.line("disable-all-buttons-becase-data-was-changed");
    // Choosing another row would replace the text in the area. Locking the list keeps an unsaved
    // edit from being lost that way.
    set_radios_enabled(false);
    for (const char* b : {"Add Section", "Add Subsection", "Delete Selected", "Unselect All"})
      button(b)->setEnabled(false);
    button("Save")->setEnabled(true);
  } else {
    set_radios_enabled(true);
    button("Add Section")->setEnabled(true);
    button("Add Subsection")->setEnabled(true);
    button("Save")->setEnabled(false);
  }
}

void LocalFilePage::template_selection_changed() {
  const QTextCursor cursor = template_area_->textCursor();
  // The signal also comes when a selection is dropped; the key field then keeps its text.
  if (!cursor.hasSelection()) return;
  session_.console.line("tag-name-from-selected");
  const QString text = template_area_->toPlainText();
  // Cursor positions count UTF-16 units, while the lookup is given whole characters. For a text
  // that starts with an emoji and one letter, position 3 becomes 2, since the emoji takes two
  // units.
  const auto characters = [&](int utf16) {
    return static_cast<std::size_t>(text.left(utf16).toUcs4().size());
  };
  const auto key = key_name_from_selection(text.toStdString(), characters(cursor.selectionStart()),
                                           characters(cursor.selectionEnd()));
  if (key) key_field_->setText(QString::fromStdString(*key));
}

// ---- runs ------------------------------------------------------------------------------------

template <typename Work>
bool LocalFilePage::guarded(Work&& work) {
  // The run is held until reset(). When another one is active nothing is started, no signal is
  // sent and the result is false.
  auto run = EngineRun::try_start(session_);
  if (!run) return false;
  emit busy_changed(true);
  // Both handlers print and go on, so after such a failure the run is still released and
  // busy_changed(false) still sent. Without them the page would stay disabled.
  try {
    work();
  } catch (const Error& e) {
    session_.console.error(e.value().message());
  } catch (const std::exception& e) {
    session_.console.error(e.what());
  }
  // Released before the signal, so whoever reacts to busy_changed(false) finds the engine free.
  run.reset();
  emit busy_changed(false);
  // True says that the work was started, not that it succeeded; its errors go to the console.
  return true;
}

void LocalFilePage::run_detection() {
  guarded([this] {
    if (auto error = morphology_analize(session_)) session_.console.error(error->message());
  });
}

void LocalFilePage::run_parse() {
  guarded([this] { discard(parse_file(session_, true)); });  // it prints its failure
}

void LocalFilePage::run_to_sql() {
  guarded([this] {
    discard(parse_file(session_, true));  // it prints its failure; the SQL shows what is left
    if (auto error = data_to_sql(session_, SqlMode::PlainText)) {
      session_.console.error(error->message());
    }
    // Filled even after an error, so the area always shows what the session holds now and not the
    // text of an earlier run.
    sql_area_->setPlainText(QString::fromStdString(session_.full_plain_text_sql));
    areas_->setCurrentWidget(sql_area_);
  });
}

void LocalFilePage::run_send_sql() {
  guarded([this] {
    // Unlike run_to_sql() this neither parses first nor switches to the SQL tab.
    if (auto error = data_to_sql(session_, SqlMode::Database))
      session_.console.error(error->message());
  });
}

void LocalFilePage::run_to_json() {
  guarded([this] {
    session_.console.line("display-json");
    discard(parse_file(session_, true));  // it prints its failure; the JSON shows what is left
    if (auto error = convert_data_to_json(session_)) session_.console.error(error->message());
    // As with the SQL, the area is set after a failed conversion too.
    json_area_->setPlainText(QString::fromStdString(session_.json_data));
    areas_->setCurrentWidget(json_area_);
  });
}

void LocalFilePage::run_send_json() {
  guarded([this] {
    // No parse and no conversion come before the sending here; run_to_json() is the step that does
    // those.
    if (auto error = send_json_to_nosql(session_)) session_.console.error(error->message());
  });
}

// ---- what a parse shows ----------------------------------------------------------------------

void LocalFilePage::show_activity(Activity activity) {
  activity_state_ = activity;
  const char* color = activity == Activity::Placing  ? "rgb(60, 110, 230)"
                      : activity == Activity::Placed ? "rgb(40, 170, 70)"
                                                     : "transparent";
  // A new sheet replaces the old one entirely, so the border and the radius are repeated along
  // with the colour. Any state but Placing and Placed is drawn transparent.
  activity_->setStyleSheet(
      QString("border: 1px solid gray; border-radius: 7px; background: %1;").arg(color));
  activity_->setToolTip(activity == Activity::Placing  ? "placing a value"
                        : activity == Activity::Placed ? "value placed"
                                                       : "idle");
}

void LocalFilePage::clear_parse_views() {
  set_template_text({});
  json_area_->clear();
  sql_area_->clear();
  unknown_->clear();
  // Emptied together with the list: entry i of chain_counts_ belongs to row i.
  chain_counts_.clear();
  // A queued show_chain_counts() may still be on its way. It finds the flag down and returns
  // without touching the new list.
  counts_pending_ = false;
  apply_chain_filter();
  show_activity(Activity::Cleared);
}

namespace {

// Holds the count that is drawn at the moment. It must stay different from kChainLineRole, which
// holds the line without its count.
constexpr int kShownCountRole = Qt::UserRole + 1;

void show_count(QListWidgetItem* item, std::size_t count) {
  // Built from the stored line each time and not from the shown text, so the counts do not pile
  // up: the line a/b seen three times reads "a/b  ×3".
  item->setText(item->data(LocalFilePage::kChainLineRole).toString() +
                QString("  \u00d7%1").arg(count));
  item->setData(kShownCountRole, QVariant::fromValue<qulonglong>(count));
}

}  // namespace

void LocalFilePage::add_unknown_chain_line(const QString& line) {
  auto* item = new QListWidgetItem;
  item->setData(kChainLineRole, line);
  show_count(item, 1);
  unknown_->addItem(item);
  // A new line starts at 1, matching the count just drawn, and takes the same position as its row.
  chain_counts_.push_back(1);
  apply_chain_filter();
}

void LocalFilePage::count_unknown_chain_again(std::size_t index) {
  // index is the chain's number, starting at 1. Zero and numbers past the end are ignored.
  if (index == 0 || index > chain_counts_.size()) return;
  ++chain_counts_[index - 1];
  // Repeats only raise the number until the waiting redraw has run: a chain met 1000 times before
  // the event loop turns costs one redraw, not 1000.
  if (counts_pending_) return;
  counts_pending_ = true;
  // Queued, so it runs once control is back in the event loop; with this as the context it is
  // dropped if the page is destroyed first.
  QMetaObject::invokeMethod(
      this, [this] { show_chain_counts(); }, Qt::QueuedConnection);
}

void LocalFilePage::show_chain_counts() {
  // Reached from the queued call and from set_busy(false). Whichever comes first does the work,
  // and the other finds the flag down.
  if (!counts_pending_) return;
  counts_pending_ = false;
  const int rows = std::min(unknown_->count(), static_cast<int>(chain_counts_.size()));
  for (int i = 0; i < rows; ++i) {
    QListWidgetItem* item = unknown_->item(i);
    const std::size_t count = chain_counts_[static_cast<std::size_t>(i)];
    // Rows whose drawn count is still right are skipped, which saves setting their text and
    // repainting them.
    if (item->data(kShownCountRole).toULongLong() != count) show_count(item, count);
  }
}

void LocalFilePage::apply_chain_filter() {
  const QString filter = chain_filter_->text().trimmed();
  int shown = 0;
  for (int i = 0; i < unknown_->count(); ++i) {
    QListWidgetItem* item = unknown_->item(i);
    // Matches the stored line, so typing 3 does not find a chain just because it was counted three
    // times. Hidden rows stay in the list and keep their numbers.
    const bool show = filter.isEmpty() ||
                      item->data(kChainLineRole).toString().contains(filter, Qt::CaseInsensitive);
    item->setHidden(!show);
    shown += show ? 1 : 0;
  }
  chain_count_->setText(QString("%1/%2").arg(shown).arg(unknown_->count()));
}

void LocalFilePage::apply_section_filter() {
  const QString filter = section_filter_->text().trimmed();
  const auto matches = [&](const QString& text) {
    return filter.isEmpty() || text.contains(filter, Qt::CaseInsensitive);
  };
  int shown = 0;
  int all = 0;
  for (QRadioButton* r : section_radios()) {
    ++all;
    // A section shows with its subsections; a subsection shows when it or its section matches.
    bool show = matches(r->text()) || matches(r->property("section").toString());
    // With the filter "vat", a section orders that holds vat-lines fails on its own name but stays
    // visible because of that subsection. Its other subsections are hidden unless they match too.
    if (!r->property("subsection").isValid() && !show) {
      for (QRadioButton* sub : section_radios())
        if (sub->property("subsection").isValid() &&
            sub->property("section") == r->property("section") && matches(sub->text()))
          show = true;
    }
    r->setVisible(show);
    shown += show ? 1 : 0;
  }
  section_count_->setText(QString("%1/%2").arg(shown).arg(all));
}

void LocalFilePage::remove_unknown_chain_line(std::size_t index) {
  if (index == 0 || index > static_cast<std::size_t>(unknown_->count())) return;
  // takeItem() gives up ownership, so the item has to be deleted here. Number 1 is row 0.
  delete unknown_->takeItem(static_cast<int>(index - 1));
  // The same position leaves the counts, or every later row would show its neighbour's number.
  if (index <= chain_counts_.size())
    chain_counts_.erase(chain_counts_.begin() + static_cast<std::ptrdiff_t>(index - 1));
  // Selects the row that moved up into the gap, or the last one: after removing number 5 of 5, the
  // smaller of 4 and 3 makes row 3 current. Repeated presses can so work through the list.
  if (unknown_->count() > 0)
    unknown_->setCurrentRow(std::min(static_cast<int>(index - 1), unknown_->count() - 1));
  apply_chain_filter();
}

void LocalFilePage::show_data(const Value& record) {
  // The record belongs to the caller, and mark_keys() changes the blocks it visits, so the line
  // breaks go into a copy.
  Value shown = deep_copy(record);
  mark_keys(shown);
  Value map;
  try {
    map = map_from_pairs(shown);
  } catch (const Error&) {
    // A record that does not form pairs is still shown, in its plain block form.
    map = shown;
  }
  set_template_text(QString::fromStdString(form(map)));
  areas_->setCurrentWidget(template_area_);
}

void LocalFilePage::set_busy(bool busy) {
  // While a run holds the engine only the activity shows; nothing here may start another run
  // or change the project under it.
  setEnabled(!busy);
  // Brings the counts up to date as soon as the run ends, without waiting for the queued redraw.
  if (!busy) show_chain_counts();
}

// ---- unknown chains --------------------------------------------------------------------------

std::optional<std::size_t> LocalFilePage::selected_chain() const {
  const int row = unknown_->currentRow();
  // A row can stay current after it has been deselected, so the selection is checked as well.
  if (row < 0 || !unknown_->currentItem() || !unknown_->currentItem()->isSelected())
    return std::nullopt;
  // Rows count from 0, chain numbers from 1.
  return static_cast<std::size_t>(row) + 1;
}

void LocalFilePage::add_to_rules() {
  if (session_.engine_run_active) return;
  // Only a success clears the key; after a refusal it stays in the field to be corrected.
  if (add_tag_chain_to_rules(session_, key_field_->text().toStdString(), selected_chain())) {
    // The rules changed: the next parse of the same file runs again.
    session_.parser_state.file_checksum.reset();
    key_field_->clear();
    emit rules_changed();
  }
}

// Runs from the bottom up: with rows 2 and 5 selected the result is 5, 2, so taking out chain 5
// does not shift chain 2. Rows hidden by the filter are left out even if they are still selected,
// since the user cannot see them.
std::vector<std::size_t> LocalFilePage::selected_chains() const {
  std::vector<std::size_t> rows;
  for (int i = unknown_->count() - 1; i >= 0; --i)
    if (unknown_->item(i)->isSelected() && !unknown_->item(i)->isHidden())
      rows.push_back(static_cast<std::size_t>(i) + 1);
  return rows;
}

void LocalFilePage::add_to_ignore() {
  if (session_.engine_run_active) return;
  // The append creates a missing ignore file, so it must know the section and find the project:
  // never a "none" file, never a project folder made again after it was deleted.
  if (session_.project_state.project_name) {
    const auto folder = session_.folders.projects_folder() / *session_.project_state.project_name;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
      session_.console.line("[ERROR] project folder do not exists:", native_path(folder));
      return;
    }
    if (!session_.parser_state.section_name.has_symbol()) {
      session_.console.line(
          "[ERROR] No section selected: the chain was not added to an ignore file");
      return;
    }
  }
  // Several selected chains go at once, the highest first so the others keep their numbers.
  const std::vector<std::size_t> rows = selected_chains();
  // With nothing selected the call is still made once, without a number, and the case is left to
  // add_chain_to_ignore().
  if (rows.empty()) add_chain_to_ignore(session_, std::nullopt);
  for (std::size_t index : rows) add_chain_to_ignore(session_, index);
  session_.parser_state.file_checksum.reset();
  emit rules_changed();
}

void LocalFilePage::copy_tags_chain() {
  // When there is no text to copy, the clipboard keeps its content.
  if (const auto text = copy_ignore_chain_as_string(session_, selected_chain()))
    QGuiApplication::clipboard()->setText(QString::fromStdString(*text));
}

}  // namespace lorvane
