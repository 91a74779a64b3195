#include "base/error.h"
#include "base/console.h"

#include <gtest/gtest.h>

namespace lorvane {

TEST(ErrorValueTest, MessageOfOneTextIsTheText) {
  EXPECT_EQ(make_error("File-Not-Found").message(), "File-Not-Found");
  EXPECT_EQ(make_error(ErrorId::FileNotFound).message(), "File-Not-Found");
  EXPECT_EQ(library_error(ErrorId::BadBad, {"a", "b"}).message(), "script bad-bad a b");
}

}  // namespace lorvane

namespace lorvane {

TEST(ConsoleTest, ErrorLinesCarryOnePrefix) {
  CapturedConsole out;
  out.console.error("File-Not-Found");
  out.console.error("[ERROR] data is empty or document not parsed");
  EXPECT_EQ(out.text(), "[ERROR] File-Not-Found\n[ERROR] data is empty or document not parsed\n");
}

}  // namespace lorvane
