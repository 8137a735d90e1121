// Atomic file replacement through a temporary file and rename(2), or, when only the file may
// be written, through a temporary file elsewhere whose bytes are copied over it.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Longest file name the temporary name may take (NAME_MAX of the common file systems).
constexpr size_t kNameMax = 255;
// Links followed before a chain counts as a loop (the kernel's own limit).
constexpr int kMaxLinks = 40;

// The process's file creation mask without changing it (umask(2) would, for every thread).
mode_t CurrentUmask() {
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    unsigned mask = 022;
    while (std::fgets(line, sizeof line, f)) {
      if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
    }
    std::fclose(f);
    return mode_t(mask & 0777);
  }
  return 022;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// ".ext" of a file name, empty when it has none (a leading dot, ".hidden", is no extension).
std::string ExtensionWithDot(const std::string& name) {
  const size_t dot = name.rfind('.');
  return (dot == std::string::npos || dot == 0) ? std::string() : name.substr(dot);
}

void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: the rename is done either way
  ::close(fd);
}

// The system's temporary folder, with a trailing slash.
std::string SystemTempFolder() {
  const char* env = std::getenv("TMPDIR");
  std::string folder = env && env[0] == '/' ? env : "/tmp";
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) folder = "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool WriteAll(int fd, const char* p, size_t size, off_t offset, int& error) {
  while (size > 0) {
    const ssize_t n = offset >= 0 ? ::pwrite(fd, p, size, offset) : ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (n == 0) {
      error = ENOSPC;
      return false;
    }
    p += n;
    size -= size_t(n);
    if (offset >= 0) offset += n;
  }
  return true;
}

// Temporary files in the making, for the signal handler: a fixed table, so that the handler
// reads it without a lock or an allocation. A slot is free (0), being filled (1) or names a
// file (2); the handler removes the files of the slots in state 2.
constexpr int kTempSlots = 64;
struct TempSlot {
  std::atomic<int> state{0};
  char path[PATH_MAX];
};
TempSlot g_tempSlots[kTempSlots];
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

int RegisterTemp(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kTempSlots; ++i) {
    int expected = 0;
    if (!g_tempSlots[i].state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(g_tempSlots[i].path, path.c_str(), path.size() + 1);
    g_tempSlots[i].state.store(2);
    return i;
  }
  return -1;  // more saves at once than slots: the file is still removed on every other path
}

void UnregisterTemp(int& slot) {
  if (slot >= 0) g_tempSlots[slot].state.store(0);
  slot = -1;
}

extern "C" void RemoveTempFilesAndDie(int sig) {
  const int saved = errno;
  for (TempSlot& s : g_tempSlots)
    if (s.state.load() == 2) ::unlink(s.path);
  // Back to the default action (a handler restored with signal(2) lost SA_RESETHAND): the
  // signal, delivered again once the handler returns, ends the process as if no handler had
  // been there.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  errno = saved;
  ::raise(sig);
}

// Blocks the cleanup signals in this thread for a scope: the copy over a target must not be
// cut short half-way.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kCleanupSignals) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &m_old);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t m_old;
};

}  // namespace

void RemoveTempFilesOnSignals() {
  for (int sig : kCleanupSignals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) continue;
    // A signal the program was started to ignore (nohup, a background job) stays ignored, and
    // a handler of the program's own stays.
    if (old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) continue;
    struct sigaction sa {};
    sa.sa_handler = RemoveTempFilesAndDie;
    sigemptyset(&sa.sa_mask);
    for (int other : kCleanupSignals) sigaddset(&sa.sa_mask, other);
    sa.sa_flags = SA_RESETHAND;
    sigaction(sig, &sa, nullptr);
  }
}

std::string FollowFileLinks(std::string_view given) {
  std::string path(given);
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> buf(size_t(PATH_MAX) + 1);
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size() - 1);
    if (n <= 0) return path;
    std::string next(buf.data(), size_t(n));
    if (next[0] != '/') next = FolderOf(path) + next;
    path = next;
  }
  return std::string(given);  // a loop: the rename then replaces the link itself
}

bool IsPermissionError(int error) { return error == EACCES || error == EPERM || error == EROFS; }

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

void AtomicFileWriter::Fail(int error) {
  if (!m_bFailed) m_nError = error ? error : EIO;
  m_bFailed = true;
}

void AtomicFileWriter::Discard() {
  if (m_nFd >= 0) {
    ::close(m_nFd);
    m_nFd = -1;
  }
  if (m_nTargetFd >= 0) {
    ::close(m_nTargetFd);
    m_nTargetFd = -1;
  }
  if (!m_strTemp.empty()) {
    ::unlink(m_strTemp.c_str());
    m_strTemp.clear();
  }
  UnregisterTemp(m_nSlot);
}

bool AtomicFileWriter::OpenTemp(const std::string& folder, const std::string& prefix,
                                const std::string& ext) {
  // The extension is kept when the name still fits; savers only need the name to be unique.
  const std::string suffix = prefix.size() + 6 + ext.size() <= kNameMax ? ext : std::string();
  std::string templ = folder + prefix + "XXXXXX" + suffix;
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  // A signal waits until the new file is in the table the handler reads.
  SignalsHeld held;
  const int fd = ::mkostemps(buf.data(), int(suffix.size()), O_CLOEXEC);
  if (fd < 0) return false;
  m_nFd = fd;
  m_strTemp.assign(buf.data());
  m_nSlot = RegisterTemp(m_strTemp);
  return true;
}

bool AtomicFileWriter::Open(std::string_view target) {
  Discard();
  m_bFailed = false;
  m_nError = 0;
  m_strTarget.assign(target);
  m_strFinal.clear();
  if (m_strTarget.empty() || m_strTarget.back() == '/') {
    Fail(EINVAL);
    return false;
  }
  m_strFinal = FollowFileLinks(m_strTarget);
  const std::string folder = FolderOf(m_strFinal);
  const std::string ext = ExtensionWithDot(m_strFinal.substr(folder.size()));
  struct stat st;
  const bool exists = ::stat(m_strFinal.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A folder, a pipe or a device is never replaced by a file.
    Fail(S_ISDIR(st.st_mode) ? EISDIR : kErrNotRegularFile);
    return false;
  }
  if (exists && ::faccessat(AT_FDCWD, m_strFinal.c_str(), W_OK, AT_EACCESS) != 0) {
    // A file the user may not write (or one on a read-only file system) stays as it is, though
    // a writable folder would let the rename replace it.
    const int error = errno;
    Fail(error == EACCES && (st.st_mode & 0222) == 0 ? EROFS : error);
    return false;
  }

  if (!OpenTemp(folder, ".qv", ext)) {
    const int folderError = errno;
    // The folder refuses new files: an existing regular file that may be written is still
    // replaced, by copying over it on commit.
    if (!IsPermissionError(folderError) || !exists || !S_ISREG(st.st_mode)) {
      Fail(folderError);
      return false;
    }
    m_nTargetFd = ::open(m_strFinal.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (m_nTargetFd < 0) {
      Fail(errno);
      return false;
    }
    if (!OpenTemp(SystemTempFolder(), "quovex-", ext)) {
      Fail(errno);
      Discard();
      return false;
    }
    return true;  // the copy keeps the target's own mode and owner
  }
  const mode_t mode = exists && S_ISREG(st.st_mode) ? st.st_mode & 07777 : 0666 & ~CurrentUmask();
  if (exists && S_ISREG(st.st_mode) && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
    // Keep the owner of a replaced file where allowed (as cp over it would).
    [[maybe_unused]] const int ignored = ::fchown(m_nFd, st.st_uid, st.st_gid);
  }
  if (::fchmod(m_nFd, mode) != 0) {
    Fail(errno);
    Discard();
    return false;
  }
  return true;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
  if (m_nFd < 0 || m_bFailed) {
    Fail(m_nFd < 0 ? EBADF : m_nError);
    return false;
  }
  int error = 0;
  if (!WriteAll(m_nFd, static_cast<const char*>(data), size, -1, error)) {
    Fail(error);
    return false;
  }
  return true;
}

bool AtomicFileWriter::CommitByCopy() {
  // The writer may have written the temporary file by its name: read it back by its name.
  const int in = ::open(m_strTemp.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    Fail(errno);
    return false;
  }
  struct stat st;
  if (::fstat(in, &st) != 0) {
    Fail(errno);
    ::close(in);
    return false;
  }
  // Reserve the space first, so that a full disk is found before the target is touched.
  if (st.st_size > 0) {
    // KEEP_SIZE: a refusal leaves the target exactly as it was.
    if (::fallocate(m_nTargetFd, FALLOC_FL_KEEP_SIZE, 0, st.st_size) != 0 &&
        (errno == ENOSPC || errno == EFBIG)) {
      Fail(errno);
      ::close(in);
      return false;
    }
  }
  std::vector<char> buf(size_t(1) << 16);
  off_t offset = 0;
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    if (n == 0) break;
    if (!WriteAll(m_nTargetFd, buf.data(), size_t(n), offset, error)) break;
    offset += n;
  }
  ::close(in);
  if (error == 0 && ::ftruncate(m_nTargetFd, offset) != 0) error = errno;
  if (error == 0 && ::fsync(m_nTargetFd) != 0) error = errno;
  const int fd = m_nTargetFd;
  m_nTargetFd = -1;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    Fail(error);
    return false;
  }
  return true;
}

bool AtomicFileWriter::Commit() {
  if (m_nFd < 0 || m_bFailed) {
    Fail(m_nFd < 0 ? EBADF : m_nError);
    Discard();
    return false;
  }
  if (::fsync(m_nFd) != 0) {
    Fail(errno);
    Discard();
    return false;
  }
  int fd = m_nFd;
  m_nFd = -1;
  if (::close(fd) != 0) {
    Fail(errno);
    Discard();
    return false;
  }
  if (m_nTargetFd >= 0) {
    SignalsHeld held;
    const bool ok = CommitByCopy();
    Discard();
    return ok;
  }
  if (::rename(m_strTemp.c_str(), m_strFinal.c_str()) != 0) {
    const int renameError = errno;
    // A folder with the sticky bit (/tmp) lets the user add files but not replace another
    // user's: a file the user may write is still written over.
    struct stat st;
    if (IsPermissionError(renameError) && ::stat(m_strFinal.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      m_nTargetFd = ::open(m_strFinal.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (m_nTargetFd >= 0) {
        SignalsHeld held;
        const bool ok = CommitByCopy();
        Discard();
        return ok;
      }
    }
    Fail(renameError);
    Discard();
    return false;
  }
  m_strTemp.clear();
  UnregisterTemp(m_nSlot);
  const std::string folder = FolderOf(m_strFinal);
  SyncFolder(folder.empty() ? std::string(".") : folder);
  return true;
}

bool WriteFileAtomic(std::string_view target, const void* data, size_t size) {
  AtomicFileWriter w;
  return w.Open(target) && w.Write(data, size) && w.Commit();
}
