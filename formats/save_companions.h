// Further files a built-in saver writes beside the file the user named (a palette or a tile
// map in its own file). Each goes to a temporary file first; the host commits them with the
// main file: the companions first, then the main file, and when a later step fails every
// companion already committed is put back as it was (its earlier content restored, or the new
// file removed), so a failed save never leaves one file written and the other not.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AtomicFileWriter;

class SaveCompanions {
 public:
  SaveCompanions();
  ~SaveCompanions();
  SaveCompanions(const SaveCompanions&) = delete;
  SaveCompanions& operator=(const SaveCompanions&) = delete;

  // Writes `bytes` to a temporary file for `path`. An existing file at `path` is read first so
  // that it can be restored; false (errno in Error) when it cannot be read or the temporary
  // file cannot be written.
  bool Add(const std::string& path, const std::vector<uint8_t>& bytes);
  // Commits every companion in the order added; on a failure the ones committed are put back
  // and the rest discarded.
  bool Commit();
  // Puts back every committed companion (the main file could not be committed).
  void Rollback();
  int Error() const { return m_nError; }
  size_t Count() const { return m_entries.size(); }

 private:
  struct Entry;
  std::vector<std::unique_ptr<Entry>> m_entries;
  int m_nError = 0;
};
