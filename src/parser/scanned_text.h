// Gives the pages of a document's text back to the system once the scan has passed them, so
// that a large document's bytes and its tree are not held at full size together. The scan never
// looks back past the token it is on, and its events copy what they keep.
#pragma once

#include <cstddef>
#include <string_view>

namespace lorvane {

struct ScannedTextRelease {
  // Texts shorter than this are kept whole: there is little to gain.
  std::size_t from_size = std::size_t{16} << 20;
  // Pages this far behind the scan stay, for whatever the current token's events still read.
  std::size_t kept_behind = std::size_t{1} << 20;
  // How far the scan moves on between two releases.
  std::size_t step = std::size_t{4} << 20;
};

// The releases of one scan over `text`, a buffer the caller owns and reads no more once the
// scan is over (released pages read as zeros).
class ScannedTextPages {
 public:
  ScannedTextPages(std::string_view text, const ScannedTextRelease& settings);
  bool applies() const { return applies_; }
  std::size_t step() const { return settings_.step; }
  // The scan's next token starts at `offset`: the whole pages far enough before it go.
  void passed(std::size_t offset);

 private:
  std::string_view text_;
  ScannedTextRelease settings_;
  bool applies_;
  std::size_t released_ = 0;  // the text's bytes before this offset went (whole pages)
};

}  // namespace lorvane
