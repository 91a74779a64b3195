// The texts a new project's "config.txt" and "job.txt" start with. Users read and edit these
// files by hand, so their layout and comments are part of the program's face.
#pragma once

#include <string_view>

namespace lorvane {

std::string_view config_template();
std::string_view job_template();

}  // namespace lorvane
