// Atomic file replacement: the new content goes to a temporary file in the target's folder,
// is flushed to the disk, and only then renamed over the target. A failure at any step removes
// the temporary file and leaves an existing target untouched.
//
// A target that is a symbolic link is written through to the file the link names; the link
// stays. When the target's folder may not be written but the target itself may (a shared
// folder, a file handed to the user), the content goes to a temporary file in the system's
// temporary folder and its bytes are copied over the target on commit, as cp(1) would do:
// nothing touches the target before the commit.
//
// A target that is not a regular file (a folder, a pipe, a device) is refused, and so is a
// file the user may not write although its folder would let it be replaced. A program that
// calls RemoveTempFilesOnSignals loses no temporary file to Ctrl+C or a termination request.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

// Error() of a target that is neither a regular file nor a folder (a folder gives EISDIR).
inline constexpr int kErrNotRegularFile = ESPIPE;

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of the saves in progress before
// the signal ends the process as it would have without the handler (the exit status is death by
// that signal). Signals that are ignored or have a handler of the program's own are left alone;
// a handler installed later for a while (a cancel flag) and then restored keeps this one.
void RemoveTempFilesOnSignals();

class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  // Removes the temporary file when Commit was not reached or failed.
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the temporary file ".qvXXXXXX<ext>" beside the file target names (it keeps the
  // target's extension, so a writer that looks at the extension sees the right one; the name
  // is short, so it fits beside any valid name). An earlier open temporary file is discarded
  // first.
  bool Open(std::string_view target);
  // Appends size bytes; false on a failed write (the writer then stays failed).
  bool Write(const void* data, size_t size);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Flushes the temporary file to the disk and renames it over the target (or copies its
  // bytes over the target in the copy mode).
  bool Commit();
  // Removes the temporary file without touching the target.
  void Discard();

  bool IsOpen() const { return m_nFd >= 0; }
  // Path of the open temporary file (empty when none), for writers that need a file name.
  const std::string& TempPath() const { return m_strTemp; }
  // The target as given, and the file that is replaced (the target with its links followed).
  const std::string& Target() const { return m_strTarget; }
  const std::string& FinalTarget() const { return m_strFinal; }
  // True when the commit copies the content over the target instead of renaming.
  bool CopiesOverTarget() const { return m_nTargetFd >= 0; }
  // errno of the first failure, 0 when none; EROFS also for a file without write permission,
  // kErrNotRegularFile for a target that is no file.
  int Error() const { return m_nError; }

 private:
  void Fail(int error);
  bool OpenTemp(const std::string& folder, const std::string& prefix, const std::string& ext);
  bool CommitByCopy();

  int m_nFd = -1;
  int m_nTargetFd = -1;  // the target, opened for writing, in the copy mode
  int m_nSlot = -1;      // the temporary file's slot in the table the signal handler reads
  bool m_bFailed = false;
  int m_nError = 0;
  std::string m_strTemp;
  std::string m_strTarget;
  std::string m_strFinal;
};

// Writes size bytes to target atomically; true on success.
bool WriteFileAtomic(std::string_view target, const void* data, size_t size);

// The file a path names once the symbolic links of its last component are followed (a link
// may name another link, relative to its own folder). A link that names a missing file gives
// that file's path; a loop or a chain too long gives the path as it is.
std::string FollowFileLinks(std::string_view path);

// True for the errno values that mean "not allowed" rather than "not there" or "broken".
bool IsPermissionError(int error);
