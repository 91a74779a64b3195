// Where a conversion writes: the one-shot conversion and the folder conversion's collision check
// both take the output file from conversion_output_path.
#include "app/single_file_conversion.h"

#include <gtest/gtest.h>

#include "app/open_project.h"
#include "detect/detection.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

TEST(ConversionOutputPath, BaseNameInTheOutputFolderOrBesideTheInput) {
  CapturedConsole out;
  Session session{out.console};
  session.folders.app_data_folder = "/data";
  const struct {
    const char* input;
    std::optional<std::string> folder;
    OutputFormat format;
    const char* output;
  } cases[] = {
      {"/in/a.xml", std::nullopt, OutputFormat::Json, "/in/a.json"},
      {"/in/a.XML.bak", std::nullopt, OutputFormat::Sql, "/in/a.sql"},
      {"/in/a.xml", "/out", OutputFormat::Sql, "/out/a.sql"},
      {"/in/a.xml", "/out/", OutputFormat::Json, "/out/a.json"},
      {"/in/a.xml", "out", OutputFormat::Json, "/data/out/a.json"},  // inside the data folder
      {"in/a.xml", std::nullopt, OutputFormat::Json, "/data/in/a.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto parts = split_input_file(c.input);
    ASSERT_TRUE(parts);
    EXPECT_EQ(conversion_output_path(session, *parts, c.folder, c.format).string(), c.output);
  }
}

// A document let go once its SQL text is written is not taken for the parsed file later: the
// same session converting the same file again reads it anew and writes the same text.
TEST(SingleFileConversion, TheSameFileConvertedAgainInOneSessionGivesTheSameText) {
  namespace fs = std::filesystem;
  testing::TempDir home;
  const fs::path project = home.path() / "Lorvane" / "projects" / "demo";
  testing::write_text(project / "config.txt", "");
  testing::write_text(project / "job.txt", "job-number: 1 where-condition: [[]]\n");
  testing::write_text(project / "templates" / "data-templates.lvb",
                      "orders: #(\n    order: [id: none tag: \"order\"]\n)\n");
  testing::write_text(project / "rules" / "tags-matching-rules.lvb",
                      "orders: #(\n    id: [\"order id\"]\n)\n");
  for (const char* rules : {"tags-casting-rules.lvb", "complex-extract-rules.lvb",
                            "db-constraints-rules.lvb", "grow-rules.lvb", "injection-rules.lvb"})
    testing::write_text(project / "rules" / rules, "");
  fs::create_directories(project / "ignores");
  testing::write_text(home / "order.xml", "<order><id>7</id></order>\n");

  CapturedConsole out;
  Session session{out.console};
  session.folders.app_data_folder = home.path() / "Lorvane";
  session.folders.log_folder = home.path() / "Lorvane" / "logs";
  install_template_detection(session);
  session.args = {"-noui", "-file=" + (home / "order.xml").string(), "-format=sql",
                  "-outfolder=" + home.path().string()};
  ASSERT_EQ(open_project(session, "demo"), OpenStatus::Done) << out.text();
  const std::string first = testing::read_text(home / "order.sql");
  EXPECT_NE(first.find("INSERT INTO"), std::string::npos) << first;

  fs::remove(home / "order.sql");
  ConversionRequest again;
  again.input_file = (home / "order.xml").string();
  again.output_folder = home.path().string();
  again.format = "sql";
  // The first conversion left its rows to the process's end; the next one starts afresh.
  ASSERT_TRUE(convert_single_file(session, again, /*process_ends_after=*/true)) << out.text();
  EXPECT_EQ(testing::read_text(home / "order.sql"), first);
}

}  // namespace
}  // namespace lorvane
