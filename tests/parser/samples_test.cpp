// The bundled demo project and its sample XML: every sample parses with no unknown chain and
// fills the template the way the demo's rules intend.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/console.h"
#include "core/session.h"
#include "parser/parse_file.h"
#include "store/notation.h"
#include "support/temp_dir.h"

namespace lorvane::testing {
namespace {

// LORVANE_SOURCE_DIR has to come from the build as a string literal; the test does not compile
// without it.
const std::filesystem::path kSamples = std::filesystem::path(LORVANE_SOURCE_DIR) / "samples";

// A read that fails is recorded with EXPECT, since ASSERT cannot be used in a function that
// returns a value; the test then goes on with whatever map comes of it.
Value read_map(const std::filesystem::path& file) {
  const ReadResult r = read_file(file);
  EXPECT_TRUE(r.ok()) << file;
  return map_from_pairs(r.value);
}

// The project is copied once, but each sample gets a new Session with its rules read again, so
// nothing one parse leaves behind can help or spoil the next.
TEST(SamplesTest, EverySampleParsesWithoutUnknownChains) {
  TempDir home;
  const auto project = home.path() / "projects" / "demo";
  std::filesystem::create_directories(project);
  std::filesystem::create_directories(home.path() / "logs");
  std::filesystem::copy(kSamples / "demo", project, std::filesystem::copy_options::recursive);
  int parsed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kSamples / "xml")) {
    CapturedConsole out;
    Session s(out.console);
    s.folders.app_data_folder = home.path();
    s.folders.log_folder = home.path() / "logs";
    auto& ps = s.project_state;
    ps.project_name = "demo";
    ps.data_templates = read_map(project / "templates" / "data-templates.lvb");
    ps.tags_matching_rules = read_map(project / "rules" / "tags-matching-rules.lvb");
    ps.grow_rules = read_map(project / "rules" / "grow-rules.lvb");
    ps.tag_casting_rules = read_map(project / "rules" / "tags-casting-rules.lvb");
    ps.complex_extract_rules = read_map(project / "rules" / "complex-extract-rules.lvb");
    ps.injection_rules = read_map(project / "rules" / "injection-rules.lvb");
    ps.db_constraints_rules = read_map(project / "rules" / "db-constraints-rules.lvb");
    s.config.ignore_tag_attributes = false;
    // parse_file takes nothing but the session, so section, subsection and file path must be set
    // before the call.
    s.parser_state.section_name = Value::word("notice");
    s.parser_state.sub_section_name = Value::word("tender");
    s.parser_state.file_full_path = entry.path().string();
    EXPECT_FALSE(parse_file(s)) << entry.path();
    // The message is evaluated only when the check fails, and the list then has an entry, so
    // front() is never called on an empty list.
    EXPECT_TRUE(s.parser_state.unknown_tag_list.empty())
        << entry.path() << ": " << s.parser_state.unknown_tag_list.front();
    const Value& data = s.data;
    EXPECT_TRUE(lookup(data, "year").is_integer()) << write(data);
    // Ten characters fit a date with a four-digit year, such as 17-05-2024; only the length is
    // checked.
    EXPECT_EQ(form(lookup(data, "publish_date")).size(), 10u);
    // Lots and items sit in wrapper nodes named after their tables.
    const Value lot = lookup(lookup(data, "lots"), "lot");
    // ASSERT ends the test here, because the lookups below need a block to search.
    ASSERT_TRUE(lot.is_block()) << write(data);
    EXPECT_TRUE(lookup(lot, "lot_number").is_integer()) << write(lot);
    const Value item = lookup(lookup(lot, "items"), "item");
    ASSERT_TRUE(item.is_block()) << write(lot);
    EXPECT_TRUE(lookup(item, "is_drug").is_logic()) << write(item);
    EXPECT_EQ(form(lookup(item, "item_number")), "1");
    EXPECT_EQ(form(lookup(item, "number")), form(lookup(data, "number")));
    ++parsed;
  }
  // An empty sample folder would run no check at all and pass, hence the lower bound.
  EXPECT_GE(parsed, 2);
}

}  // namespace
}  // namespace lorvane::testing
