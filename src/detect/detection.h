// Template detection: installs the detection that parse-file calls into a Session.
#pragma once

#include "core/session.h"

namespace lorvane {

void install_template_detection(Session& session);

}  // namespace lorvane
