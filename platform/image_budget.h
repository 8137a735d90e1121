// The memory budget of one image: the largest number of pixels (width x height of one level)
// a load or an image operation may make. Everything beyond it is refused from the header, or
// from the operation's result size, before any memory is taken, so a huge picture ends with its
// own message instead of the whole machine's memory.
//
// The budget belongs to the environment options; a program sets it at start-up (the variable
// QUOVEX_MAX_PIXELS overrides the option, a command-line option overrides both). It is read
// from worker threads too, hence atomic. A refusal notes the refused size for the thread that
// made it, so the message can name it (as errno names a failure's cause).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// 2^28 pixels: 16384 x 16384, one gibibyte at four bytes a pixel. A load or an operation keeps
// a few copies of a picture at most, which stays well inside a desktop machine's memory.
inline constexpr uint64_t kDefaultMaxImagePixels = uint64_t(1) << 28;
// The environment variable that overrides the option.
inline constexpr const char* kMaxPixelsVariable = "QUOVEX_MAX_PIXELS";

uint64_t MaxImagePixels();
void SetMaxImagePixels(uint64_t pixels);

// A pixel count as given by a user: a positive decimal number, optionally with the suffix
// K, M or G (powers of 1024) or written as WIDTHxHEIGHT; nullopt for anything else.
std::optional<uint64_t> ParseMaxPixels(std::string_view text);

// The budget a program starts with: QUOVEX_MAX_PIXELS when it is set and valid, otherwise the
// option's value when it is positive, otherwise the default.
uint64_t StartupMaxImagePixels(int64_t optionValue);

// Whether a width x height picture fits the budget. A refusal (a dimension above the budget or
// a product above it) notes the size for this thread.
bool FitsImageBudget(int64_t width, int64_t height);

// The size the last refusal on this thread noted; false when none was noted since the last
// ClearTooLargeNote.
bool TooLargeNote(int64_t& width, int64_t& height);
void ClearTooLargeNote();

// Sets the budget for a scope and restores the old one on exit (tests).
class ScopedMaxImagePixels {
 public:
  explicit ScopedMaxImagePixels(uint64_t pixels) : m_old(MaxImagePixels()) { SetMaxImagePixels(pixels); }
  ~ScopedMaxImagePixels() { SetMaxImagePixels(m_old); }
  ScopedMaxImagePixels(const ScopedMaxImagePixels&) = delete;
  ScopedMaxImagePixels& operator=(const ScopedMaxImagePixels&) = delete;

 private:
  uint64_t m_old;
};
