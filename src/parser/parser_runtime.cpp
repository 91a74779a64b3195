/*
 * Builds a session's parser state when the inline accessor finds none.
 */
#include "parser/parser_runtime.h"

namespace lorvane {

ParserRuntime& make_parser_runtime(Session& session) {
  // Repeat calls keep the existing state.
  if (!session.parser_runtime) session.parser_runtime = std::make_shared<ParserRuntime>();
  return *session.parser_runtime;
}

}  // namespace lorvane
