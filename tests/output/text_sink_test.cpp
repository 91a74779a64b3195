// The SQL and JSON texts written to their file piece by piece, by one thread or several, are
// the texts made whole in memory, and a file that cannot be written (at any step, before or after
// the first piece) reports why, leaves nothing behind and still gives the whole text back.
#include "output/text_sink.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "output/flat_data.h"
#include "output/json_output.h"
#include "output/output_session.h"
#include "output/sql_output.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::OutputSession;
using testing::read_text;

// One table of many rows (every tenth one repeated, which the conflict clause drops), so the
// texts run to a few megabytes.
std::string large_document(int rows) {
  std::string text =
      "section: s sub-section: s template: [id: none lines: [line: [sku: none qty: none note: "
      "none]]] rules: [s: [lines: [sku]]] data: [id: 1 lines: [";
  for (int i = 0; i < rows; ++i) {
    const int n = i % 10 == 9 ? i - 1 : i;
    text += "line: [sku: \"S" + std::to_string(n) + "\" qty: " + std::to_string(n) +
            " note: \"it's line " + std::to_string(n) + "\"] ";
  }
  return text + "]]";
}

class LargeText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { document_ = new std::string(large_document(100000)); }
  static void TearDownTestSuite() { delete document_; }
  static const std::string& document() { return *document_; }

 private:
  static std::string* document_;
};
std::string* LargeText::document_ = nullptr;

TEST_F(LargeText, TheTextWrittenInPiecesIsTheTextMadeWhole) {
  // The UPDATE form makes its one statement apart from the tables' text.
  const std::string update =
      R"(section: crm sub-section: customer template: [tag: "update_customers" id: none name: none]
         rules: [crm: [customers: [id]]] data: [id: "42" name: "Bob"])";
  const struct {
    const char* name;
    const std::string& notation;
    bool json;
  } cases[] = {{"sql", document(), false}, {"json", document(), true}, {"update", update, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OutputSession out(c.notation);
    ASSERT_EQ(
        c.json ? convert_data_to_json(out.session) : data_to_sql(out.session, SqlMode::PlainText),
        std::nullopt);
    const std::string whole = c.json ? out.session.json_data : out.session.full_plain_text_sql;
    if (&c.notation == &document()) {
      ASSERT_GT(whole.size(), std::size_t{3} << 20);
    }
    const std::string printed = out.console();

    // Written into a file, alone and with threads that make the text in pieces, letting the
    // rows go or leaving them for the process's end; the SQL text lets its document go, so each
    // run has a session of its own.
    const struct {
      unsigned threads;
      bool rows_left;
    } runs[] = {{1, false}, {4, false}, {4, true}};
    for (const auto& run : runs) {
      SCOPED_TRACE(::testing::Message() << run.threads << " threads, rows left: " << run.rows_left);
      OutputSession writing(c.notation);
      writing.session.document_threads = run.threads;
      writing.session.rows_left_to_exit = run.rows_left;
      const fs::path file = writing.dir / "doc.out";
      TextSink sink(file, true);
      bool log_left = false;
      ASSERT_EQ(c.json ? convert_data_to_json(writing.session, &sink)
                       : data_to_sql(writing.session, SqlMode::PlainText, QueryLogs::Left,
                                     &log_left, &sink),
                std::nullopt);
      ASSERT_EQ(sink.finish(), std::nullopt);
      EXPECT_TRUE(read_text(file) == whole);
      EXPECT_EQ(writing.console(), printed);
      if (!c.json && &c.notation == &document()) {
        // The rows of each table are there still, whole, or all gone.
        for (const FlatTable& table : flat_tables(writing.session.flat_data)) {
          EXPECT_EQ(table.rows->empty(), !run.rows_left) << table.name;
          EXPECT_TRUE(std::all_of(table.rows->begin(), table.rows->end(), [](const Value& row) {
            return row.is_block();
          })) << table.name;
        }
      }
    }
  }
}

TEST_F(LargeText, AFileThatCannotBeWrittenSaysWhyLeavesNothingAndKeepsTheText) {
  OutputSession out(document());
  ASSERT_EQ(data_to_sql(out.session, SqlMode::PlainText), std::nullopt);
  const std::string whole = out.session.full_plain_text_sql;
  const fs::path folder = out.dir / "out";
  fs::create_directories(folder / "taken.sql" / "inside");

  struct Case {
    const char* name;
    fs::path file;
    std::string step;
    rlim_t size_limit;  // RLIM_INFINITY: none
  };
  const Case cases[] = {
      {"no folder", out.dir / "missing" / "doc.sql", "(create): No such file or directory",
       RLIM_INFINITY},
      {"folder in the way", folder / "taken.sql", "(rename): Is a directory", RLIM_INFINITY},
      // The file system refuses the text after a piece and a half went in.
      {"file too large", folder / "doc.sql", "(write): File too large", (std::size_t{3} << 20) / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = c.size_limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    MaybeError failure;
    std::optional<std::string> recovered;
    {
      TextSink sink(c.file, true);
      for (std::size_t at = 0; at < whole.size(); at += 1000) {
        sink.text() += std::string_view(whole).substr(at, 1000);
        sink.written();
      }
      failure = sink.finish();
      ::setrlimit(RLIMIT_FSIZE, &saved);
      std::signal(SIGXFSZ, old_handler);
      recovered = sink.recovered_text();
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), "Cannot write file " + c.file.string() + " " + c.step);
    ASSERT_TRUE(recovered);
    EXPECT_TRUE(*recovered == whole) << recovered->size() << " of " << whole.size();
    // The temporary file goes with the sink.
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"taken.sql"});
    EXPECT_EQ(names_in(folder / "taken.sql"), std::vector<std::string>{"inside"});
  }
}

}  // namespace
}  // namespace lorvane
