// Companion files of a save: written apart, committed together, put back on failure.
#include "formats/save_companions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/atomic_file.h"

// Each entry holds one companion's pending write, the real path it will replace, and the bytes to
// restore if a later commit fails.
struct SaveCompanions::Entry {
  AtomicFileWriter writer;
  std::string final;  // the file replaced (links followed)
  bool existed = false;
  std::vector<uint8_t> old;  // its content before the save
  bool committed = false;
};

SaveCompanions::SaveCompanions() = default;
SaveCompanions::~SaveCompanions() = default;

namespace {

// Appends the whole file in 64 KiB reads; an open failure reports the open's errno, and a read
// error reports EIO.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& out, int& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = errno;
    return false;
  }
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) error = EIO;
  return ok;
}

}  // namespace

// Stages the bytes without touching the target, then keeps the target's current content so
// Rollback can restore it. A target that exists but is not a regular file is refused with EISDIR.
// An empty FinalTarget means the path is used as given.
bool SaveCompanions::Add(const std::string& path, const std::vector<uint8_t>& bytes) {
  auto e = std::make_unique<Entry>();
  if (!e->writer.Open(path) || !e->writer.Write(bytes.data(), bytes.size())) {
    m_nError = e->writer.Error() ? e->writer.Error() : EIO;
    return false;
  }
  e->final = e->writer.FinalTarget().empty() ? path : e->writer.FinalTarget();
  struct stat st;
  if (::stat(e->final.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      m_nError = EISDIR;
      return false;
    }
    e->existed = true;
    if (!ReadWhole(e->final, e->old, m_nError)) return false;
  }
  m_entries.push_back(std::move(e));
  return true;
}

// Commits in order; the first failure restores every file already committed and discards the rest.
bool SaveCompanions::Commit() {
  for (auto& e : m_entries) {
    if (!e->writer.Commit()) {
      m_nError = e->writer.Error() ? e->writer.Error() : EIO;
      Rollback();
      return false;
    }
    e->committed = true;
  }
  return true;
}

// A committed file gets its old content back, or is removed if it did not exist before the save.
void SaveCompanions::Rollback() {
  for (auto& e : m_entries) {
    e->writer.Discard();
    if (!e->committed) continue;
    if (e->existed)
      WriteFileAtomic(e->final, e->old.data(), e->old.size());
    else
      ::unlink(e->final.c_str());
    e->committed = false;
  }
}
