/*
 * Runs template detection end to end against a project laid out in a temporary folder and checks
 * which section and subsection it selects, what it prints and what it remembers. The fixture
 * writes an XML file, puts its path in the session and calls either morphology_analize directly or
 * parse_file with the detection installed; results are then read back from parser_state, the
 * captured console and the alert list. Several tests overwrite the project's templates, rules and
 * ignores first, which works because detection reads them from disk when it runs.
 */
#include "detect/morphology_analize.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "detect/detection.h"
#include "detect/detproj_fixture.h"
#include "detect/first_pass_fill.h"
#include "parser/dispatch.h"
#include "parser/parse_file.h"
#include "project/project_loaders.h"
#include "store/notation.h"
#include "support/temp_dir.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// A reference to the header's path, so no second copy is made; it is read when a test runs, after
// static initialization.
const fs::path& kFixtures = testing::kDetectFixtures;

// The fixture project "detproj" (sections orders and invoices) in a temporary data folder.
struct Detection : ::testing::Test {
  testing::TempDir home;
  // Must be declared before session: members are built in this order, and session is constructed
  // from out.console.
  CapturedConsole out;
  Session session{out.console};
  // Texts passed to session.alert, in call order, so tests can tell an alert from a line that was
  // merely printed.
  std::vector<std::string> alerts;
  // The temporary copy of the project, which tests may overwrite without touching the fixtures in
  // the source tree.
  fs::path project;

  void SetUp() override {
    project = testing::lay_out_detproj(session, home.path());
    // Remembering by file-name pattern is on and by folder is off, so a test can expect the
    // pattern line in the output and the absence of the folder line.
    session.config.use_same_morphology_for_same_file_name_pattern = true;
    session.config.use_same_morphology_for_all_files_in_folder = false;
    // Capturing this is sound because the session holding the callback is a member of the same
    // fixture object.
    session.alert = [this](Session&, std::string_view text) { alerts.emplace_back(text); };
  }

  // Writes a document into the "in" folder under home and returns its full path. Files written
  // this way share one parent folder, which the remembered-by-folder case depends on, and a
  // repeated name replaces the earlier file.
  std::string xml(const std::string& name, const std::string& text) {
    const fs::path file = home.path() / "in" / name;
    fs::create_directories(file.parent_path());
    testing::write_text(file, text);
    return file.string();
  }
  // Copies the fixture's text under home/in instead of using it in place, so its parent folder is
  // the same as that of the documents built inline.
  std::string fixture_xml(const std::string& name) {
    return xml(name, testing::read_text(kFixtures / "xml" / name));
  }
  std::string selected() const {
    return session.parser_state.section_name.spelling() + "/" +
           session.parser_state.sub_section_name.spelling();
  }
  // Reads the statistics left by the last detection. They are keyed section, then subsection, then
  // counter, so the values describe whichever file was analysed most recently.
  int filled(const std::string& section, const std::string& sub) const {
    return lookup_path(session.parser_state.morphology_statistics,
                       {Value::word(section), Value::word(sub), Value::word("filled-count")})
        .as_integer();
  }
};

TEST_F(Detection, SelectsTheBestFilledSubsectionAndRemembersItsPattern) {
  session.parser_state.file_full_path = fixture_xml("order_1.xml");
  EXPECT_FALSE(morphology_analize(session).has_value());

  // order_v2 wins with 4 filled slots against 3 for order_v1 and 1 for order_short; the count
  // decides, not the position in the templates.
  EXPECT_EQ(selected(), "orders/order_v2");
  EXPECT_EQ(filled("orders", "order_v2"), 4);
  // number, customer and the #guid slot that the walk for total passed over.
  EXPECT_EQ(filled("orders", "order_v1"), 3);
  EXPECT_EQ(filled("orders", "order_short"), 1);
  EXPECT_EQ(filled("invoices", "invoice_ext"), 0);

  const std::string text = out.text();
  // Each search starts where the previous line was found, so the loop checks the order of the
  // lines as well as their presence. Other output may stand between them.
  std::size_t at = 0;
  for (const char* line : {"Morphology analysis...\n", "Selected section: orders\n",
                           "Selected sub-section: order_v2\n",
                           "use-same-morphology-for-same-file-name-pattern: true\n",
                           "Detected file pattern: order\n"}) {
    const std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " in\n" << text;
    at = found;
  }
  EXPECT_EQ(text.find("use-same-morphology-for-all-files-in-folder"), std::string::npos);
  // An unset mode reads as false here and fails the expectation, so detection must have set it
  // explicitly.
  EXPECT_TRUE(session.parser_state.check_morphology_mode.value_or(false));
  // The key comes from "order_1.xml": its parts are "order" and "1", and the second has no letters
  // to compete with.
  EXPECT_TRUE(session.parser_state.files_pattern_names_map.as_map().contains(Value::word("order")));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(Detection, RereadsTheDetectionCopyForEveryFile) {
  // Without a fresh copy the order's four slots would still count for the invoice.
  session.parser_state.file_full_path = fixture_xml("order_1.xml");
  EXPECT_FALSE(morphology_analize(session));
  session.parser_state.file_full_path = fixture_xml("invoice_1.xml");
  EXPECT_FALSE(morphology_analize(session));
  // The same session is used for both files, so the invoice has to win on its own 3 slots, with
  // order_v2 back at 0 instead of its earlier 4.
  EXPECT_EQ(selected(), "invoices/invoice_ext");
  EXPECT_EQ(filled("orders", "order_v2"), 0);
  EXPECT_EQ(filled("invoices", "invoice_ext"), 3);
}

// The document mixes three elements that fill order_v2 with two, extra and amount, that the orders
// section has no use for. Those two must be listed and must not disturb the selection.
TEST_F(Detection, SecondPassReportsOnlyChainsUnknownToTheSelectedSection) {
  session.parser_state.file_full_path =
      xml("order_9.xml",
          "<order><number>1</number><customer>c</customer><total>2</total>"
          "<extra>x</extra><amount>9</amount></order>");
  EXPECT_FALSE(morphology_analize(session));
  EXPECT_EQ(selected(), "orders/order_v2");
  // An entry is the printed form of a whole chain from the root element down, not just the last
  // tag, and the entries follow document order.
  EXPECT_EQ(session.parser_state.unknown_tag_list,
            (std::vector<std::string>{"[\"order\" \"extra\"]", "[\"order\" \"amount\"]"}));
  // The second pass filled the selected subsection of the detection copy.
  const Value copy = lookup_path(session.project_state.data_templates_morphology,
                                 {Value::word("orders"), Value::word("order_v2")});
  // The value is compared as a string because element text is stored as it was read; the integer 2
  // would not be equal.
  EXPECT_TRUE(equal(copy.as_map().get("total"), Value::string("2")));
}

// Through parse-file, without a window, the parse that follows detection records the unknown
// chains and fills the data as the second pass of detection would have.
TEST_F(Detection, ParseFileGivesTheSameUnknownChainsAndData) {
  // Has to come before parse_file, which reaches detection through the session's
  // template_detection; the other tests call morphology_analize themselves and do not need it.
  install_template_detection(session);
  session.parser_state.file_full_path =
      xml("order_9.xml",
          "<order><number>1</number><customer>c</customer><total>2</total>"
          "<extra>x</extra><amount>9</amount></order>");
  EXPECT_FALSE(parse_file(session));
  EXPECT_EQ(selected(), "orders/order_v2");
  EXPECT_EQ(session.parser_state.unknown_tag_list,
            (std::vector<std::string>{"[\"order\" \"extra\"]", "[\"order\" \"amount\"]"}));
  EXPECT_TRUE(equal(lookup(session.data, "total"), Value::string("2")));
  // Detection and the parse each say they read the file; it was read once.
  const std::string printed = out.text();
  const std::string reading = "Reading: " + *session.parser_state.file_full_path + "\n";
  ASSERT_NE(printed.find(reading), std::string::npos) << printed;
  // Starting one character past the first match forces a second, separate occurrence of the line.
  EXPECT_NE(printed.find(reading, printed.find(reading) + 1), std::string::npos) << printed;
}

// One section with one subsection and no window: nothing to choose and nothing shows the counts,
// so the document is not scanned; the choice is printed and remembered as a scan would have.
TEST_F(Detection, NoChoiceToMakeNeedsNoScan) {
  // Replaces the copied project's templates with a single section holding a single subsection, the
  // condition under which no scan is needed.
  testing::write_text(project / "templates" / "data-templates.lvb",
                      "lists: #(\n  list: #(\n    title: none\n  )\n)\n");
  testing::write_text(project / "rules" / "tags-matching-rules.lvb",
                      "lists: #(\n  title: [\"list title\"]\n)\n");
  testing::write_text(project / "ignores" / "lists.txt", "");
  session.parser_state.file_full_path = xml("list_1.xml", "<list><title>t</title><x>u</x></list>");
  EXPECT_FALSE(morphology_analize(session));
  EXPECT_EQ(selected(), "lists/list");
  // A scan would have given 1, since the rule "list title" matches the title element of the
  // document; 0 therefore shows that the scan was skipped.
  EXPECT_EQ(filled("lists", "list"), 0);  // not filled: no pass ran
  const std::string printed = out.text();
  EXPECT_NE(
      printed.find("Morphology analysis...\nReading: " + *session.parser_state.file_full_path +
                   "\nSelected section: lists\nSelected sub-section: list\n"),
      std::string::npos)
      << printed;
  EXPECT_NE(printed.find("Detected file pattern:"), std::string::npos) << printed;
}

// The document has three entry elements and the grow rules name both entries and entry, so a
// growing parse would have extra nodes to create. Detection must count against the template as
// written, or repeated elements would inflate the totals.
TEST_F(Detection, NeverGrowsNodes) {
  // The second subsection, other, gives detection a real choice. With list alone the scan would be
  // skipped and the counts below would stay at zero.
  testing::write_text(
      project / "templates" / "data-templates.lvb",
      "lists: #(\n  list: #(\n    title: none\n    entries: [\n      entry: [\n"
      "        name: none\n      ]\n    ]\n  )\n  other: #(\n    code: none\n  )\n)\n");
  testing::write_text(
      project / "rules" / "tags-matching-rules.lvb",
      "lists: #(\n  title: [\"list title\"]\n  name: [\"list entries entry name\"]\n)\n");
  testing::write_text(project / "rules" / "grow-rules.lvb",
                      "lists: [\n  entries: [\"entries\"]\n  entry: [\"entry\"]\n]\n");
  testing::write_text(project / "ignores" / "lists.txt", "");
  session.parser_state.file_full_path =
      xml("list_1.xml",
          "<list><title>t</title><entries><entry><name>a</name></entry><entry><name>b</name>"
          "</entry><entry><name>c</name></entry></entries></list>");
  EXPECT_FALSE(morphology_analize(session));
  // The two slots are title and the one name inside entry. Had the node grown for a, b and c,
  // there would be one title and three names, 4 instead of 2.
  EXPECT_EQ(filled("lists", "list"), 2);
  EXPECT_EQ(selected(), "lists/list");
  EXPECT_EQ(lookup_path(session.parser_state.morphology_statistics,
                        {Value::word("lists"), Value::word("list"), Value::word("total-count")})
                .as_integer(),
            2);
}

// One way for detection to stop early. open_project and set_path choose the starting state; the
// remaining fields say what is printed and whether an error is returned.
struct FailureCase {
  const char* name;
  bool open_project;
  bool set_path;
  const char* expected_line;
  // True when the call must return the error and raise one alert with the same text; false when it
  // must do neither.
  bool file_not_found;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class DetectionFailure : public Detection, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DetectionFailure, PrintsAndReturnsWithoutSelecting) {
  const FailureCase& c = GetParam();
  // SetUp has already opened the project, so the closed state is made by clearing its name.
  if (!c.open_project) session.project_state.project_name.reset();
  const std::string missing = (home.path() / "in" / "missing_1.xml").string();
  if (c.set_path) session.parser_state.file_full_path = missing;
  // A leftover selection is planted so that the later is_none check proves detection cleared it,
  // rather than finding it empty from the start.
  session.parser_state.section_name = Value::word("orders");

  const MaybeError result = morphology_analize(session);
  std::string expected = c.expected_line;
  // The path ends the line only when the project is open and a path is set. NoProject sets a path
  // too, but stops on the project check and prints its message alone.
  if (c.set_path && c.open_project) expected += " " + missing;
  EXPECT_NE(out.text().find(expected + "\n"), std::string::npos) << out.text();
  EXPECT_TRUE(session.parser_state.section_name.is_none());
  if (c.file_not_found) {
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->message(), "File-Not-Found");
    EXPECT_EQ(alerts, (std::vector<std::string>{"File-Not-Found"}));
  } else {
    // A missing project is reported on the console only: no error reaches the caller and no alert
    // is raised.
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(alerts.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DetectionFailure,
    ::testing::Values(FailureCase{"NoProject", false, true,
                                  "You should open Project before start parsing", false},
                      FailureCase{"NoPath", true, false, "[ERROR] XML File not specified: none",
                                  true},
                      FailureCase{"MissingFile", true, true, "[ERROR] File do not exists:", true}),
    [](const ::testing::TestParamInfo<FailureCase>& param_info) {
      return std::string(param_info.param.name);
    });

// The first pass skips fill passes that cannot change anything, and a chain's values while no
// pass ran since all its passes were last found idle (chains met again after other chains'
// passes, here); the detection copy it leaves must be the one the plain dispatch (every pass
// run) leaves.
TEST_F(Detection, FirstPassLeavesTheCopyThePlainDispatchLeaves) {
  testing::write_text(project / "templates" / "data-templates.lvb",
                      "a: #(\n"
                      "  one: #(\n    -code: none\n    id: #guid\n    lot: [\n      !price: none\n"
                      "      ref: #guid\n      item: [name: none code: none]\n    ]\n"
                      "    name: none\n    kind: \"fixed\"\n  )\n"
                      "  two: #(\n    name: none\n    name2: none\n    code: none\n  )\n"
                      ")\n"
                      "b: #(\n  three: #(\n    price: none\n    more: #(price: none)\n  )\n)\n");
  // Several slots can be reached by more than one chain: code, for example, by "d code" and by "d
  // lot code". A pass for one chain can thus change what a later pass for another chain finds,
  // which is where wrong skipping would show.
  testing::write_text(project / "rules" / "tags-matching-rules.lvb",
                      "a: #(\n  code: [\"d code\" \"d lot code\"]\n  price: [\"d lot price\"]\n"
                      "  name: [\"d name\" \"d lot item name\"]\n)\n"
                      "b: #(\n  price: [\"d lot price\" \"d price\"]\n)\n");
  // Chains recur with others in between: "d lot price" brings 1 and 2, then 4 and 5 after name and
  // code values have been handled. Skipping decisions made early have to be reconsidered by then.
  const std::string document =
      "<d><code>c1</code><lot><price>1</price><price>2</price><code>c2</code>"
      "<item><name>n1</name></item></lot><name>n2</name><name>n3</name><price>3</price>"
      "<code>c3</code><lot><price>4</price></lot><name>n4</name><lot><price>5</price>"
      "<item><name>n5</name></item></lot><code>c4</code><price>6</price></d>";

  // Runs one first pass over the document and returns the resulting detection copy as text.
  // Templates and rules are loaded again on each call, so the second run does not begin with the
  // slots the first one filled.
  const auto first_pass_copy = [&](bool skipping) {
    EXPECT_FALSE(load_data_templates(session));
    EXPECT_FALSE(load_matching_rules(session));
    // These two flags put the parser into the first pass of detection by hand, because
    // morphology_analize is not called here.
    session.parser_state.check_morphology_mode = true;
    session.parser_state.check_morphology_mode_first_pass = true;
    // A fixed value keeps the two copies comparable wherever the file's GUID is filled in.
    session.parser_state.file_guid = "GUID-1";
    if (skipping) {
      FirstPassFill(session).run(document);
    } else {
      run_parser(session, document);
    }
    return write(session.project_state.data_templates_morphology);
  };
  const std::string plain = first_pass_copy(false);
  EXPECT_EQ(first_pass_copy(true), plain);
  // Guards the comparison above: two copies that nobody filled would also be equal, but they would
  // not contain the GUID.
  EXPECT_NE(plain.find("GUID-1"), std::string::npos);
}

// A second file that should be recognised from memory, and the lines expected while it is parsed.
struct MemoryCase {
  const char* name;
  bool by_pattern;         // remember by file-name pattern, else by folder
  const char* second_xml;  // the second file, in the same folder
  // Expected in this order; other output may come between them.
  std::vector<std::string> lines;
  friend void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }
};

class RememberedTemplate : public Detection, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(RememberedTemplate, ALaterFileSkipsDetection) {
  const MemoryCase& c = GetParam();
  // Exactly one of the two memories is on, so the case shows that this one is enough by itself.
  session.config.use_same_morphology_for_same_file_name_pattern = c.by_pattern;
  session.config.use_same_morphology_for_all_files_in_folder = !c.by_pattern;
  install_template_detection(session);
  EXPECT_FALSE(load_data_templates(session));
  session.parser_state.file_full_path = fixture_xml("order_1.xml");
  // The first file goes through full detection and leaves the memory entry that the second file
  // relies on.
  ASSERT_FALSE(parse_file(session).has_value()) << out.text();
  ASSERT_EQ(selected(), "orders/order_v2");

  // A wrong selection is planted, so orders/order_v2 can reappear only if the second parse
  // restores it from memory.
  session.parser_state.section_name = Value::word("invoices");
  session.parser_state.sub_section_name = Value::word("invoice");
  session.parser_state.file_full_path = xml(c.second_xml, "<order><number>2</number></order>");
  // Drops the first parse's output, which contains the very "Morphology analysis..." line that
  // must be absent below.
  out.clear();
  ASSERT_FALSE(parse_file(session).has_value()) << out.text();
  EXPECT_EQ(selected(), "orders/order_v2");
  const std::string text = out.text();
  EXPECT_EQ(text.find("Morphology analysis..."), std::string::npos) << text;
  std::size_t at = 0;
  for (const std::string& line : c.lines) {
    const std::size_t found = text.find(line + "\n", at);
    ASSERT_NE(found, std::string::npos) << line << " in\n" << text;
    at = found;
  }
}

// "ORDER-77.xml" gives the pattern ORDER, which matches the remembered order in spite of its case.
// "2024_01_x.xml" has no part with enough letters, so the pattern lookup fails first and the
// shared folder "in" decides.
INSTANTIATE_TEST_SUITE_P(
    Memories, RememberedTemplate,
    ::testing::Values(MemoryCase{"Pattern",
                                 true,
                                 "ORDER-77.xml",
                                 {"File pattern name. Known morphology: orders order_v2"}},
                      MemoryCase{"Folder",
                                 false,
                                 "2024_01_x.xml",
                                 {"Unknown file pattern name",
                                  "Folder name. Known morphology: orders order_v2"}}),
    [](const ::testing::TestParamInfo<MemoryCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(DetectionInstall, ParseFileFindsTheDetection) {
  CapturedConsole out;
  Session session{out.console};
  install_template_detection(session);
  ASSERT_NE(session.template_detection, nullptr);
  session.parser_state.file_full_path = "/none/here.xml";
  // Nothing has been remembered in this new session, so the lookup through the installed object
  // answers false. The path need not exist, as memory is consulted by name.
  EXPECT_FALSE(session.template_detection->if_known_morphology(session));
}

}  // namespace
}  // namespace lorvane
