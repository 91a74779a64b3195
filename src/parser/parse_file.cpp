#include "parser/parse_file.h"

namespace lorvane {

MaybeError parse_file(Session&, bool) { return make_error("parse-file is not available yet"); }

}  // namespace lorvane
