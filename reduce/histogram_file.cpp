// Histogram files: encoding, checked decoding and the exact merge.
#include "reduce/histogram_file.h"

#include <cmath>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "reduce/histogram.h"
#include "settings/prof_mng.h"
#include "settings/profile.h"

namespace {

// The eight bytes that open every file, the closing zero included; DecodeHistograms compares all
// eight before it reads anything else.
constexpr char kMark[8] = {'Q', 'V', 'X', 'H', 'I', 'S', 'T', '\0'};
// The size of one entry on disk, a u32 colour and a u64 weight; it checks an entry count against
// the bytes left before the group is allocated.
constexpr size_t kEntryBytes = 12;
// 2^53: whole numbers below it are exact in a double, and so are their sums below it.
constexpr double kExactLimit = 9007199254740992.0;
// The largest file ReadWholeFile is asked to read (4 GiB); a larger one gives TooLarge.
constexpr uint64_t kMaxFileBytes = uint64_t(4) << 30;

// A table-driven CRC-32 over the reflected IEEE polynomial, starting from all ones and inverted at
// the end; the table is filled once, by the static initialiser on the first call.
uint32_t Crc32(const unsigned char* p, size_t n) {
  static uint32_t table[256];
  static const bool made = [] {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    return true;
  }();
  (void)made;
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 255] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Writes lowest byte first, the little-endian order that Reader reads back.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 255));
}
void Put64(std::string& s, uint64_t v) {
  for (int i = 0; i < 8; ++i) s.push_back(char((v >> (8 * i)) & 255));
}

// Reads little-endian integers from the view with a bounds check; a read that does not fit returns
// false and leaves the position and the value unchanged, so the position never passes the end.
class Reader {
 public:
  explicit Reader(std::string_view b) : m_b(b) {}
  bool U32(uint32_t& v) {
    if (m_b.size() - m_pos < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(m_b[m_pos + size_t(i)])) << (8 * i);
    m_pos += 4;
    return true;
  }
  bool U64(uint64_t& v) {
    if (m_b.size() - m_pos < 8) return false;
    v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(uint8_t(m_b[m_pos + size_t(i)])) << (8 * i);
    m_pos += 8;
    return true;
  }
  size_t Left() const { return m_b.size() - m_pos; }

 private:
  std::string_view m_b;
  size_t m_pos = 0;
};

}  // namespace

// Ok gives an empty text; every other result gives its message followed by the path in quotes.
std::string HistFileResultText(HistFileResult r, const std::string& path) {
  const std::string q = " \"" + path + "\"";
  switch (r) {
    case HistFileResult::Ok: return "";
    case HistFileResult::NotFound: return "ヒストグラムファイルが見つかりません" + q;
    case HistFileResult::ReadFailed: return "ヒストグラムファイルを読み込めません" + q;
    case HistFileResult::NotHistogram: return "ヒストグラムファイルではありません" + q;
    case HistFileResult::Version:
      return "ヒストグラムファイルの版が違います（この版で読めるのは版 " + std::to_string(kHistFileVersion) +
             "）" + q;
    case HistFileResult::Truncated: return "ヒストグラムファイルが途中で切れています" + q;
    case HistFileResult::Damaged: return "ヒストグラムファイルが壊れています" + q;
    case HistFileResult::TooLarge: return "ヒストグラムファイルが大きすぎます" + q;
    case HistFileResult::NotWhole: return "ヒストグラムの重みが整数ではありません" + q;
    case HistFileResult::WriteFailed: return "ヒストグラムファイルを保存できませんでした" + q;
  }
  return "";
}

// Saves the parameters into a fresh profile tree, serialises it and hashes the text with 64-bit
// FNV-1a, so any change in the saved settings or their serialised form changes the key.
uint64_t ReductionSettingsKey(const CColRdctPrm& prm) {
  CProfMng tree;
  CProfile prof(&tree.Root());
  prm.Save(prof, "ColRdctPrm");
  const std::string text = tree.Serialize("");
  uint64_t h = 1469598103934665603ull;
  for (const char c : text) {
    h ^= uint8_t(c);
    h *= 1099511628211ull;
  }
  return h;
}

// The bytes are overwritten from the start; on a failed result they hold only a partial encoding.
HistFileResult EncodeHistograms(const CommonHistograms& h, std::string& bytes) {
  bytes.assign(kMark, sizeof kMark);
  Put32(bytes, kHistFileVersion);
  Put32(bytes, h.alphaSeen ? 1u : 0u);
  Put64(bytes, h.settingsKey);
  Put64(bytes, h.images);
  Put32(bytes, uint32_t(kGroupCount));
  for (const auto& group : h.groups) {
    if (group.size() > 0xFFFFFFFFu) return HistFileResult::TooLarge;
    Put32(bytes, uint32_t(group.size()));
    for (const HistEntry& e : group) {
      // NaN fails the first comparison and is rejected; a weight of 2.5 fails the floor test and
      // gives NotWhole.
      if (!(e.weight >= 0 && e.weight < kExactLimit) || std::floor(e.weight) != e.weight)
        return HistFileResult::NotWhole;
      Put32(bytes, e.colour);
      Put64(bytes, uint64_t(e.weight));
    }
  }
  // The checksum covers every byte written so far, the mark included.
  Put32(bytes, Crc32(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  return HistFileResult::Ok;
}

// The checks run in order: mark, version, header, each group's count, order and weights, then
// trailing bytes and checksum; out is assigned only when all of them pass.
HistFileResult DecodeHistograms(std::string_view bytes, CommonHistograms& out) {
  if (bytes.size() < sizeof kMark || std::memcmp(bytes.data(), kMark, sizeof kMark) != 0)
    return HistFileResult::NotHistogram;
  Reader r(bytes.substr(sizeof kMark));
  uint32_t version = 0, flags = 0, groups = 0;
  if (!r.U32(version)) return HistFileResult::Truncated;
  if (version != kHistFileVersion) return HistFileResult::Version;
  CommonHistograms h;
  if (!r.U32(flags) || !r.U64(h.settingsKey) || !r.U64(h.images) || !r.U32(groups))
    return HistFileResult::Truncated;
  if ((flags & ~1u) != 0 || groups != uint32_t(kGroupCount)) return HistFileResult::Damaged;
  h.alphaSeen = (flags & 1) != 0;
  for (auto& group : h.groups) {
    uint32_t n = 0;
    if (!r.U32(n)) return HistFileResult::Truncated;
    // The count is checked against the bytes there are before anything is allocated.
    if (uint64_t(n) * kEntryBytes > r.Left()) return HistFileResult::Truncated;
    group.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t colour = 0;
      uint64_t weight = 0;
      // These reads cannot fail, since the count check above proved that n entries of 12 bytes
      // remain.
      r.U32(colour);
      r.U64(weight);
      // Colours must rise strictly, so a repeated colour is damage too; weights of 2^53 or more
      // are refused so that later merges stay exact.
      if ((i > 0 && colour <= group[i - 1].colour) || double(weight) >= kExactLimit)
        return HistFileResult::Damaged;
      group[i] = HistEntry{colour, 0, double(weight)};  // the file keeps no pixel counts
    }
  }
  uint32_t crc = 0;
  if (!r.U32(crc)) return HistFileResult::Truncated;
  // Any byte after the checksum makes the file Damaged.
  if (r.Left() != 0) return HistFileResult::Damaged;
  // The stored checksum covers every byte except its own four.
  if (crc != Crc32(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size() - 4))
    return HistFileResult::Damaged;
  out = std::move(h);
  return HistFileResult::Ok;
}

HistFileResult ReadHistogramFile(const std::string& path, CommonHistograms& h) {
  std::string bytes;
  switch (ReadWholeFile(path, kMaxFileBytes, bytes)) {
    case FileReadResult::Ok: break;
    case FileReadResult::NotFound: return HistFileResult::NotFound;
    case FileReadResult::TooLarge: return HistFileResult::TooLarge;
    // Any other read result, such as a failed read, is reported as ReadFailed.
    default: return HistFileResult::ReadFailed;
  }
  return DecodeHistograms(bytes, h);
}

HistFileResult WriteHistogramFile(const std::string& path, const CommonHistograms& h) {
  std::string bytes;
  const HistFileResult r = EncodeHistograms(h, bytes);
  if (r != HistFileResult::Ok) return r;
  // Only a file encoded in full is written; an encoding failure returns before the write.
  return WriteFileAtomic(path, bytes.data(), bytes.size()) ? HistFileResult::Ok : HistFileResult::WriteFailed;
}

// The merge works on a copy, so acc is unchanged whenever false is returned; for example, weights
// 5 and 3 of one colour become a single entry of weight 8.
bool MergeCommonHistograms(CommonHistograms& acc, const CommonHistograms& part) {
  if (acc.settingsKey != part.settingsKey) return false;
  CommonHistograms next = acc;
  for (int g = 0; g < kGroupCount; ++g) {
    // Whole numbers below 2^53 add exactly, in any order.
    if (!MergeHistogram(next.groups[size_t(g)], part.groups[size_t(g)])) return false;
    // The range is checked after each group's merge; any summed weight of 2^53 or more fails the
    // whole merge.
    for (const HistEntry& e : next.groups[size_t(g)])
      if (e.weight >= kExactLimit) return false;
  }
  next.images += part.images;
  next.alphaSeen = acc.alphaSeen || part.alphaSeen;
  acc = std::move(next);
  return true;
}
