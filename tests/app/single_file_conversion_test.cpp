// Where a conversion writes: the one-shot conversion and the folder conversion's collision check
// both take the output file from conversion_output_path.
#include "app/single_file_conversion.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace lorvane
