// Which files a folder conversion takes, in which order, and where their outputs go.
#include "app/folder_conversion.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

struct Listing : ::testing::Test {
  testing::TempDir dir;
  Listing() {
    write_text(dir / "b.xml", "<b/>");
    write_text(dir / "A.XML", "<a/>");
    write_text(dir / "notes.txt", "text");
    write_text(dir / "archive.xml.gz", "zip");
    fs::create_directories(dir / "folder.xml");  // a folder, not a file
    write_text(dir / "sub" / "c.Xml", "<c/>");
  }
  static std::vector<std::string> names(const std::vector<FolderInput>& inputs,
                                        const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& i : inputs) out.push_back(i.file.lexically_relative(root).string());
    return out;
  }
};

TEST_F(Listing, TakesXmlFilesInAnyCaseSortedAndSubfoldersOnlyWhenAsked) {
  auto flat = list_folder_inputs(dir.path(), false, std::nullopt);
  ASSERT_TRUE(flat);
  EXPECT_EQ(names(*flat, dir.path()), (std::vector<std::string>{"A.XML", "b.xml"}));
  EXPECT_FALSE((*flat)[0].output_folder);
  EXPECT_EQ((*flat)[0].bytes, 4u);

  auto deep = list_folder_inputs(dir.path(), true, std::string("/out"));
  ASSERT_TRUE(deep);
  EXPECT_EQ(names(*deep, dir.path()), (std::vector<std::string>{"A.XML", "b.xml", "sub/c.Xml"}));
  EXPECT_EQ((*deep)[1].output_folder, std::optional<std::string>("/out"));
  EXPECT_EQ((*deep)[2].output_folder, std::optional<std::string>("/out/sub"));
}

// Paths sort name by name: a folder's files come before a sibling whose name goes on past the
// folder's name with a byte below "/" ("-", "." or a blank), though their plain texts sort the
// other way.
TEST(ListingOrder, SortsByPathNameByNameNotByPlainText) {
  testing::TempDir dir;
  for (const char* name : {"a/z.xml", "a-b/y.xml", "a.b/x.xml", "a b/w.xml", "a-c.xml", "a0.xml",
                           "a/b/c.xml", "a/b-c.xml", "A.xml"})
    write_text(dir / name, "<a/>");
  auto listed = list_folder_inputs(dir.path(), true, std::nullopt);
  ASSERT_TRUE(listed);
  std::vector<std::string> got;
  for (const auto& i : *listed) got.push_back(i.file.lexically_relative(dir.path()).string());
  EXPECT_EQ(got, (std::vector<std::string>{"A.xml", "a/b/c.xml", "a/b-c.xml", "a/z.xml",
                                           "a b/w.xml", "a-b/y.xml", "a-c.xml", "a.b/x.xml",
                                           "a0.xml"}));
}

TEST_F(Listing, AFolderThatIsNotThereGivesNothing) {
  EXPECT_FALSE(list_folder_inputs(dir / "missing", false, std::nullopt));
  EXPECT_FALSE(list_folder_inputs(dir / "b.xml", true, std::nullopt));
}

}  // namespace
}  // namespace lorvane
