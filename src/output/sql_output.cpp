#include "output/sql_output.h"

namespace lorvane {

MaybeError data_to_sql(Session&, SqlMode) { return make_error("data-to-sql is not available yet"); }

}  // namespace lorvane
