// The image budget: how a user writes it, where it comes from at start-up, and the note of a
// refused size.
#include "platform/image_budget.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <thread>

namespace {

TEST(ImageBudget, ParsesCountsSuffixesAndSizes) {
  const struct {
    const char* text;
    std::optional<uint64_t> pixels;
  } cases[] = {
      {"1000", 1000},          {"16M", uint64_t(16) << 20}, {"2k", 2048},
      {"1G", uint64_t(1) << 30}, {"4000x3000", 12000000}, {"4000X3000", 12000000},
      {"0", std::nullopt},     {"", std::nullopt},          {"-5", std::nullopt},
      {"12q", std::nullopt},   {"x300", std::nullopt},      {"300x", std::nullopt},
      {"0x300", std::nullopt}, {"1.5M", std::nullopt},      {"99999999999999999999", std::nullopt},
      {"99999999999x99999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseMaxPixels(c.text), c.pixels) << c.text;
}

TEST(ImageBudget, TheVariableOverridesTheOptionWhichOverridesTheDefault) {
  ::unsetenv(kMaxPixelsVariable);
  EXPECT_EQ(StartupMaxImagePixels(0), kDefaultMaxImagePixels);
  EXPECT_EQ(StartupMaxImagePixels(-4), kDefaultMaxImagePixels);
  EXPECT_EQ(StartupMaxImagePixels(5000), 5000u);
  ::setenv(kMaxPixelsVariable, "2M", 1);
  EXPECT_EQ(StartupMaxImagePixels(5000), uint64_t(2) << 20);
  ::setenv(kMaxPixelsVariable, "lots", 1);  // not a number: as if unset
  EXPECT_EQ(StartupMaxImagePixels(5000), 5000u);
  ::unsetenv(kMaxPixelsVariable);
}

TEST(ImageBudget, RefusalsBeyondTheBudgetNoteTheSizeForTheirThread) {
  ScopedMaxImagePixels budget(100 * 100);
  ClearTooLargeNote();
  int64_t w = 0, h = 0;
  EXPECT_TRUE(FitsImageBudget(100, 100));
  EXPECT_TRUE(FitsImageBudget(10000, 1));
  EXPECT_FALSE(TooLargeNote(w, h));
  EXPECT_FALSE(FitsImageBudget(101, 100));
  ASSERT_TRUE(TooLargeNote(w, h));
  EXPECT_EQ(w, 101);
  EXPECT_EQ(h, 100);
  // A product beyond 64 bits is refused, not wrapped round.
  EXPECT_FALSE(FitsImageBudget(int64_t(1) << 40, int64_t(1) << 40));
  // Another thread sees its own note only.
  bool otherSaw = true;
  std::thread([&] {
    int64_t a, b;
    otherSaw = TooLargeNote(a, b);
  }).join();
  EXPECT_FALSE(otherSaw);
  ClearTooLargeNote();
  EXPECT_FALSE(TooLargeNote(w, h));
}

}  // namespace
