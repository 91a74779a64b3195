/*
 * Checks how error values become message text, how their SQLSTATEs are matched, and how the
 * console prefixes error lines.
 */
#include "base/error.h"
#include "base/console.h"

#include <gtest/gtest.h>

namespace lorvane {

TEST(ErrorValueTest, MessageOfOneTextIsTheText) {
  EXPECT_EQ(make_error("File-Not-Found").message(), "File-Not-Found");
  EXPECT_EQ(make_error(ErrorId::FileNotFound).message(), "File-Not-Found");
  EXPECT_EQ(library_error(ErrorId::BadBad, {"a", "b"}).message(), "script bad-bad a b");
}

TEST(ErrorValueTest, SqlstatesAreMatchedWholeOrByClass) {
  const ErrorValue lost = library_error(ErrorId::BadBad, {"ODBC", "[]"}, {"01000", "08S01"});
  EXPECT_TRUE(lost.has_sqlstate("08S01"));
  // "08" is only the two-character class of "08S01", so the whole-state match rejects it and the
  // class match accepts it.
  EXPECT_FALSE(lost.has_sqlstate("08"));
  EXPECT_TRUE(lost.has_sqlstate_class("08"));
  EXPECT_FALSE(lost.has_sqlstate_class("21"));
  // The message text never counts as a SQLSTATE.
  EXPECT_FALSE(make_error("refused: 21000").has_sqlstate("21000"));
}

}  // namespace lorvane

namespace lorvane {

TEST(ConsoleTest, ErrorLinesCarryOnePrefix) {
  CapturedConsole out;
  out.console.error("File-Not-Found");
  // This text already carries the prefix, so the console prints it unchanged instead of doubling
  // it.
  out.console.error("[ERROR] data is empty or document not parsed");
  EXPECT_EQ(out.text(), "[ERROR] File-Not-Found\n[ERROR] data is empty or document not parsed\n");
}

}  // namespace lorvane
