/*
 * Runs the scanner over small XML strings and compares what it reports, as text, with the expected
 * events; the helpers that rewrite tags, clean values and classify characters are then checked on
 * their own. Scanner and RecordingSink share one stack vector: the scanner pushes and pops element
 * names, and the sink reads the names at each value to write its chain. The stack and the pending
 * closing tag belong to the test, so what a scan leaves in them can be checked after run().
 */
#include "parser/scanner.h"

#include <gtest/gtest.h>

#include "parser/character_classes.h"
#include "parser/string_cleanup.h"
#include "parser/tag_rewriters.h"

namespace lorvane {
namespace {

// Records the scanner's events as text: "open N" for the opening-tag hook, "CHAIN = VALUE" for
// a value (the chain as the stack holds it then), with `|` between events.
class RecordingSink : public TagEventSink {
 public:
  // The stack is kept by reference: it must be the vector given to the Scanner and must outlive
  // the sink. A copy would stay empty and every chain with it.
  explicit RecordingSink(const std::vector<std::string>& stack) : stack_(stack) {}
  bool is_grow_trigger(std::string_view name) override { return name == trigger; }
  void opening_tag_hook(std::string_view name) override { add("open " + std::string(name)); }
  // The chain is joined at the moment of the event, because later closing tags change the stack.
  void value_event(std::string value) override {
    std::string chain;
    for (const auto& s : stack_) chain += (chain.empty() ? "" : " ") + s;
    add(chain + " = " + value);
  }
  std::string events;
  // Set it before run(); left empty, it matches no tag that has a name.
  std::string trigger;

 private:
  // values_only() splits on exactly this separator, so the two must change together.
  void add(const std::string& e) { events += (events.empty() ? "" : " | ") + e; }
  const std::vector<std::string>& stack_;
};

struct ScanCase {
  const char* name;
  const char* xml;
  ScanOptions options;
  const char* values;       // only the value events, "|"-separated
  const char* final_stack;  // joined by blanks
};

// Drops the hook events: "open a | open b | a b = 1" becomes "a b = 1". An event is told by its
// first word, so a case must not have a root element named "open", whose values would be dropped
// too.
std::string values_only(const std::string& events) {
  std::string out;
  std::size_t pos = 0;
  while (pos <= events.size()) {
    std::size_t end = events.find(" | ", pos);
    if (end == std::string::npos) end = events.size();
    const std::string e = events.substr(pos, end - pos);
    if (e.rfind("open ", 0) != 0 && !e.empty()) out += (out.empty() ? "" : " | ") + e;
    // For the last event, end is the text's size, so this step moves pos past it and ends the
    // loop. An empty text still makes one pass, whose empty event is skipped.
    pos = end + 3;
  }
  return out;
}

// The flags are, in order: strip namespaces, strip attributes, skip the schema version tag.
constexpr ScanOptions kStrip{true, true, true};
constexpr ScanOptions kKeepNs{false, true, true};
constexpr ScanOptions kKeepAttrs{true, false, true};

// A closing tag pops only the top of the stack: in "<a><b>1</c></a>" neither </c> nor </a> names
// "b", so "a b" remains. With attributes kept, an element that has some is not pushed itself, so
// the text of <lot id="5"> is reported under "r". A tag ends at its first >, even a quoted one,
// which leaves y">v as the value of <a t="x>y">.
const ScanCase kScanCases[] = {
    {"plain value", "<a>12</a>", kStrip, "a = 12", ""},
    {"leading blanks skip the value", "<a>  12</a>", kStrip, "", ""},
    {"indented value on the next line is skipped", "<a>\n  12\n</a>", kStrip, "", ""},
    {"ampersand is not a value start", "<a>&lt;b&gt;</a>", kStrip, "", ""},
    {"entity inside a value stays", "<a>x &lt; y</a>", kStrip, "a = x &lt; y", ""},
    {"trailing blanks kept until cleanup", "<a>x  </a>", kStrip, "a = x  ", ""},
    {"value may hold > and line breaks", "<a>x > y\nz</a>", kStrip, "a = x > y\nz", ""},
    {"letters and signs beyond ASCII start values", "<a>ёлка</a><b>€5</b><c>№1</c><d>Ärger</d>",
     kStrip, "a = ёлка | b = €5 | c = №1 | d = Ärger", ""},
    {"white space beyond ASCII does not", "<a>\u00A0x</a><b>\u3000y</b>", kStrip, "", ""},
    {"cyrillic value and tag", "<сумма>Итого</сумма>", kStrip, "сумма = Итого", ""},
    {"namespaces stripped", "<ns3:foo>1</ns3:foo>", kStrip, "foo = 1", ""},
    {"namespaces kept", "<ns3:foo>1</ns3:foo>", kKeepNs, "ns3:foo = 1", ""},
    {"declaration and export root ignored",
     "<?xml version=\"1.0\"?><export xmlns=\"urn:x\"><a>1</a></export>", kStrip, "a = 1", ""},
    {"schema version tag never pushed", "<r><notice schemeVersion=\"2\"><n>1</n></notice></r>",
     kStrip, "r n = 1", ""},
    {"schema version tag pushed when not skipped",
     "<r><notice schemeVersion=\"2\"><n>1</n></notice></r>", ScanOptions{true, true, false},
     "r notice n = 1", ""},
    // Markup that is not an element's tag leaves the stack alone; a character data section is a
    // value.
    {"a comment is skipped", "<r><!-- note <b> --><a>1</a></r>", kStrip, "r a = 1", ""},
    {"a comment before a value", "<r><a><!-- n -->1</a></r>", kStrip, "r a = 1", ""},
    {"processing instructions are skipped", "<?xml version=\"1.0\"?><?style href=\"x\"?><a>1</a>",
     kStrip, "a = 1", ""},
    {"a document type with its subset is skipped",
     "<!DOCTYPE r [<!ENTITY e \"x\">]><r><a>1</a></r>", kStrip, "r a = 1", ""},
    {"character data is a value", "<a><![CDATA[<b> & ё]]></a><c><![CDATA[  ]]></c>", kStrip,
     "a = <b> & ё", ""},
    {"an unclosed comment ends the scan", "<r><a>1</a><!-- <b>2</b>", kStrip, "r a = 1", "r"},
    {"self-closing pops the enclosing element of its name", "<item><item/></item><x>1</x>", kStrip,
     "x = 1", ""},
    {"self-closing of another name changes nothing", "<a><br/><b>1</b></a>", kStrip, "a b = 1", ""},
    {"unmatched closing tags are ignored", "<a><b>1</c></a>", kStrip, "a b = 1", "a b"},
    {"text after the last tag is never a value", "<a>1</a>tail", kStrip, "a = 1", ""},
    {"truncated tag stops the scan", "<a>1</a><b", kStrip, "a = 1", ""},
    {"attributes stripped", "<lot id=\"5\" kind=\"a b\">x</lot>", kStrip, "lot = x", ""},
    {"attributes kept become pseudo-elements", "<r><lot id=\"5\" kind=\"a b\">x</lot></r>",
     kKeepAttrs, "r lot_id = \"5\" | r lot_kind = \"a b\" | r = x", ""},
    {"tab after the name hides the element", "<r><lot\tid=\"5\">x</lot></r>", kStrip, "r = x", ""},
    {"quoted > ends the tag", "<r><a t=\"x>y\">v</a></r>", kStrip, "r a = y\">v", ""},
};

// Stack, pending tag and sink are new for each row, so an element left open in one case cannot
// lengthen the chains of the next.
TEST(ScannerTest, EventsOfSmallDocuments) {
  for (const auto& c : kScanCases) {
    std::vector<std::string> stack;
    std::optional<std::string> pending;
    RecordingSink sink(stack);
    Scanner scanner(c.options, stack, pending, sink);
    scanner.run(c.xml);
    std::string final_stack;
    for (const auto& s : stack) final_stack += (final_stack.empty() ? "" : " ") + s;
    EXPECT_EQ(values_only(sink.events), c.values) << c.name;
    EXPECT_EQ(final_stack, c.final_stack) << c.name;
  }
}

// Attributes of more names than the scanner keeps the tags of, each name met again later, and
// attributes whose pseudo-element tags need rewriting (a namespace, a marker of the version
// tag): each gives the events its own pseudo-element gives.
TEST(ScannerTest, AttributesOfManyNamesAndOfRewrittenTags) {
  std::string xml = "<r>";
  std::string expected;
  // The second round meets each name again after 19 others, so a tag that was dropped or
  // overwritten in between would show as a wrong chain.
  for (int round = 0; round < 2; ++round) {
    xml += "<e";
    for (int i = 0; i < 20; ++i) {
      const std::string n = std::to_string(i);
      xml += " a" + n + "=\"" + n + "\"";
      // The quotes are part of the expected value: the scanner hands on attribute values with
      // them, and string_cleanup() is what takes an enclosing pair off.
      expected += (expected.empty() ? "" : " | ") + std::string("r e_a") + n + " = \"" + n + "\"";
    }
    xml += ">x</e>";
    expected += " | r = x";
  }
  // a19 was last seen under "e" and must now give "f_a19", so a kept tag may not be found by the
  // attribute's name alone.
  xml += "<f a19=\"9\">w</f><lot ns:id=\"5\">y</lot><schema ver=\"2\">z</schema></r>";
  std::vector<std::string> stack;
  std::optional<std::string> pending;
  RecordingSink sink(stack);
  Scanner scanner(kKeepAttrs, stack, pending, sink);
  scanner.run(xml);
  EXPECT_EQ(
      values_only(sink.events),
      expected +
          R"( | r f_a19 = "9" | r = w | r lot_id = "5" | r = y | r schema_ver = "2" | r = z)");
  EXPECT_TRUE(stack.empty());
}

// Compares the full event text, hook calls included: each opening tag is reported once, ahead of
// the values inside it, and closing tags add no event.
TEST(ScannerTest, OpeningHookRunsBeforeThePush) {
  std::vector<std::string> stack;
  std::optional<std::string> pending;
  RecordingSink sink(stack);
  Scanner scanner(kStrip, stack, pending, sink);
  scanner.run("<a><b>1</b></a>");
  EXPECT_EQ(sink.events, "open a | open b | a b = 1");
}

// Unlike other elements with attributes, a grow trigger goes on the stack: "lot" first reports its
// own name as a value, then lot_id comes and goes as a pseudo-element below it, and "p" is still
// found under "r lot". Its closing tag then finds "lot" on top and pops it.
TEST(ScannerTest, GrowTriggerWithAttributesIsPushedAndItsNameIsAValue) {
  std::vector<std::string> stack;
  std::optional<std::string> pending;
  RecordingSink sink(stack);
  sink.trigger = "lot";
  Scanner scanner(kKeepAttrs, stack, pending, sink);
  scanner.run("<r><lot id=\"5\"><p>1</p></lot></r>");
  EXPECT_EQ(sink.events,
            "open r | open lot | r lot = lot | open lot_id | r lot lot_id = \"5\" | open p | "
            "r lot p = 1");
  EXPECT_TRUE(stack.empty());
}

// The attribute of the closing tag gives no value event of its own, and the prefix does not keep
// the tag from matching "a".
TEST(ScannerTest, MalformedClosingTagWithAttributeWaitsForTheNextValue) {
  std::vector<std::string> stack;
  std::optional<std::string> pending;
  RecordingSink sink(stack);
  Scanner scanner(kKeepAttrs, stack, pending, sink);
  scanner.run("<r><a>1</ns:a x=\"1\">2<b>3</b></r>");
  // The pending </a> pops "a" right before the next value.
  EXPECT_EQ(values_only(sink.events), "r a = 1 | r = 2 | r b = 3");
  // The pending tag must be used up by the value "2"; if it stayed, it could pop a later element
  // of the same name.
  EXPECT_FALSE(pending.has_value());
}

// A prefix goes when it directly follows the bracket or a blank, and only one per name: <a:b:c>
// keeps "b:c". Quotes are not respected as such, so 'x b:c' loses its "b:", while 'b:c' is left
// alone because the quote stands before it.
TEST(TagRewritersTest, NamespaceStripping) {
  const std::pair<const char*, const char*> cases[] = {
      {"<ns2:lot>", "<lot>"},
      {"</ns2:lot>", "</lot>"},
      {"<a xsi:type=\"b:c\">", "<a type=\"b:c\">"},
      {"<r xmlns:ns2=\"urn:x\">", "<r ns2=\"urn:x\">"},
      {"<a:b:c>", "<b:c>"},
      {"<a t='b:c'>", "<a t='b:c'>"},
      {"<a t='x b:c'>", "<a t='x c'>"},
      {"<plain>", "<plain>"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(remove_ns_from_tag(in), out) << in;
}

// The cut starts at the first blank and keeps the closing > or />. A line break does not count as
// a blank, so that tag comes back whole.
TEST(TagRewritersTest, AttributeStripping) {
  const std::pair<const char*, const char*> cases[] = {
      {"<lot id=\"5\" kind=\"a\">", "<lot>"},
      {"<lot id=\"5\"/>", "<lot/>"},
      {"</lot >", "</lot>"},
      {"<lot>", "<lot>"},
      {"<lot\nid=\"5\">", "<lot\nid=\"5\">"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(remove_attrs_from_tag(in), out) << in;
  EXPECT_EQ(remove_attrs_and_ns_from_tag("</ns:a x=\"1\">"), "</a>");
}

// Apostrophes and &quot; in either case become double quotes before the enclosing pair is removed,
// which is how 'Smith' ends as Smith. The pair stays when another quote lies inside or when
// nothing does. Only runs of blanks shrink to one; inner tabs and line breaks stay.
TEST(StringCleanupTest, Steps) {
  const std::pair<const char*, const char*> cases[] = {
      {"'Smith'", "Smith"},     {"O'Hara", "O\"Hara"},      {"a  b   c ", "a b c"},
      {"  \"a   b\"  ", "a b"}, {"\"a\"b\"", "\"a\"b\""},   {"\"\"", "\"\""},
      {"&QUOT;x&quot;", "x"},   {"a\t\tb\nc", "a\t\tb\nc"}, {"\n x \r\n", "x"},
  };
  for (const auto& [in, out] : cases) {
    std::string text = in;
    string_cleanup(text);
    EXPECT_EQ(text, out) << in;
  }
}

// This set decides on the first character after a tag only: "&lt;b" is no value, while "x &lt; y"
// is one, entity included.
TEST(CharacterClassesTest, ValueStartSet) {
  for (char32_t c : {U'a', U'Z', U'0', U'9', U'а',  U'я', U'А', U'Я', U'(', U'-', U'_', U'+', U')',
                     U'=', U'$', U'#', U'"', U'\'', U'ё', U'Ё', U'é', U'ß', U'€', U'№', U'中'})
    EXPECT_TRUE(is_value_start_char(c)) << static_cast<unsigned>(c);
  // Beyond ASCII, white space, the byte order mark and the replacement character must be refused,
  // though letters and signs there are accepted.
  for (char32_t c : {U' ', U'\t', U'.', U',', U'&', U'/', U'*', U'%', U'<', U'\u00A0', U'\u2003',
                     U'\u3000', U'\uFEFF', U'\uFFFD'})
    EXPECT_FALSE(is_value_start_char(c)) << static_cast<unsigned>(c);
  // The letters of template detection stay Latin and Cyrillic а-я, А-Я.
  for (char32_t c : {U'ё', U'é', U'€'}) EXPECT_FALSE(is_letter_char(c)) << static_cast<unsigned>(c);
}

}  // namespace
}  // namespace lorvane
