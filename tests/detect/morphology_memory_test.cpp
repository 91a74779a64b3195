/*
 * Checks the two memories of earlier detections, one keyed by file-name pattern and one by parent
 * folder, without reading any XML file. A test opens a path, sets a selection and calls a remember
 * function, then opens another path and asks if_known_morphology, which tries the pattern first
 * and the folder second. Both maps live in parser_state, so they survive from one opened file to
 * the next.
 */
#include "detect/morphology_memory.h"

#include <gtest/gtest.h>

#include <string>

namespace lorvane {
namespace {

struct MemoryFixture : ::testing::Test {
  // Declared ahead of session, whose constructor takes this console.
  CapturedConsole out;
  Session session{out.console};

  void select(const std::string& section, const std::string& sub_section) {
    session.parser_state.section_name = Value::word(section);
    session.parser_state.sub_section_name = Value::word(sub_section);
  }
  // Moves to another file as a new parse would: the selection and the printed text are cleared,
  // but the remembered maps stay. Call it before select, or the selection is lost.
  void open_file(const std::string& path) {
    session.parser_state.file_full_path = path;
    session.parser_state.section_name = Value();
    session.parser_state.sub_section_name = Value();
    out.clear();
  }
  std::string section() const { return session.parser_state.section_name.spelling(); }
  std::string sub_section() const { return session.parser_state.sub_section_name.spelling(); }
};

TEST_F(MemoryFixture, PatternHitSelectsTheRememberedTemplate) {
  open_file("/in/a/notice_0001.xml");
  select("tenders", "notice");
  remember_file_pattern_morphology_type(session);
  EXPECT_EQ(out.text(), "Detected file pattern: notice\n");

  // Same pattern in another folder, in another letter case.
  open_file("C:\\other\\NOTICE_0002.xml");
  EXPECT_TRUE(if_known_morphology(session));
  EXPECT_EQ(section(), "tenders");
  EXPECT_EQ(sub_section(), "notice");
  EXPECT_EQ(out.text(), "File pattern name. Known morphology: tenders notice\n");
}

TEST_F(MemoryFixture, FolderHitAfterAPatternMiss) {
  // "2024_01" has no letters, so there is no pattern and the folder is the sole key that can
  // match.
  open_file("/data/contracts/2024_01.xml");
  select("contracts", "v2");
  remember_morpology_section_for_folder(session);
  EXPECT_EQ(out.text(), "remember-morpology-section-for-folder\n");

  // The folder is written with a capital C here, so the hit also shows that its letter case is
  // ignored.
  open_file("/data/Contracts/2024_02.xml");
  EXPECT_TRUE(if_known_morphology(session));
  EXPECT_EQ(section(), "contracts");
  EXPECT_EQ(sub_section(), "v2");
  EXPECT_EQ(out.text(),
            "Unknown file pattern name\n"
            "Folder name. Known morphology: contracts v2\n");
}

TEST_F(MemoryFixture, BothMissLeaveTheSelectionAlone) {
  open_file("/data/in/notice_1.xml");
  select("tenders", "notice");
  remember_file_pattern_morphology_type(session);
  remember_morpology_section_for_folder(session);

  // Differs from the remembered file in both keys: protocol against notice, and out against in.
  open_file("/data/out/protocol_1.xml");
  select("kept", "choice");
  out.clear();
  EXPECT_FALSE(if_known_morphology(session));
  EXPECT_EQ(section(), "kept");
  EXPECT_EQ(out.text(), "Unknown file pattern name\nUnknown morphology for folder\n");
}

TEST_F(MemoryFixture, NothingIsStoredWithoutAKeyOrAChoice) {
  // No pattern: the choice is not stored, the line still says what was detected.
  open_file("/x.xml");
  select("tenders", "notice");
  remember_file_pattern_morphology_type(session);
  remember_morpology_section_for_folder(session);
  EXPECT_EQ(out.text(), "Detected file pattern: none\nremember-morpology-section-for-folder\n");
  // A pattern and a folder but no selected subsection.
  open_file("/data/in/notice_1.xml");
  // Sets the section alone; open_file has just emptied the subsection, and half a selection must
  // not be stored.
  session.parser_state.section_name = Value::word("tenders");
  remember_file_pattern_morphology_type(session);
  remember_morpology_section_for_folder(session);

  EXPECT_TRUE(session.parser_state.files_pattern_names_map.as_map().empty());
  EXPECT_TRUE(session.parser_state.folders_morphology.as_map().empty());
  open_file("/data/in/notice_2.xml");
  EXPECT_FALSE(if_known_morphology(session));
}

TEST_F(MemoryFixture, ALaterDetectionReplacesTheEntry) {
  open_file("/in/notice_1.xml");
  select("tenders", "notice");
  remember_file_pattern_morphology_type(session);
  select("tenders", "notice-v2");
  remember_file_pattern_morphology_type(session);
  // Both calls used the key notice, so the second overwrote the first instead of adding an entry.
  EXPECT_EQ(session.parser_state.files_pattern_names_map.as_map().size(), 1u);

  open_file("/in/notice_9.xml");
  ASSERT_TRUE(if_known_morphology(session));
  EXPECT_EQ(sub_section(), "notice-v2");
}

}  // namespace
}  // namespace lorvane
