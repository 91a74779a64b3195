#include "detect/detection_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "detect/detproj_fixture.h"
#include "detect/morphology_analize.h"
#include "parser/file_reset.h"
#include "store/notation.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

const fs::path& kFixtures = testing::kDetectFixtures;

// Detection over the fixture project "detproj" with the project files kept between documents.
struct KeptFiles : ::testing::Test {
  testing::TempDir home;
  CapturedConsole out;
  Session session{out.console};
  DetectionFiles files;
  fs::path project;

  void SetUp() override {
    project = testing::lay_out_detproj(session, home.path());
    session.config.use_same_morphology_for_same_file_name_pattern = false;
    session.config.use_same_morphology_for_all_files_in_folder = false;
  }

  // With `held`, the file's text is held as for a conversion, so the parse follows detection
  // and its second pass does not run.
  std::string selected_for(const std::string& xml_name, DetectionFiles* with = nullptr,
                           bool held = false) {
    const fs::path file = home.path() / "in" / xml_name;
    fs::create_directories(file.parent_path());
    fs::copy_file(kFixtures / "xml" / xml_name, file, fs::copy_options::overwrite_existing);
    session.parser_state.file_full_path = file.string();
    std::optional<FileContentHold> hold;
    if (held) hold.emplace(session, file.string());
    EXPECT_FALSE(morphology_analize(session, with ? with : &files).has_value());
    return session.parser_state.section_name.spelling() + "/" +
           session.parser_state.sub_section_name.spelling();
  }
  fs::path matching_rules() const { return project / "rules" / "tags-matching-rules.lvb"; }
  // Rewrites a file with a later modification time, as an editor saving it would.
  void rewrite(const fs::path& file, const std::string& text) {
    const auto before = fs::last_write_time(file);
    testing::write_text(file, text);
    fs::last_write_time(file, before + std::chrono::seconds(1));
  }
  int filled(const std::string& section, const std::string& sub) const {
    return lookup_path(session.parser_state.morphology_statistics,
                       {Value::word(section), Value::word(sub), Value::word("filled-count")})
        .as_integer();
  }
};

TEST_F(KeptFiles, EveryDocumentGetsAFreshDetectionCopyAndTheSameMaps) {
  EXPECT_EQ(selected_for("order_1.xml"), "orders/order_v2");
  const Map* rules = &session.project_state.tags_matching_rules.as_map();
  const Map* casting = &session.project_state.tag_casting_rules.as_map();
  const Map* templates = &session.project_state.data_templates.as_map();

  // Without a fresh copy the order's four slots would still count for the invoice.
  EXPECT_EQ(selected_for("invoice_1.xml"), "invoices/invoice_ext");
  EXPECT_EQ(filled("orders", "order_v2"), 0);
  EXPECT_EQ(filled("invoices", "invoice_ext"), 3);
  // Unchanged files were not read again.
  EXPECT_EQ(&session.project_state.tags_matching_rules.as_map(), rules);
  EXPECT_EQ(&session.project_state.tag_casting_rules.as_map(), casting);
  EXPECT_EQ(&session.project_state.data_templates.as_map(), templates);
  EXPECT_EQ(selected_for("order_1.xml"), "orders/order_v2");
  EXPECT_EQ(filled("orders", "order_v2"), 4);
}

// With one subsection and no window no pass fills the copy: the next document takes it as it
// is, until an edit of the templates brings a new one.
TEST_F(KeptFiles, AnUnfilledCopyServesTheNextDocument) {
  const fs::path templates = project / "templates" / "data-templates.lvb";
  rewrite(templates, "orders: #(\n    only_note: #(\n        note: none\n    )\n)\n");
  EXPECT_EQ(selected_for("order_1.xml"), "orders/only_note");
  const Map* copy = &session.project_state.data_templates_morphology.as_map();
  EXPECT_EQ(selected_for("invoice_1.xml"), "orders/only_note");
  EXPECT_EQ(&session.project_state.data_templates_morphology.as_map(), copy);
  EXPECT_EQ(filled("orders", "only_note"), 0);

  rewrite(templates, "orders: #(\n    only_total: #(\n        total: none\n    )\n)\n");
  EXPECT_EQ(selected_for("order_1.xml"), "orders/only_total");
  EXPECT_NE(&session.project_state.data_templates_morphology.as_map(), copy);
}

// The same when a parse follows and only the first pass fills the copy.
TEST_F(KeptFiles, TheFirstPassAloneAlsoGetsAFreshCopy) {
  EXPECT_EQ(selected_for("order_1.xml", nullptr, true), "orders/order_v2");
  EXPECT_EQ(selected_for("invoice_1.xml", nullptr, true), "invoices/invoice_ext");
  EXPECT_EQ(filled("orders", "order_v2"), 0);
  EXPECT_EQ(filled("invoices", "invoice_ext"), 3);
}

TEST_F(KeptFiles, AnEditedFileOrAReplacedMapIsReadAgain) {
  EXPECT_EQ(selected_for("order_1.xml"), "orders/order_v2");
  // The order's chains now belong to the invoices: the edit changes the choice.
  rewrite(matching_rules(),
          "orders: #(\n    note: [\"order note\"]\n)\ninvoices: #(\n"
          "    invoice_no: [\"order number\"]\n    amount: [\"order total\"]\n"
          "    payer: [\"order customer\"]\n)\n");
  EXPECT_EQ(selected_for("order_1.xml"), "invoices/invoice_ext");

  // A map something else loaded in between is not taken for the kept one.
  fs::copy_file(kFixtures / "project" / "rules" / "tags-matching-rules.lvb", matching_rules(),
                fs::copy_options::overwrite_existing);
  const auto stamp = fs::last_write_time(matching_rules());
  session.project_state.tags_matching_rules = Value::empty_map();
  EXPECT_EQ(selected_for("order_1.xml"), "orders/order_v2");
  EXPECT_EQ(fs::last_write_time(matching_rules()), stamp);

  const fs::path templates = project / "templates" / "data-templates.lvb";
  rewrite(templates, "orders: #(\n    only_note: #(\n        note: none\n    )\n)\n");
  EXPECT_EQ(selected_for("order_1.xml"), "orders/only_note");
}

// Kept for a run, the files read at the first document decide every later one: an edit waits
// for the next run, while a map something else replaced is still not taken for the kept one.
TEST_F(KeptFiles, KeptForTheRunAnEditWaitsForTheNextRun) {
  DetectionFiles run{true};
  EXPECT_EQ(selected_for("order_1.xml", &run), "orders/order_v2");
  const Map* rules = &session.project_state.tags_matching_rules.as_map();
  rewrite(matching_rules(),
          "orders: #(\n    note: [\"order note\"]\n)\ninvoices: #(\n"
          "    invoice_no: [\"order number\"]\n    amount: [\"order total\"]\n"
          "    payer: [\"order customer\"]\n)\n");
  rewrite(project / "templates" / "data-templates.lvb",
          "orders: #(\n    only_note: #(\n        note: none\n    )\n)\n");
  EXPECT_EQ(selected_for("order_1.xml", &run), "orders/order_v2");
  EXPECT_EQ(&session.project_state.tags_matching_rules.as_map(), rules);
  EXPECT_EQ(selected_for("invoice_1.xml", &run), "invoices/invoice_ext");

  session.project_state.tags_matching_rules = Value::empty_map();
  EXPECT_EQ(selected_for("order_1.xml", &run), "invoices/invoice_ext");
}

TEST_F(KeptFiles, ABrokenFileIsReportedOnceUntilItChanges) {
  EXPECT_EQ(selected_for("order_1.xml"), "orders/order_v2");
  rewrite(matching_rules(), "orders: #(\n");
  const auto reports = [&] {
    std::size_t n = 0;
    for (std::size_t at = out.text().find("tags-matching-rules.lvb"); at != std::string::npos;
         at = out.text().find("tags-matching-rules.lvb", at + 1))
      ++n;
    return n;
  };
  selected_for("order_1.xml");
  EXPECT_EQ(reports(), 1U);
  selected_for("order_1.xml");
  EXPECT_EQ(reports(), 1U);
  rewrite(matching_rules(), "orders: #(\n  x: [\n");
  selected_for("order_1.xml");
  EXPECT_EQ(reports(), 2U);
  // Mended, the file is read and kept again.
  rewrite(matching_rules(),
          testing::read_text(kFixtures / "project" / "rules" / "tags-matching-rules.lvb"));
  EXPECT_EQ(selected_for("order_1.xml"), "orders/order_v2");
  EXPECT_EQ(reports(), 2U);
}

}  // namespace
}  // namespace lorvane
