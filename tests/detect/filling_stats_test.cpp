#include "detect/filling_stats.h"

#include <gtest/gtest.h>

namespace lorvane {
namespace {

Value pairs(std::vector<Value> v) {
  return Value::block(std::move(v));
}

TEST(FillingStat, CountsNestedInstancesAndTreatsIssuesAsFilled) {
  // number: "7" id: #guid date: none lot: [price: 5 item: [name: none]] lot: [price: none]
  const Value data = pairs(
      {Value::set_word("number"), Value::string("7"), Value::set_word("id"), Value::issue("#guid"),
       Value::set_word("date"), Value::word("none"), Value::set_word("lot"),
       pairs({Value::set_word("price"), Value::integer(5), Value::set_word("item"),
              pairs({Value::set_word("name"), Value()})}),
       Value::set_word("lot"), pairs({Value::set_word("price"), Value()})});
  EXPECT_EQ(calc_stat_for_data(data), (FillingStat{6, 3}));
  EXPECT_EQ(calc_stat_for_data_percent(data), 50);
  const Value map = filling_stat_map(calc_stat_for_data(data));
  EXPECT_EQ(map.as_map().get("total-tags").as_integer(), 6);
  EXPECT_EQ(map.as_map().get("filled-tags").as_integer(), 3);
}

TEST(FillingStat, PercentIsTruncatedAndZeroForNothingToFill) {
  const Value two_of_three = pairs({Value::set_word("a"), Value::integer(1), Value::set_word("b"),
                                    Value::string("x"), Value::set_word("c"), Value()});
  EXPECT_EQ(calc_stat_for_data_percent(two_of_three), 66);
  // No scalar slot at all, only empty nodes: 0 %, not a division by zero.
  EXPECT_EQ(calc_stat_for_data_percent(Value::empty_block()), 0);
  EXPECT_EQ(calc_stat_for_data_percent(pairs({Value::set_word("lot"), Value::empty_block()})), 0);
}

}  // namespace
}  // namespace lorvane
