// The process-wide image budget and the per-thread note of the last refused size.
#include "platform/image_budget.h"

#include <atomic>
#include <cstdlib>
#include <string>

namespace {

// The budget starts at the default and is accessed with relaxed ordering, since it is one
// independent number and orders no other memory.
std::atomic<uint64_t> g_maxPixels{kDefaultMaxImagePixels};

// Set tells a noted size apart from no note, because width and height alone cannot.
struct Note {
  bool set = false;
  int64_t width = 0;
  int64_t height = 0;
};
// Each thread has its own note, so a refusal on one worker never overwrites the size another
// thread is about to report.
thread_local Note t_note;

// At most 19 digits keeps the result from overflowing, since 10^19 - 1 is below 2^64. Empty text
// and any non-digit give nullopt.
std::optional<uint64_t> ParseCount(std::string_view s) {
  if (s.empty() || s.size() > 19) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + uint64_t(c - '0');
  }
  return v;
}

}  // namespace

uint64_t MaxImagePixels() { return g_maxPixels.load(std::memory_order_relaxed); }

void SetMaxImagePixels(uint64_t pixels) {
  // Zero would refuse every picture, so it falls back to the default.
  g_maxPixels.store(pixels > 0 ? pixels : kDefaultMaxImagePixels, std::memory_order_relaxed);
}

std::optional<uint64_t> ParseMaxPixels(std::string_view text) {
  // Example: "4000x3000" splits at the x into 4000 and 3000, giving 12000000. "0x5" and "4000x"
  // give nullopt.
  const size_t x = text.find_first_of("xX");
  if (x != std::string_view::npos) {
    const auto w = ParseCount(text.substr(0, x)), h = ParseCount(text.substr(x + 1));
    if (!w || !h || *w == 0 || *h == 0) return std::nullopt;
    uint64_t r;
    if (__builtin_mul_overflow(*w, *h, &r)) return std::nullopt;
    return r;
  }
  // Example: "256M" drops the suffix, parses 256 and multiplies by 2^20, giving 268435456. A lone
  // "K" leaves empty text, which ParseCount refuses.
  uint64_t unit = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'k': case 'K': unit = uint64_t(1) << 10; break;
      case 'm': case 'M': unit = uint64_t(1) << 20; break;
      case 'g': case 'G': unit = uint64_t(1) << 30; break;
      default: break;
    }
    if (unit != 1) text.remove_suffix(1);
  }
  const auto n = ParseCount(text);
  uint64_t r;
  if (!n || *n == 0 || __builtin_mul_overflow(*n, unit, &r)) return std::nullopt;
  return r;
}

uint64_t StartupMaxImagePixels(int64_t optionValue) {
  // A variable that is set but invalid is passed over, and the option decides instead.
  if (const char* env = std::getenv(kMaxPixelsVariable)) {
    if (const auto v = ParseMaxPixels(env)) return *v;
  }
  return optionValue > 0 ? uint64_t(optionValue) : kDefaultMaxImagePixels;
}

bool FitsImageBudget(int64_t width, int64_t height) {
  const uint64_t budget = MaxImagePixels();
  uint64_t pixels;
  // Negative sizes and products that overflow 64 bits are refusals too, and are noted like any
  // other.
  const bool fits = width >= 0 && height >= 0 &&
                    !__builtin_mul_overflow(uint64_t(width), uint64_t(height), &pixels) && pixels <= budget;
  if (!fits) t_note = Note{true, width, height};
  return fits;
}

// Only reads this thread's note without clearing it, so repeated calls return the same size.
bool TooLargeNote(int64_t& width, int64_t& height) {
  if (!t_note.set) return false;
  width = t_note.width;
  height = t_note.height;
  return true;
}

// A default Note has set false, so TooLargeNote returns false until the next refusal.
void ClearTooLargeNote() { t_note = Note{}; }
