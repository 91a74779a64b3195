/*
 * Plugs template detection into a Session through an adapter that forwards to the free functions
 * and keeps one DetectionFiles, so loaded files carry over from document to document.
 */
#include "detect/detection.h"

#include <memory>

#include "detect/detection_files.h"
#include "detect/morphology_analize.h"
#include "detect/morphology_memory.h"

namespace lorvane {

namespace {

class MorphologyDetection : public TemplateDetection {
 public:
  explicit MorphologyDetection(bool project_files_kept) : files_(project_files_kept) {}
  bool if_known_morphology(Session& session) override {
    return lorvane::if_known_morphology(session);
  }
  MaybeError morphology_analize(Session& session) override {
    // The qualified name is needed: unqualified, it would find this member.
    return lorvane::morphology_analize(session, &files_);
  }

 private:
  DetectionFiles files_;
};

}  // namespace

void install_template_detection(Session& session, bool project_files_kept) {
  session.template_detection = std::make_shared<MorphologyDetection>(project_files_kept);
}

}  // namespace lorvane
