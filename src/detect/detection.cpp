#include "detect/detection.h"

namespace lorvane {

// Until detection lands, parse-file keeps the selected template.
void install_template_detection(Session&) {}

}  // namespace lorvane
