/*
 * Checks that a message is its lone text, or its parts joined by blanks.
 */
#include "core/error.h"

#include <gtest/gtest.h>

namespace lorvane {

TEST(ErrorValueTest, MessageOfOneTextIsTheText) {
  EXPECT_EQ(make_error("File-Not-Found").message(), "File-Not-Found");
  EXPECT_EQ(make_error("script", "bad-bad", {"a", "b"}).message(), "script bad-bad a b");
}

}  // namespace lorvane
