// "config.txt" evaluated into the typed record Config. The file is a key/value block; true,
// false and none become logic and none, strings and numbers stand as they are. A key absent
// from the file keeps the default of a new project; a later key of the same name wins; keys the
// record does not know are ignored. A value of the wrong kind is refused with a message naming
// the file and the key, and then no field is taken from the file at all; so is a source or target
// database that the connection step does not know ("Unkonow DB:" and the value).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/error.h"
#include "core/session.h"
#include "store/config.h"
#include "store/value.h"

namespace lorvane {

struct EvaluatedConfig {
  std::optional<Config> config;  // set on success
  std::string error;             // one line, set on failure
};

// Evaluates a key/value block read from `file` (the file is only named in messages).
EvaluatedConfig evaluate_config(const Value& block, const std::filesystem::path& file);

// load-job-config: reads the open project's "config.txt" into session.config. When the file is
// missing, unreadable or refused, prints the message, returns it and leaves session.config
// unchanged; without an open project returns ProjectNotOpen and prints nothing.
MaybeError load_job_config(Session& session);

}  // namespace lorvane
