// create-new-project: a new project folder with the configuration and job templates, empty data
// templates, empty rule files and an empty "ignores" folder. The new project is not opened.
#pragma once

#include <string_view>

#include "core/session.h"

namespace lorvane {

enum class CreateOutcome {
  Created,
  AlreadyExists,  // nothing was changed
  Refused,        // the name is not a plain folder name
  Failed,         // a folder or file could not be written (the message says which)
};

CreateOutcome create_new_project(Session& session, std::string_view project_name);

}  // namespace lorvane
