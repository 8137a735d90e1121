// The batch list ".bcl": up to 512 batch settings files run one after the other.
#pragma once

#include <string>
#include <vector>

inline constexpr int kMaxBatchListEntries = 512;
inline constexpr const char* kBclFmtType = "BatchConvertSettingsFileList";
inline constexpr const char* kBclBanner = ";   一括変換リスト";
inline constexpr const char* kBatchListFull = "リストが限界に達しました。これ以上は追加できません。";

class CBatchList {
 public:
  // Adds an entry; false (nothing added) when the list is full.
  bool Add(const std::string& path);
  void Remove(int index);
  void Clear() { m_files.clear(); }
  // Moves the entry at `from` so that it lands at `to`.
  bool Move(int from, int to);
  int Count() const { return int(m_files.size()); }
  const std::vector<std::string>& Files() const { return m_files; }

  // Replaces the list with the file's entries (at most 512, whatever its count says). False,
  // with the list unchanged, when the file is missing, unreadable, of another format or too new.
  bool Load(const std::string& path);
  // False, with nothing written, when the path holds anything but a batch list.
  bool Save(const std::string& path) const;

 private:
  std::vector<std::string> m_files;
};
