#include "detect/file_name_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace lorvane {
namespace {

struct NameCase {
  std::string path;
  std::optional<std::string> expected;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.path; }
};

class FileNamePattern : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNamePattern, PicksThePartWithMostLetters) {
  std::string path = GetParam().path;
  EXPECT_EQ(extract_file_name_pattern(path), GetParam().expected) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(Names, FileNamePattern,
                         ::testing::Values(
                             // Dashes and blanks split like underscores; 5 letters beat 4.
                             NameCase{"a-b c_DEFG_hijkl.xml", "hijkl"},
                             // Only digits and short parts: no pattern.
                             NameCase{"2024_01_x.xml", std::nullopt},
                             // A tie goes to the earlier part; digits do not count as letters.
                             NameCase{"abcd_12efgh34_wxyz.xml", "abcd"},
                             NameCase{"ab12_notice2024_x.xml", "notice2024"},
                             // Only the first four qualifying parts are considered.
                             NameCase{"aaaa_bbbb_cccc_dddd_eeeeeeee.xml", "aaaa"},
                             // Short parts before them do not use up the four.
                             NameCase{"a_b_c_d_e_aaaa_bbbbbb.xml", "bbbbbb"},
                             // The extension is removed in any letter case, only its first
                             // occurrence; the folder part is ignored, with either kind of slash.
                             NameCase{"C:\\in\\longfolder\\Report.XML", "Report"},
                             NameCase{"/data/x/contract.xml.xml", "contract.xml"},
                             NameCase{"docs.xmlarchive_ab.xml", "docsarchive"},
                             // Cyrillic letters count; ё is not a letter.
                             NameCase{"/in/Извещение_123_abc.xml", "Извещение"},
                             NameCase{"ёёёё_abcd.xml", "abcd"}, NameCase{"ёёёёa.xml", std::nullopt},
                             NameCase{"", std::nullopt}));

struct FolderCase {
  std::string path;
  std::optional<std::string> expected;
  friend void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.path; }
};

class ParentFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ParentFolder, IsTheSecondToLastPiece) {
  std::string path = GetParam().path;
  EXPECT_EQ(get_file_parent_folder_name(path), GetParam().expected) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(Paths, ParentFolder,
                         ::testing::Values(FolderCase{"D:/data/in/x.xml", "in"},
                                           FolderCase{"D:\\data\\Закупки\\x.xml", "Закупки"},
                                           FolderCase{"x.xml", std::nullopt},
                                           FolderCase{"/x.xml", std::nullopt},
                                           FolderCase{"in/x.xml", std::nullopt},
                                           FolderCase{"/in/x.xml", "in"},
                                           FolderCase{"/data/in/", "in"}));

TEST(FileNameRules, CallersPathKeepsForwardSlashes) {
  std::string path = "D:\\data\\in\\notice_1.xml";
  extract_file_name_pattern(path);
  EXPECT_EQ(path, "D:/data/in/notice_1.xml");
  path = "D:\\data\\in\\notice_1.xml";
  get_file_parent_folder_name(path);
  EXPECT_EQ(path, "D:/data/in/notice_1.xml");
}

TEST(FileNameRules, CountsDigitsAndLettersOfMixedScripts) {
  EXPECT_EQ(count_digits_and_letters("ab12Яя-ё_\xff"), (DigitsAndLetters{2, 4}));
}

}  // namespace
}  // namespace lorvane
