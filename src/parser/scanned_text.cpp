#include "parser/scanned_text.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace lorvane {

namespace {

std::uintptr_t page_size() {
  static const std::uintptr_t size = [] {
    const long s = ::sysconf(_SC_PAGESIZE);
    return s > 0 ? static_cast<std::uintptr_t>(s) : std::uintptr_t{4096};
  }();
  return size;
}

}  // namespace

ScannedTextPages::ScannedTextPages(std::string_view text, const ScannedTextRelease& settings)
    : text_(text),
      settings_(settings),
      applies_(!text.empty() && text.size() >= settings.from_size) {}

void ScannedTextPages::passed(std::size_t offset) {
  if (!applies_ || offset <= settings_.kept_behind) return;
  const std::uintptr_t page = page_size();
  const auto base = reinterpret_cast<std::uintptr_t>(text_.data());
  // Only pages wholly inside the text: its first page may hold other data.
  const std::uintptr_t from = (base + released_ + page - 1) & ~(page - 1);
  const std::uintptr_t to = (base + offset - settings_.kept_behind) & ~(page - 1);
  if (to <= from) return;
  // A refusal only keeps the pages; the text is read no more either way.
  (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  released_ = to - base;
}

}  // namespace lorvane
