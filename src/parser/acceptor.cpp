#include "parser/acceptor.h"

namespace lorvane {

Value evaluate_acceptor_as_function(const Value&, const Value&) {
  return Value();
}

}  // namespace lorvane
