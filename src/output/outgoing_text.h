// Text that leaves the program (SQL text, bound parameters, JSON) is well-formed UTF-8 without
// NUL characters. XML allows neither, yet files from the field hold both: a NUL cuts a value in
// the database and, in a .sql file, makes the command-line clients drop the rest of the line, so
// the document's own text would run as SQL. Each NUL and each ill-formed sequence becomes
// U+FFFD; an ill-formed sequence is replaced as the JSON writer replaces it (its longest
// well-formed beginning, or its first byte, gives one U+FFFD), so the SQL text, the bound values
// and the JSON of one document hold the same text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/session.h"
#include "store/utf8_check.h"
#include "store/value.h"

namespace lorvane {

// The text with each NUL and each ill-formed sequence replaced by U+FFFD.
std::string mended_text(std::string_view text);
void append_mended_text(std::string& out, std::string_view text);
// Appends the text between two `quote`s (an ASCII character other than NUL) with each quote
// inside doubled, mended first when it needs it; one pass over a text that does not.
void append_quoted_outgoing(std::string& out, std::string_view text, char quote);
// The same for a text known to need no mending (Value::known_outgoing_text): only the quotes.
void append_quoted_known_outgoing(std::string& out, std::string_view text, char quote);

// Mends, in place, every string and file value of a document (the values of key/value blocks
// and maps at any depth). Returns the keys whose values were mended, each once, in the order
// they were met (a value outside a key/value pair counts under the empty name).
std::vector<std::string> mend_document_text(Value& document);

// mend_document_text on session.data; when something was mended, prints one warning that names
// the keys.
void mend_outgoing_document(Session& session);

}  // namespace lorvane
