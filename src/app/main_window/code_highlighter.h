// Syntax colouring of the template (block notation), JSON and SQL areas: keys, strings,
// numbers and keywords.
#pragma once

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <vector>

namespace lorvane {

class CodeHighlighter final : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  enum class Language { Block, Json, Sql };
  CodeHighlighter(Language language, QTextDocument* document);
  static constexpr int kLargestColoured = 2'000'000;  // characters

 protected:
  void highlightBlock(const QString& text) override;

 private:
  struct Rule {
    QRegularExpression pattern;
    QTextCharFormat format;
  };
  std::vector<Rule> rules_;
};

}  // namespace lorvane
