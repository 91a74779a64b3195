/*
 * Colours text by running a list of regular expressions over it. The constructor fills the list
 * once for the chosen language, and highlightBlock, which Qt calls for a block that needs
 * colouring, applies the rules in list order. A later setFormat replaces an earlier one on the
 * same characters, so where matches overlap the order of the rules decides which colour wins.
 */
#include "app/main_window/code_highlighter.h"

namespace lorvane {

namespace {

QTextCharFormat text_format(const QColor& color, bool bold = false) {
  QTextCharFormat f;
  f.setForeground(color);
  if (bold) f.setFontWeight(QFont::Bold);
  return f;
}

}  // namespace

CodeHighlighter::CodeHighlighter(Language language, QTextDocument* document)
    : QSyntaxHighlighter(document) {
  const QColor key(30, 80, 160);
  const QColor text(150, 60, 20);
  const QColor number(20, 120, 60);
  const QColor keyword(120, 30, 140);
  switch (language) {
    case Language::Block:
      rules_.push_back({QRegularExpression(R"([^\s\[\]\(\)#"]+:)"), text_format(key, true)});
      rules_.push_back({QRegularExpression(R"(\b(none|true|false)\b)"), text_format(keyword)});
      rules_.push_back({QRegularExpression(R"(#\S*)"), text_format(keyword)});
      break;
    case Language::Json:
      rules_.push_back({QRegularExpression(R"(\b-?\d+(\.\d+)?\b)"), text_format(number)});
      rules_.push_back({QRegularExpression(R"(\b(null|true|false)\b)"), text_format(keyword)});
      break;
    case Language::Sql: {
      QRegularExpression words(
          R"(\b(INSERT|INTO|VALUES|DELETE|FROM|WHERE|UPDATE|SET|AND|OR|NULL|ON|CONFLICT|DO|NOTHING|BEGIN|COMMIT)\b)",
          QRegularExpression::CaseInsensitiveOption);
      rules_.push_back({words, text_format(keyword, true)});
      rules_.push_back({QRegularExpression(R"(\b-?\d+(\.\d+)?\b)"), text_format(number)});
      break;
    }
  }
  // Strings last, so a keyword or number inside a string keeps the string's colour.
  if (language == Language::Sql) {
    // SQL writes a quote inside a string as two quotes, so 'it''s' is matched as one string.
    rules_.push_back({QRegularExpression(R"('([^']|'')*')"), text_format(text)});
  } else if (language == Language::Block) {
    // The notation escapes with "^".
    rules_.push_back({QRegularExpression(R"("([^"^]|\^.)*")"), text_format(text)});
  } else {
    rules_.push_back({QRegularExpression(R"("([^"\\]|\\.)*")"), text_format(text)});
  }
  // A JSON key matches the string rule too, so its own rule has to come after it: in "a": "b" the
  // string rule takes both, then this one repaints "a" and the colon.
  if (language == Language::Json)
    rules_.push_back({QRegularExpression(R"("([^"\\]|\\.)*"\s*:)"), text_format(key, true)});
}

void CodeHighlighter::highlightBlock(const QString& text) {
  // A very large text (the SQL of a big document) stays plain: colouring it would cost seconds.
  if (document()->characterCount() > kLargestColoured) return;
  // Each block is matched by itself, so a rule cannot match across two blocks.
  for (const Rule& rule : rules_) {
    auto it = rule.pattern.globalMatch(text);
    while (it.hasNext()) {
      const auto match = it.next();
      setFormat(static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedLength()),
                rule.format);
    }
  }
}

}  // namespace lorvane
