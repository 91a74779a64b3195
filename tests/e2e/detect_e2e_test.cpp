// The one-shot conversion with template detection: the program must try the document against
// every section and subsection, take the best-filled subsection and name its table in the SQL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "support/temp_dir.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(LORVANE_SOURCE_DIR) / "tests" / "fixtures" / "detect";
const fs::path kProgram = fs::path(LORVANE_BINARY_DIR) / "lorvane";

struct DetectCase {
  std::string xml;         // fixture file in xml/
  std::string best;        // the subsection whose table the SQL must fill
  std::string not_chosen;  // a worse-filled subsection of the same section
  friend void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.xml; }
};

class DetectionConversion : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectionConversion, PicksTheBestFilledSubsection) {
  const DetectCase& c = GetParam();
  testing::TempDir home;
  const fs::path project = home.path() / "Lorvane" / "projects" / "detproj";
  fs::create_directories(project.parent_path());
  fs::copy(kFixtures / "project", project, fs::copy_options::recursive);
  const fs::path in = home.path() / "in";
  const fs::path out = home.path() / "out";
  fs::create_directories(in);
  fs::create_directories(out);
  fs::copy_file(kFixtures / "xml" / c.xml, in / c.xml);

  const fs::path log = home.path() / "stdout.txt";
  const std::string command =
      "cd '" + home.path().string() + "' && HOME='" + home.path().string() + "' '" +
      kProgram.string() + "' -proj=detproj -noui -file=" + (in / c.xml).string() +
      " -outfolder=" + out.string() + " -format=sql > '" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string console = testing::read_text(log);
  ASSERT_EQ(status, 0) << console;

  EXPECT_NE(console.find("Morphology analysis..."), std::string::npos) << console;
  EXPECT_NE(console.find("Selected sub-section: " + c.best + "\n"), std::string::npos) << console;

  const fs::path sql_file = out / (fs::path(c.xml).stem().string() + ".sql");
  ASSERT_TRUE(fs::exists(sql_file)) << console;
  const std::string sql = testing::read_text(sql_file);
  EXPECT_NE(sql.find("INSERT INTO " + c.best + " "), std::string::npos) << sql;
  EXPECT_EQ(sql.find("INSERT INTO " + c.not_chosen + " "), std::string::npos) << sql;
}

INSTANTIATE_TEST_SUITE_P(Documents, DetectionConversion,
                         ::testing::Values(DetectCase{"order_1.xml", "order_v2", "order_v1"},
                                           DetectCase{"invoice_1.xml", "invoice_ext", "invoice"}));

}  // namespace
}  // namespace lorvane
