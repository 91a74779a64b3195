// The shared environment: use counting, and the listings of drivers and data sources.
#pragma once

#include "odbc/records.h"

namespace lorvane::odbc {

// Takes one use of the environment, opening it when it is not open.
void init_odbc(EnvironmentRecord& env);
// Gives one use back, closing the environment when the last use is returned.
void free_odbc(EnvironmentRecord& env);
// Pairs of driver description (string) and attribute map (name -> value strings), one pair
// per line.
Value get_drivers(EnvironmentRecord& env);
// Pairs of data source name and description; at most one of `user` and `system`
// (both raise script/bad-refines).
Value get_sources(EnvironmentRecord& env, bool user = false, bool system = false);
// The environment's attribute map; access/no-port-action while it has no handle.
Value environment_query(EnvironmentRecord& env);

}  // namespace lorvane::odbc
