#include "detect/detection.h"

#include <memory>

#include "detect/detection_files.h"
#include "detect/morphology_analize.h"
#include "detect/morphology_memory.h"

namespace lorvane {

namespace {

class MorphologyDetection : public TemplateDetection {
 public:
  bool if_known_morphology(Session& session) override {
    return lorvane::if_known_morphology(session);
  }
  MaybeError morphology_analize(Session& session) override {
    return lorvane::morphology_analize(session, &files_);
  }

 private:
  DetectionFiles files_;
};

}  // namespace

void install_template_detection(Session& session) {
  session.template_detection = std::make_shared<MorphologyDetection>();
}

}  // namespace lorvane
