#include "parser/parse_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <thread>

#include <fmt/chrono.h>

#include "parser/chain_maintenance.h"
#include "parser/file_identity.h"
#include "parser/fill.h"
#include "parser/ignore_list.h"
#include "parser/injection.h"
#include "parser/parser_fixture.h"
#include "parser/parser_runtime.h"

namespace lorvane::testing {
namespace {

ParserCase numbers_case() {
  ParserCase c;
  c.template_text = "number: none lot: [price: none]";
  c.matching = "number: [\"r number\"] price: [\"r lot price\"]";
  c.grow = "lot: [\"lot\"]";
  c.injection = "enumerate-nodes: [lot]";
  return c;
}

class RecordingUi : public UiHooks {
 public:
  void add_unknown_chain_line(std::string_view line) override { lines.emplace_back(line); }
  void set_message_line(std::string_view text) override { message = text; }
  void remove_unknown_chain_line(std::size_t index) override { removed.push_back(index); }
  void count_unknown_chain_again(std::size_t index) override { counted.push_back(index); }
  std::vector<std::string> lines;
  std::vector<std::size_t> removed;
  std::vector<std::size_t> counted;
  std::string message;
};

TEST(ParseFileTest, MissingProjectPathOrFile) {
  ParserFixture f(numbers_case());
  std::vector<std::string> alerts;
  f.session.alert = [&](Session&, std::string_view text) { alerts.emplace_back(text); };

  f.session.project_state.project_name.reset();
  EXPECT_FALSE(parse_file(f.session));
  EXPECT_EQ(f.out.text(), "You should open Project before start parsing\n");

  f.session.project_state.project_name = "demo";
  f.out.clear();
  auto error = parse_file(f.session);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), "File-Not-Found");
  EXPECT_EQ(f.out.text(), "[ERROR] XML File not specified: none\n");

  f.out.clear();
  f.session.parser_state.file_full_path = (f.dir / "absent.xml").string();
  error = parse_file(f.session);
  ASSERT_TRUE(error);
  EXPECT_EQ(f.out.text(), "[ERROR] File do not exists: " + (f.dir / "absent.xml").string() + "\n");
  EXPECT_EQ(alerts, (std::vector<std::string>{"File-Not-Found", "File-Not-Found"}));
}

TEST(ParseFileTest, SizeLineAndTimingLine) {
  ParserFixture f(numbers_case());
  std::string xml = "<r><number>1</number></r>";
  xml += std::string(12900 - xml.size(), ' ');
  EXPECT_FALSE(f.parse(xml));
  const auto path = (f.dir / "input.xml").string();
  EXPECT_NE(f.out.text().find(path + " size: 0.0123MB\n"), std::string::npos) << f.out.text();
  EXPECT_NE(f.out.text().find("Reading: " + path + "\n"), std::string::npos);
  EXPECT_NE(f.out.text().find("Parsing time: 0:00:0"), std::string::npos);
}

// The fill index is freed when a parse ends; a fill pass after it (a window action) still
// finds the first unfilled slot of data as it stands.
TEST(ParseFileTest, AFillAfterTheParsePlacesInDataAsItStands) {
  ParserFixture f(numbers_case());
  EXPECT_FALSE(f.parse("<r><lot><price>1</price></lot><lot><price>2</price></lot></r>"));
  const std::string parsed = f.data_text();
  EXPECT_NE(parsed.find("price: \"2\""), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("number: none"), std::string::npos) << parsed;
  data_walk_in_root(f.session, Value::set_word("number"), Value::string("N-1"));
  std::string expected = parsed;
  expected.replace(expected.find("number: none"), 12, "number: \"N-1\"");
  EXPECT_EQ(f.data_text(), expected);
}

TEST(ParseFileTest, SameContentIsNotParsedTwiceUntilTheChecksumIsReset) {
  ParserFixture f(numbers_case());
  EXPECT_FALSE(f.parse("<r><number>1</number></r>"));
  const std::string first = f.data_text();
  f.session.data.as_block().values()[1] = Value::string("changed");
  f.out.clear();
  EXPECT_FALSE(f.parse("<r><number>1</number></r>", "copy.xml"));
  EXPECT_NE(f.out.text().find("[Warning] File already parsed!\n"), std::string::npos);
  EXPECT_EQ(form(f.session.data.as_block().values()[1]), "changed");

  f.session.parser_state.file_checksum.reset();  // what every rule-file write does
  EXPECT_FALSE(f.parse("<r><number>1</number></r>"));
  EXPECT_EQ(f.data_text(), first);
}

TEST(ParseFileTest, UnknownChainsAlertWindowAndLog) {
  ParserFixture f(numbers_case());
  RecordingUi ui;
  f.session.ui = &ui;
  std::vector<std::string> alerts;
  f.session.alert = [&](Session&, std::string_view text) { alerts.emplace_back(text); };
  f.session.parser_state.log_unknown_tags = true;
  const std::string long_value(60, 'x');
  EXPECT_FALSE(f.parse("<r><number>1</number><odd>" + long_value + "</odd><a><b>2</b></a></r>"));
  EXPECT_EQ(f.session.parser_state.unknown_tag_list,
            (std::vector<std::string>{"[\"r\" \"odd\"]", "[\"r\" \"a\" \"b\"]"}));
  ASSERT_EQ(ui.lines.size(), 2u);
  EXPECT_EQ(ui.lines[0], "[\"r\" \"odd\"]: " + std::string(45, 'x'));
  EXPECT_EQ(ui.message, "Some Unknown tags!");
  EXPECT_EQ(alerts, std::vector<std::string>{"unknown-tags"});
  const auto log = f.session.folders.log_folder / "demo_unknown_tags.txt";
  EXPECT_EQ(read_text(log), "\"r odd\"\n\"r a b\"\n");

  // With the window, every parse starts with an empty list; the log is rewritten.
  EXPECT_FALSE(f.parse("<r><c>1</c></r>"));
  EXPECT_EQ(read_text(log), "\"r c\"\n");
}

// A chain met again is told to the window by its line's place; a line the window removed
// mid-parse moves the places of the lines after it. Without a window the list is the same.
TEST(ParseFileTest, TheWindowHearsOfEachRepeatOfAnUnknownChain) {
  const std::string xml =
      "<r><odd>1</odd><a><b>2</b></a><odd>3</odd><number>4</number><odd>5</odd><c>6</c></r>";
  const std::vector<std::string> listed{"[\"r\" \"odd\"]", "[\"r\" \"a\" \"b\"]", "[\"r\" \"c\"]"};
  {
    ParserFixture f(numbers_case());
    RecordingUi ui;
    f.session.ui = &ui;
    EXPECT_FALSE(f.parse(xml));
    EXPECT_EQ(f.session.parser_state.unknown_tag_list, listed);
    EXPECT_EQ(ui.lines.size(), 3u);
    EXPECT_EQ(ui.counted, (std::vector<std::size_t>{1, 1}));
    // The next file counts anew.
    EXPECT_FALSE(f.parse("<r><c>1</c><c>2</c></r>"));
    EXPECT_EQ(ui.counted, (std::vector<std::size_t>{1, 1, 1}));
  }
  {
    // The window removes the first line once the second is listed: "odd" is gone from the list,
    // so it is listed again, after the others.
    class RemovingUi : public RecordingUi {
     public:
      explicit RemovingUi(Session& s) : session(s) {}
      void process_events_once() override {
        if (lines.size() == 2 && !done) {
          done = true;
          remove_from_unknow_list(session, 1);
        }
      }
      Session& session;
      bool done = false;
    };
    ParserFixture f(numbers_case());
    RemovingUi ui(f.session);
    f.session.ui = &ui;
    EXPECT_FALSE(f.parse(
        "<r><odd>1</odd><a><b>2</b></a><number>0</number><a><b>3</b></a><odd>4</odd><a><b>5</b>"
        "</a><odd>6</odd></r>"));
    EXPECT_EQ(f.session.parser_state.unknown_tag_list,
              (std::vector<std::string>{"[\"r\" \"a\" \"b\"]", "[\"r\" \"odd\"]"}));
    EXPECT_EQ(ui.removed, (std::vector<std::size_t>{1}));
    EXPECT_EQ(ui.counted, (std::vector<std::size_t>{1, 1, 2}));
  }
  {
    // Past the list's cap a repeat of a listed chain is still counted.
    ParserFixture f(numbers_case());
    RecordingUi ui;
    f.session.ui = &ui;
    std::string deep = "<r><odd>1</odd>";
    for (int i = 0; i < 4000; ++i) deep += "<level_with_a_long_name_" + std::to_string(i) + ">v";
    for (int i = 3999; i >= 0; --i) deep += "</level_with_a_long_name_" + std::to_string(i) + ">";
    EXPECT_FALSE(f.parse(deep + "<odd>2</odd></r>"));
    EXPECT_NE(f.out.text().find("[WARNING] Unknown tag chains past 16 MB are not listed\n"),
              std::string::npos);
    EXPECT_EQ(ui.counted, (std::vector<std::size_t>{1}));
  }
  {
    ParserFixture f(numbers_case());
    EXPECT_FALSE(f.parse(xml));
    EXPECT_EQ(f.session.parser_state.unknown_tag_list, listed);
  }
}

TEST(ParseFileTest, WithoutWindowTheUnknownListGrowsOverARun) {
  ParserFixture f(numbers_case());
  EXPECT_FALSE(f.parse("<r><odd>1</odd></r>"));
  EXPECT_FALSE(f.parse("<r><odd>2</odd><even>2</even></r>"));
  EXPECT_EQ(f.session.parser_state.unknown_tag_list,
            (std::vector<std::string>{"[\"r\" \"odd\"]", "[\"r\" \"even\"]"}));
}

// A value at every level of a deep nesting makes as many unknown chains as levels, each as long
// as its depth: the list stops at its cap with one warning instead of growing with the square
// of the input.
TEST(ParseFileTest, TheUnknownListOfADeepDocumentStopsAtItsCap) {
  ParserFixture f(numbers_case());
  const int depth = 4000;
  std::string xml = "<r>";
  for (int i = 0; i < depth; ++i) xml += "<level_with_a_long_name_" + std::to_string(i) + ">v";
  for (int i = depth - 1; i >= 0; --i) xml += "</level_with_a_long_name_" + std::to_string(i) + ">";
  xml += "</r>";
  EXPECT_FALSE(f.parse(xml));
  const auto& list = f.session.parser_state.unknown_tag_list;
  std::size_t bytes = 0;
  for (const auto& entry : list) bytes += entry.size();
  EXPECT_GT(list.size(), 100u);
  EXPECT_LT(list.size(), static_cast<std::size_t>(depth));
  EXPECT_LE(bytes, UnknownChains::kListedBytesCap);
  const std::string warning = "[WARNING] Unknown tag chains past 16 MB are not listed\n";
  const std::string out = f.out.text();
  EXPECT_EQ(out.find(warning), out.rfind(warning)) << "one warning";
  EXPECT_NE(out.find(warning), std::string::npos);
}

TEST(ParseFileTest, SkipUnknownTagsRecordsNothing) {
  ParserFixture f(numbers_case());
  std::vector<std::string> alerts;
  f.session.alert = [&](Session&, std::string_view text) { alerts.emplace_back(text); };
  f.session.parser_state.skip_unknown_tags = true;
  f.session.parser_state.log_unknown_tags = true;
  EXPECT_FALSE(f.parse("<r><odd>1</odd></r>"));
  EXPECT_TRUE(f.session.parser_state.unknown_tag_list.empty());
  EXPECT_TRUE(alerts.empty());
  EXPECT_FALSE(std::filesystem::exists(f.session.folders.log_folder / "demo_unknown_tags.txt"));
}

TEST(ParseFileTest, MissingIgnoreFileIsReportedOncePerFile) {
  ParserCase c = numbers_case();
  c.ignores = "<missing>";
  ParserFixture f(c);
  EXPECT_FALSE(f.parse("<r><odd>1</odd><odd>2</odd></r>"));
  const std::string line =
      "[ERROR] Path do not exits: " + (f.project_folder / "ignores" / "notice.txt").string() + "\n";
  const std::string out = f.out.text();
  const auto first = out.find(line);
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find(line, first + 1), std::string::npos) << "not once per value";
  EXPECT_TRUE(f.session.parser_state.unknown_tag_list.empty());
}

TEST(ParseFileTest, AnEditedIgnoreFileApplesFromTheNextValue) {
  ParserFixture f(numbers_case());
  EXPECT_FALSE(f.parse("<r><odd>1</odd></r>"));
  EXPECT_EQ(f.session.parser_state.unknown_tag_list.size(), 1u);
  f.session.parser_state.unknown_tag_list.clear();
  write_text(f.project_folder / "ignores" / "notice.txt", "[\"R\" \"ODD\"]\n");
  EXPECT_FALSE(f.parse("<r><odd>2</odd></r>"));
  EXPECT_TRUE(f.session.parser_state.unknown_tag_list.empty());
  write_text(f.project_folder / "ignores" / "notice.txt", "[\"r\" \"other\"]\n[\"r\" \"x\"]\n");
  EXPECT_FALSE(f.parse("<r><odd>3</odd></r>"));
  EXPECT_EQ(f.session.parser_state.unknown_tag_list.size(), 1u);
}

TEST(ParseFileTest, InjectionWarningAndNoSqlSkip) {
  ParserCase c = numbers_case();
  c.injection.clear();
  ParserFixture f(c);
  EXPECT_FALSE(f.parse("<r><number>1</number></r>"));
  EXPECT_NE(f.out.text().find("[WARNING] No rule in project-state/injection-rules.lvb for "
                              "injection for section name: notice\n"),
            std::string::npos);

  ParserCase n = numbers_case();
  n.target_database = "nosql";
  ParserFixture g(n);
  EXPECT_FALSE(g.parse("<r><lot><price>1</price></lot></r>"));
  EXPECT_EQ(g.data_text(), "number: none\nlot: [price: \"1\"]");
}

TEST(ParseFileTest, FileWithoutMatchesKeepsTheRootFieldsWithoutTag) {
  ParserCase c;
  c.template_text = "tag: \"update_x\" id: #guid name: \"literal\" n: none lot: [p: none]";
  c.matching = "n: [\"r n\"]";
  ParserFixture f(c);
  EXPECT_FALSE(f.parse("<r><other>1</other></r>"));
  EXPECT_EQ(f.data_text(), "id: #guid\nname: \"literal\"\nn: none");
}

TEST(ParseFileTest, TriggersAgainstTheTemplateNestingReportTheNodeAndKeepData) {
  ParserCase c;
  c.template_text = "a: [b: [e: [v: none]]] c: [y: none z: none d: [q: none]]";
  c.matching = "v: [\"r c e v\"]";
  c.grow = "a: [\"a\"] b: [\"b\"] c: [\"c\"] d: [\"d\"] e: [\"e\"]";
  c.ignores = "[\"r\" \"c\" \"e\" \"x\"]";
  for (const bool reference : {false, true}) {
    ParserFixture f(c);
    parser_runtime(f.session).use_reference_walk = reference;
    const auto error = f.parse("<r><a></a><c><d></d><e><v>1</v></e><e></e></c></r>");
    ASSERT_TRUE(error);
    EXPECT_NE(error->message().find("Node e can not grow"), std::string::npos);
    EXPECT_EQ(f.data_text(), "a: []\nc: [y: none z: none d: [q: none] b: []]");
    // Reported once per node and file.
    const std::string out = f.out.text();
    EXPECT_EQ(out.find("[ERROR] Node e"), out.rfind("[ERROR] Node e"));
  }
}

// Every instance starts from the template's defaults and owns its texts: a text changed in place
// in one instance leaves the other instances, the template and the next file's instances alone.
TEST(ParseFileTest, GrownInstancesOwnTheirDefaultTexts) {
  ParserCase c;
  c.template_text = "lot: [name: \"literal\" p: none]";
  c.matching = "p: [\"r lot p\"]";
  c.grow = "lot: [\"lot\"]";
  ParserFixture f(c);
  const auto lot_names = [&f] {
    std::vector<Value*> names;
    for (auto& v : f.session.data.as_block().values()) {
      if (v.is_block()) names.push_back(&v.as_block().values()[1]);
    }
    return names;
  };
  ASSERT_FALSE(f.parse("<r><lot><p>1</p></lot><lot><p>2</p></lot></r>", "one.xml"));
  auto names = lot_names();
  ASSERT_EQ(names.size(), 2u);
  names[0]->as_string() += " changed";
  EXPECT_EQ(names[1]->as_string(), "literal");
  EXPECT_EQ(form(f.session.data_pointer), "lot: [name: \"literal\" p: none]");
  ASSERT_FALSE(f.parse("<r><lot><p>3</p></lot></r>", "two.xml"));
  EXPECT_EQ(f.data_text(), "lot: [name: \"literal\" p: \"3\"]");
}

// A root with two scalars and lots of items, for the injection steps.
ParserCase lots_and_items_case() {
  ParserCase c;
  c.template_text = "number: none title: none lot: [price: none item: [q: none]]";
  c.matching =
      "number: [\"r number\"] title: [\"r title\"] price: [\"r lot price\"] q: [\"r lot item q\"]";
  c.grow = "lot: [\"lot\"] item: [\"item\"]";
  return c;
}
constexpr const char* kLotsAndItems =
    "<r><number>7</number><lot><price>1</price><item><q>a</q></item><item><q>b</q></item></lot>"
    "<title>n</title><lot><price>2</price><item><q>c</q></item></lot></r>";

// The injections to every child and the enumerations give the pairs and order of the rules run
// one by one in rule order, each putting its pair at the head: also where the injected names
// repeat or one is the enumeration's own key.
TEST(ParseFileTest, HeadPairsEqualTheRulesRunOneByOne) {
  struct Case {
    const char* every;
    const char* enumerate;
  };
  const Case cases[] = {
      {"number", "lot item"}, {"number title", "lot"},   {"title number", "item lot"},
      {"item_number", "lot"}, {"number number", "item"},
  };
  const ParserCase c = lots_and_items_case();
  const std::string xml = kLotsAndItems;
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.every) + " / " + k.enumerate);
    ParserCase with_rules = c;
    with_rules.injection = std::string("inject-tag-to-every-children: [") + k.every +
                           "] enumerate-nodes: [" + k.enumerate + "]";
    ParserFixture f(with_rules);
    ASSERT_FALSE(f.parse(xml));

    ParserFixture one_by_one(c);
    ASSERT_FALSE(one_by_one.parse(xml));
    const Value every = fixture_detail::read_or_throw(k.every);
    const Value enumerate = fixture_detail::read_or_throw(k.enumerate);
    for (const auto& name : every.as_block().values())
      inject_tags(one_by_one.session, name, InjectMode::ToEachBelow);
    for (const auto& name : enumerate.as_block().values()) enumerate_data(one_by_one.session, name);
    EXPECT_EQ(f.data_text(), one_by_one.data_text());
    EXPECT_NE(f.data_text().find("item_number: 1"), std::string::npos);
  }
}

// The change rules act in the injections' walk where their own walks, run after it one by one
// in rule order, give the same values: on injected and numbered pairs, under the block entered
// last, one rule after another on the same pair; a rule that makes a pair a block is walked
// into by the next rule.
TEST(ParseFileTest, ChangeRulesEqualTheirWalksRunOneByOne) {
  struct Case {
    const char* every;
    const char* changes;
  };
  const Case cases[] = {
      {"number", "number: [\"7\" \"8\"]"},
      {"number", "\"lot>number\" [\"7\" \"x\"] item_number: [1 100]"},
      {"number", "price: [\"1\" \"2\"] price: [\"2\" \"3\"] \"item>q\" [\"b\" none]"},
      {"number price", "\"lot>price\" [\"1\" \"x\"]"},
      {"number", "title: [\"n\" [a \"b\"]] a: [\"b\" \"c\"]"},
      {"number number", "number: [\"7\" \"8\"] \"lot>price\" [\"2\" \"9\"]"},
  };
  const ParserCase c = lots_and_items_case();
  const std::string xml = kLotsAndItems;
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.every) + " / " + k.changes);
    ParserCase with_rules = c;
    with_rules.injection = std::string("inject-tag-to-every-children: [") + k.every +
                           "] enumerate-nodes: [item] change-value-for-this-tag: [" + k.changes +
                           "]";
    ParserFixture f(with_rules);
    ASSERT_FALSE(f.parse(xml));

    ParserFixture one_by_one(c);
    ASSERT_FALSE(one_by_one.parse(xml));
    const std::string before = one_by_one.data_text();
    const Value every = fixture_detail::read_or_throw(k.every);
    for (const auto& name : every.as_block().values())
      inject_tags(one_by_one.session, name, InjectMode::ToEachBelow);
    enumerate_data(one_by_one.session, Value::word("item"));
    const Value changes = fixture_detail::read_or_throw(k.changes);
    const auto& rules = changes.as_block().values();
    for (std::size_t i = 0; i + 1 < rules.size(); i += 2)
      change_value_to_value(one_by_one.session, rules[i], rules[i + 1]);
    EXPECT_EQ(f.data_text(), one_by_one.data_text());
    EXPECT_NE(f.data_text(), before);
  }
}

// A document that is well-formed UTF-8 without NUL gives texts the output need not mend; one
// NUL or ill-formed byte anywhere in it, even outside the values, and every text is looked at.
TEST(ParseFileTest, PlacedTextsAreKnownCleanOnlyFromACleanDocument) {
  struct Case {
    std::string xml;
    bool clean;
  };
  const Case cases[] = {
      {"<r><a>x</a><b>\xD0\xB9 y</b></r>", true},
      {"<r><a>x</a><b>\xFF</b></r>", false},
      {std::string("<r><a>x</a><b>p\0q</b></r>", 25), false},
      {"<r><a>x</a><!-- \xC3 --></r>", false},
  };
  ParserCase c;
  c.template_text = "a: none b: none";
  c.matching = "a: [\"r a\"] b: [\"r b\"]";
  for (const auto& k : cases) {
    SCOPED_TRACE(k.xml);
    ParserFixture f(c);
    ASSERT_FALSE(f.parse(k.xml));
    const Value a = lookup(f.session.data, "a");
    ASSERT_TRUE(a.is_string());
    EXPECT_EQ(a.text(), "x");
    EXPECT_EQ(a.known_outgoing_text(), k.clean);
  }
}

// Rules fixed for the run: the lookup table serves the next document while the matching rules
// are the same map, and is built anew from a map that replaced it.
TEST(ParseFileTest, RulesFixedForTheRunAreBuiltAgainFromAReplacedMap) {
  ParserCase c;
  c.template_text = "a: none b: none";
  c.matching = "a: [\"r v\"]";
  ParserFixture f(c);
  parser_runtime(f.session).rules_fixed_for_run = true;
  ASSERT_FALSE(f.parse("<r><v>1</v></r>", "one.xml"));
  EXPECT_EQ(f.data_text(), "a: \"1\"\nb: none");
  ASSERT_FALSE(f.parse("<r><v>2</v></r>", "two.xml"));
  EXPECT_EQ(f.data_text(), "a: \"2\"\nb: none");

  f.session.project_state.tags_matching_rules = fixture_detail::section_map(
      c.section, map_from_pairs(fixture_detail::read_or_throw("b: [\"r v\"]")));
  ASSERT_FALSE(f.parse("<r><v>3</v></r>", "three.xml"));
  EXPECT_EQ(f.data_text(), "a: none\nb: \"3\"");
}

TEST(GuidTest, ShapeAndUniquenessWithinOneClockTick) {
  const std::string a = simple_guid_generator();
  const std::string b = simple_guid_generator();
  EXPECT_NE(a, b);
  ASSERT_EQ(a.size(), 36u);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(a[i], '-');
    } else {
      EXPECT_TRUE(std::isdigit(a[i]) || (a[i] >= 'A' && a[i] <= 'F')) << a;
    }
  }
  EXPECT_EQ(guid_from_hex_digest("0123456789ABCDEF0123456789ABCDEF01234567"),
            "01234567-89AB-CDEF-0123-456789ABCDEF");
  EXPECT_EQ(guid_of_text("abc"), "A9993E36-4706-816A-BA3E-25717850C26C");
  EXPECT_EQ(crc32_hex("123456789"), "CBF43926");
}

// The text a GUID digests is the formatting library's "{:%d-%b-%Y/%H:%M:%S}.{:09d} #{}" of
// the local time, its nanoseconds and the counter.
TEST(GuidTest, TimeTextIsTheFormattedLocalTime) {
  const std::time_t times[] = {0,          946684800, 1798000000, 1800000000 + 86399,
                               2147483647, 4102444800};
  const long nanos[] = {0, 7, 123456789, 999999999};
  for (const std::time_t t : times) {
    for (const long n : nanos) {
      const std::tm local = fmt::localtime(t);
      const std::uint64_t counter = static_cast<std::uint64_t>(t % 1000) * 997;
      EXPECT_EQ(guid_time_text(local, n, counter),
                fmt::format("{:%d-%b-%Y/%H:%M:%S}.{:09d} #{}", local, n, counter));
    }
  }
  for (int month = 0; month < 12; ++month) {
    std::tm local{};
    local.tm_year = 126;
    local.tm_mon = month;
    local.tm_mday = 1 + month * 2;
    EXPECT_EQ(guid_time_text(local, 5, 0),
              fmt::format("{:%d-%b-%Y/%H:%M:%S}.{:09d} #{}", local, 5, std::uint64_t{0}));
  }
}

}  // namespace
}  // namespace lorvane::testing
