// Parts of a batch run: the partition of the input list, the histogram file and its checks, and
// joining part logs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/batch_log_merge.h"
#include "batch/batch_runner.h"
#include "reduce/histogram_file.h"

// Every split of 0 to 23 files into 1 to 7 parts is checked; each part is the half-open range from
// first to last.
TEST(BatchShard, PartsCoverEveryFileOnceInOrder) {
  for (size_t total = 0; total <= 23; ++total) {
    for (int n = 1; n <= 7; ++n) {
      std::vector<int> seen(total, 0);
      size_t expectFirst = 0;
      for (int i = 0; i < n; ++i) {
        size_t first = 0, last = 0;
        ShardRange(total, i, n, first, last);
        EXPECT_EQ(first, expectFirst) << total << " " << i << "/" << n;  // consecutive, in order
        ASSERT_LE(first, last);
        ASSERT_LE(last, total);
        // Parts differ in size by one at most.
        EXPECT_LE(last - first, total / size_t(n) + 1);
        for (size_t k = first; k < last; ++k) ++seen[k];
        expectFirst = last;
      }
      EXPECT_EQ(expectFirst, total);
      for (size_t k = 0; k < total; ++k) EXPECT_EQ(seen[k], 1) << "file " << k << " of " << total << ", " << n;
    }
  }
  size_t first = 1, last = 1;
  // Part index 3 of 3 is out of range and gives an empty range.
  ShardRange(10, 3, 3, first, last);  // no such part
  EXPECT_EQ(first, last);
}

namespace {

// Group 0 holds three colours and group 3 holds one; the weights 70000 and 123456789012 exceed 16
// and 32 bits, so the round trip checks that weights keep their full width.
CommonHistograms Sample() {
  CommonHistograms h;
  h.alphaSeen = true;
  h.settingsKey = 0x1122334455667788ull;
  h.images = 3;
  h.groups[0] = {{0x00000001u, 0, 5}, {0x00FF0000u, 0, 70000}, {0xFF000000u, 0, 1}};
  h.groups[3] = {{0x12345678u, 0, 123456789012.0}};
  return h;
}

}  // namespace

TEST(HistogramFile, RoundTripAndEveryKindOfDamageHasItsOwnMessage) {
  std::string bytes;
  ASSERT_EQ(EncodeHistograms(Sample(), bytes), HistFileResult::Ok);
  CommonHistograms back;
  ASSERT_EQ(DecodeHistograms(bytes, back), HistFileResult::Ok);
  EXPECT_TRUE(back.alphaSeen);
  EXPECT_EQ(back.settingsKey, Sample().settingsKey);
  EXPECT_EQ(back.images, 3u);
  ASSERT_EQ(back.groups[0].size(), 3u);
  EXPECT_EQ(back.groups[0][1].weight, 70000.0);
  EXPECT_EQ(back.groups[3][0].weight, 123456789012.0);

  // Returns a copy of the encoded bytes with the 0x40 bit of one byte flipped.
  auto flipped = [&](size_t at) {
    std::string b = bytes;
    b[at] = char(b[at] ^ 0x40);
    return b;
  };
  std::string version = bytes;
  // A different value at byte 8 must be reported as a version mismatch.
  version[8] = 2;
  std::string unordered = bytes;  // group 0's second colour made smaller than its first
  // The header fields add up to 40 bytes, the offset where group 0's first entry starts.
  const size_t firstEntry = 8 + 4 + 4 + 8 + 8 + 4 + 4;
  unordered[firstEntry + 12] = 0;
  unordered[firstEntry + 12 + 2] = 0;
  const struct {
    const char* name;
    std::string bytes;
    HistFileResult expect;
  } cases[] = {
      {"empty", "", HistFileResult::NotHistogram},
      {"another file", "\x89PNG\r\n\x1a\n0000", HistFileResult::NotHistogram},
      {"other version", version, HistFileResult::Version},
      {"cut in the header", bytes.substr(0, 20), HistFileResult::Truncated},
      {"cut in the entries", bytes.substr(0, bytes.size() - 30), HistFileResult::Truncated},
      {"cut before the checksum", bytes.substr(0, bytes.size() - 2), HistFileResult::Truncated},
      {"a weight changed", flipped(firstEntry + 4), HistFileResult::Damaged},
      {"colours out of order", unordered, HistFileResult::Damaged},
      {"bytes after the end", bytes + "x", HistFileResult::Damaged},
  };
  std::vector<std::string> texts;
  for (const auto& c : cases) {
    CommonHistograms h;
    EXPECT_EQ(DecodeHistograms(c.bytes, h), c.expect) << c.name;
    // Each message quotes the file path, and the comparisons below show that different results
    // give different texts.
    texts.push_back(HistFileResultText(c.expect, "/x/a.qvh"));
    EXPECT_NE(texts.back().find("\"/x/a.qvh\""), std::string::npos) << c.name;
  }
  EXPECT_NE(texts[0], texts[2]);
  EXPECT_NE(texts[2], texts[3]);
  EXPECT_NE(texts[3], texts[6]);

  // A huge entry count in a short file is refused before anything is allocated.
  std::string huge = bytes.substr(0, firstEntry - 4) + std::string("\xff\xff\xff\xff", 4);
  CommonHistograms h;
  EXPECT_EQ(DecodeHistograms(huge, h), HistFileResult::Truncated);

  // Weights that are not whole numbers are never written.
  CommonHistograms frac = Sample();
  frac.groups[0][0].weight = 0.5;
  // A weight of 0.5 makes encoding fail with NotWhole.
  EXPECT_EQ(EncodeHistograms(frac, bytes), HistFileResult::NotWhole);
}

TEST(HistogramFile, MergeIsExactAndRefusesOtherSettings) {
  CommonHistograms a = Sample(), b = Sample();
  b.alphaSeen = false;
  b.groups[0] = {{0x00000001u, 0, 1}, {0x00000002u, 0, 2}};
  CommonHistograms ab = a, ba = b;
  // The merge runs in both orders and the encodings must match byte for byte, so merge order never
  // changes the result.
  ASSERT_TRUE(MergeCommonHistograms(ab, b));
  ASSERT_TRUE(MergeCommonHistograms(ba, a));
  std::string x, y;
  ASSERT_EQ(EncodeHistograms(ab, x), HistFileResult::Ok);
  ASSERT_EQ(EncodeHistograms(ba, y), HistFileResult::Ok);
  EXPECT_EQ(x, y);
  // alphaSeen is true if either side saw alpha; the image counts add, 3 + 3 = 6, and colour
  // 0x00000001 adds up to 5 + 1 = 6.
  EXPECT_TRUE(ab.alphaSeen);
  EXPECT_EQ(ab.images, 6u);
  EXPECT_EQ(ab.groups[0][0].weight, 6.0);

  CommonHistograms other = Sample();
  other.settingsKey ^= 1;
  CommonHistograms before = a;
  // A different settingsKey refuses the merge and leaves a's counts untouched.
  EXPECT_FALSE(MergeCommonHistograms(a, other));
  EXPECT_EQ(a.images, before.images);
}

namespace {

// Builds one part's log with a fixed header, the given input folder, a body, an end marker and a
// result line; merged logs are compared against the same layout.
std::string Log(const std::string& folder, const std::string& body, const std::string& result) {
  return "--------------------------------\r\nQuovex 一括変換\r\n--------------------------------\r\n\r\n"
         "変換動作 ： 上下反転\r\n\r\n読込元フォルダ\r\n\"" +
         folder + "\"\r\n\r\n保存先フォルダ\r\n\"/o\"\r\n\r\ndesc\r\n--------------------------------\r\n" + body +
         "\r\n一括変換終了\r\n\r\n" + result + "\r\n";
}

}  // namespace

TEST(BatchLogMerge, JoinsPartsCountsErrorsAndRefusesForeignOrUnfinishedLogs) {
  const std::string a = Log("/i", "\r\n[読込] \"a\"\r\n", "正常に終了しました");
  const std::string b = Log("/i", "\r\n[読込] \"b\"\r\n[エラー] x\r\n", " 1個のエラーがありました");
  const std::string c = Log("/i", "", " 2個のエラーがありました");
  // Bodies are joined in order and the error counts add, 0 + 1 + 2 = 3, into a single result line.
  BatchLogMerge m = MergeBatchLogs({a, b, c}, {"a", "b", "c"});
  ASSERT_TRUE(m.ok) << m.failure;
  EXPECT_EQ(m.bytes, Log("/i", "\r\n[読込] \"a\"\r\n\r\n[読込] \"b\"\r\n[エラー] x\r\n", " 3個のエラーがありました"));
  EXPECT_EQ(m.errors, 3);

  // A part that ended the run ends the joined log; the parts after it are left out.
  const std::string stopped = Log("/i", "\r\n[エラー] y\r\n", "エラーが発生したので処理を中止しました");
  // The middle part stopped the run, so its result ends the joined log and part b is counted in
  // partsLeftOut.
  m = MergeBatchLogs({a, stopped, b}, {"a", "s", "b"});
  ASSERT_TRUE(m.ok);
  EXPECT_FALSE(m.runOk);
  EXPECT_EQ(m.partsLeftOut, 1);
  EXPECT_EQ(m.bytes, Log("/i", "\r\n[読込] \"a\"\r\n\r\n[エラー] y\r\n", "エラーが発生したので処理を中止しました"));

  const struct {
    const char* name;
    std::string log;
  } refused[] = {
      {"cut", a.substr(0, a.size() - 10)},
      {"another batch", Log("/other", "", "正常に終了しました")},
      {"not a log", "hello\r\n"},
      {"unknown result", Log("/i", "", "???")},
  };
  for (const auto& r : refused) {
    // Each refused part is named in the failure by its label from the second list, not by its
    // position.
    m = MergeBatchLogs({a, r.log}, {"a", "/logs/part2.log"});
    EXPECT_FALSE(m.ok) << r.name;
    EXPECT_NE(m.failure.find("/logs/part2.log"), std::string::npos) << r.name;
  }
}
