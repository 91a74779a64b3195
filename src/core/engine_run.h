// One parse, detection or processing run at a time. The scanner holds references into the
// parser state and the rule maps, and the window's events are handled between values: an action
// that would start a second run, or change the project under a running one, asks for this guard
// first and does nothing while another run holds it.
#pragma once

#include <optional>

#include "core/session.h"

namespace lorvane {

class EngineRun {
 public:
  // The guard, or nothing while another run holds it.
  static std::optional<EngineRun> try_start(Session& session) {
    if (session.engine_run_active) return std::nullopt;
    return EngineRun(session);
  }
  EngineRun(EngineRun&& other) noexcept : session_(other.session_) { other.session_ = nullptr; }
  EngineRun(const EngineRun&) = delete;
  EngineRun& operator=(const EngineRun&) = delete;
  EngineRun& operator=(EngineRun&&) = delete;
  ~EngineRun() {
    if (session_) session_->engine_run_active = false;
  }

 private:
  explicit EngineRun(Session& session) : session_(&session) { session.engine_run_active = true; }
  Session* session_;
};

}  // namespace lorvane
