// Program location, path joining and folder listing.
#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <memory>

namespace paths {

std::string ExecutableDir() {
  char buf[PATH_MAX];
  // readlink does not terminate the buffer, so the string is built from the returned length. A
  // failure falls back to the current folder.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return ".";
  std::string exe(buf, size_t(n));
  const size_t slash = exe.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // Example: "/usr/bin/quovex" gives "/usr/bin", and a program directly in the root gives "/"
  // rather than an empty string.
  return slash == 0 ? "/" : exe.substr(0, slash);
}

namespace {

// stat follows symbolic links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string PluginFolder(const std::string& exeDir) {
  const std::string beside = Join(exeDir, "Plugins");
  if (IsFolder(beside)) return beside;
  const std::string installed = Join(exeDir, "../lib/quovex/Plugins");
  // When neither folder exists, the path beside the program is still returned.
  return IsFolder(installed) ? installed : beside;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // Example: Join("a/", "b") and Join("a", "b") both give "a/b". An empty folder yields the name
  // alone.
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only A..Z are folded, so every other byte must match exactly.
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string ExtensionOf(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  // Example: "archive.tar.gz" gives "gz" and "name." gives an empty string. A dot before the last
  // slash, as in "dir.d/file", means no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return name.substr(dot + 1);
}

std::vector<std::string> FilesWithExtension(const std::string& folder, const std::string& ext) {
  std::vector<std::string> out;
  if (folder.empty() || ext.empty()) return out;
  // closedir is the deleter, so the folder is closed on every return path.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return out;
  while (dirent* e = readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!EqualsIgnoreCase(ExtensionOf(name), ext)) continue;
    struct stat st;
    // stat follows links, so a link to a regular file is listed. Entries that cannot be stat'ed
    // are skipped.
    if (stat(Join(folder, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    out.push_back(name);
  }
  return out;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  // When either path cannot be stat'ed, text alone decides, so "a/./b" and "a/b" then differ.
  return a == b;
}

}  // namespace paths
