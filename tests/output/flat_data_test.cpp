/*
 * Cuts documents written in notation into flat tables and compares the result as text. An
 * OutputSession parses template and data, make_data_flat turns the data into rows in the session's
 * flat_data, and tables_of renders those as one line per table. The template decides which table a
 * node's rows go to, so the cases give both parts. Where the step must fail, the tests check the
 * columns named in the message and that flat_data stays empty.
 */
#include "output/flat_data.h"

#include <gtest/gtest.h>

#include "output/output_session.h"

namespace lorvane {
namespace {

using testing::OutputSession;

// "table: [columns] | row | row" per table, in flat-data order.
std::vector<std::string> tables_of(const Session& session) {
  std::vector<std::string> out;
  for (const FlatTable& t : flat_tables(session.flat_data)) {
    std::string text = t.name + ": [";
    // A space goes before each column but the first, so a and b give `[a b]`. The rows bring their
    // own brackets from write: two one-column rows end as `lots: [no] | [1] | [2]`.
    for (std::size_t i = 0; i < t.columns.size(); ++i) text += (i ? " " : "") + t.columns[i];
    text += "]";
    for (const auto& row : *t.rows) text += " | " + write(row);
    out.push_back(text);
  }
  return out;
}

struct FlatCase {
  const char* name;
  const char* notation;
  // Compared as a whole vector, so the order of the tables counts too.
  std::vector<std::string> tables;
};

class Flattening : public ::testing::TestWithParam<FlatCase> {};

TEST_P(Flattening, CutsTheDocumentIntoTables) {
  // Each round parses the notation anew, because an emptied document could not serve a second run.
  // The expected tables are the same for both: what happens to the source must not change the
  // rows.
  for (const DocumentAfterFlat after : {DocumentAfterFlat::Kept, DocumentAfterFlat::Emptied}) {
    SCOPED_TRACE(after == DocumentAfterFlat::Kept ? "kept" : "emptied");
    OutputSession out(GetParam().notation);
    ASSERT_EQ(make_data_flat(out.session, out.session.data, after), std::nullopt);
    EXPECT_EQ(tables_of(out.session), GetParam().tables);
  }
}

// Emptying lets go only of blocks no other value holds: a block two members share gives its
// rows under both, and the root keeps its members, so its shape reads as before.
TEST(Flattening, AnEmptiedDocumentKeepsItsRootAndWhatIsShared) {
  OutputSession out(R"(sub-section: s template: [lots: [lot: [no: none]] more: [lot: [no: none]]]
                       data: [lots: [lot: [no: 1]]])");
  Block& root = out.session.data.as_block();
  root.push_back(Value::word("more"));
  root.push_back(root.values()[1]);  // the same block as "lots"
  Value alone =
      Value::block({Value::word("lot"), Value::block({Value::word("no"), Value::integer(3)})});
  // The template has no `other`, yet the row lands in `lots`: the table follows the node name
  // `lot`, whose first parent in the template is `lots`.
  root.push_back(Value::word("other"));
  root.push_back(alone);
  // Drops the local hold, leaving the root as the only holder of the block. Otherwise it would
  // count as shared and index 5 would not come back empty.
  alone = Value::none();
  // The text itself does not matter; it has to be present so that its absence at the end shows the
  // step cleared it.
  out.session.parser_state.file_checksum = "1234";

  ASSERT_EQ(make_data_flat(out.session, out.session.data, DocumentAfterFlat::Emptied),
            std::nullopt);
  EXPECT_EQ(tables_of(out.session), std::vector<std::string>{"lots: [no] | [1] | [1] | [3]"});
  ASSERT_EQ(root.size(), 6u);
  EXPECT_EQ(write(root.values()[1]), "[lot: [no: 1]]");  // shared: kept
  EXPECT_TRUE(root.values()[5].is_block());
  EXPECT_TRUE(root.values()[5].as_block().empty());      // its own: let go
  EXPECT_FALSE(out.session.parser_state.file_checksum);  // the file is parsed anew
}

// In the last case `no: 3 n: 4 no: 5` gives `[5 4]`: the repeated `no` keeps its first position
// but takes the last value, and `NO: 7` replaces `no: 6` in the same way, since case is ignored.
// The lambda makes the first field part of the test's name, so it must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, Flattening,
    ::testing::Values(FlatCase{"RootScalarsOnly",
                               R"(sub-section: orders template: [id: none n: none]
                   data: [id: 7 n: "x"])",
                               {R"(orders: [id n] | [7 "x"])"}},
                      FlatCase{"RootWithoutScalarsAndWrappersAddNoRows",
                               R"(sub-section: orders template: [items: [item: [q: none]]]
                   data: [items: [item: [q: 1] item: [q: 2]]])",
                               {"items: [q] | [1] | [2]"}},
                      FlatCase{"ParentRowBeforeChildRowsTablesInOrderOfFirstRow",
                               R"(sub-section: s
                   template: [lots: [lot: [no: none items: [item: [q: none]]]]]
                   data: [lots: [lot: [no: 1 items: [item: [q: 1]]] lot: [no: 2 items: [item: [q: 2]]]]])",
                               {"lots: [no] | [1] | [2]", "items: [q] | [1] | [2]"}},
                      FlatCase{"SameNodeNameUnderTwoParentsGoesToTheFirstParent",
                               R"(sub-section: s
                   template: [a: [x: [v: none]] b: [x: [v: none]]]
                   data: [a: [x: [v: 1]] b: [x: [v: 2]]])",
                               {"a: [v] | [1] | [2]"}},
                      FlatCase{"MarkersInTemplateKeysAreNotPartOfNames",
                               R"(sub-section: s template: [+lots: [~lot: [no: none]]]
                   data: [lots: [lot: [no: 1]]])",
                               {"lots: [no] | [1]"}},
                      FlatCase{
                          "UnknownNodeGoesToTheSubsectionTable",
                          R"(sub-section: s template: [id: none] data: [id: 1 extra: [id: 2]])",
                          {"s: [id] | [1] | [2]"}},
                      FlatCase{"RepeatedNameKeepsFirstPlaceAndLastValueWordsEvaluated",
                               R"(sub-section: s template: []
                   data: [a: 1 b: none a: 2 c: true d: false e: word])",
                               {"s: [a b c d e] | [2 none true false word]"}},
                      FlatCase{"ALaterRowWithARepeatedKeyKeepsItsFirstPlace",
                               R"(sub-section: s template: [lots: [lot: [no: none n: none]]]
                   data: [lots: [lot: [no: 1 n: 2] lot: [no: 3 n: 4 no: 5] lot: [no: 6 NO: 7 n: 8]
                                 lot: [no: none n: 9 no: true]]])",
                               {"lots: [no n] | [1 2] | [5 4] | [7 8] | [true 9]"}}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(Flattening, ARowWithOtherColumnsThanItsTableFailsTheWholeStep) {
  // `lot` and `part` share the parent `lots`, so their rows meet in one table with the columns
  // `[no]` and `[name]`.
  OutputSession out(R"(sub-section: s template: [lots: [lot: [no: none] part: [name: none]]]
                       data: [lots: [lot: [no: 1] part: [name: "x"]]])");
  const MaybeError failure = make_data_flat(out.session, out.session.data);
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->message().find("lots"), std::string::npos) << failure->message();
  EXPECT_NE(failure->message().find("[no]"), std::string::npos) << failure->message();
  EXPECT_NE(failure->message().find("[name]"), std::string::npos) << failure->message();
  // The `lot` row fitted on its own, but nothing of it may remain once the step has failed.
  EXPECT_TRUE(out.session.flat_data.as_map().empty());
}

// Rows after the first of a table: one column more, one less, or the same in another order.
TEST(Flattening, ALaterRowWithOtherColumnsFailsTheWholeStep) {
  // Against the first row's `[no n]` these give `[no n x]`, `[no]` and `[n no]`. Order matters
  // because a flat row holds values without their names.
  for (const char* rows :
       {"lot: [no: 1 n: 2] lot: [no: 3 n: 4 x: 5]", "lot: [no: 1 n: 2] lot: [no: 3]",
        "lot: [no: 1 n: 2] lot: [n: 3 no: 4]"}) {
    SCOPED_TRACE(rows);
    OutputSession out(std::string(R"(sub-section: s template: [lots: [lot: [no: none n: none]]]
                                     data: [lots: [)") +
                      rows + "]]");
    const MaybeError failure = make_data_flat(out.session, out.session.data);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->message().find("[no n]"), std::string::npos) << failure->message();
    EXPECT_TRUE(out.session.flat_data.as_map().empty());
  }
}

TEST(Flattening, ParentTableNameComesFromTheTemplate) {
  // `lots` sits directly under the root and `nothing` is not in the template; both fall to the
  // sub-section's name, `notice`.
  OutputSession out(R"(sub-section: notice template: [id: none lots: [lot: [items: [item: []]]]])");
  EXPECT_EQ(get_parent_table_name(out.session, "lot"), "lots");
  EXPECT_EQ(get_parent_table_name(out.session, "ITEM"), "items");
  EXPECT_EQ(get_parent_table_name(out.session, "lots"), "notice");
  EXPECT_EQ(get_parent_table_name(out.session, "nothing"), "notice");
}

}  // namespace
}  // namespace lorvane
