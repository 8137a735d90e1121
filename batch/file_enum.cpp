// Wildcard matching and the enumeration of batch input files.
#include "batch/file_enum.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace {

// Symbolic links to folders are not followed, so this depth is only reached by real nesting.
constexpr int kMaxDepth = 64;

// The cast keeps bytes above 127 out of the negative range that tolower does not accept.
char Fold(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

// Names are sorted after reading, so the order does not depend on what the file system returns;
// "." and ".." are dropped so Walk never revisits a folder or its parent.
bool ListFolder(const std::string& folder, std::vector<std::string>& names) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return true;
}

void Walk(const std::string& folder, const std::string& prefix, const std::string& patterns, bool subfolders,
          int depth, std::vector<std::string>& files, std::vector<std::string>* skipped) {
  std::vector<std::string> names;
  if (!ListFolder(folder, names)) return;
  for (const std::string& name : names) {
    const std::string full = folder + "/" + name;
    struct stat link {};
    // lstat does not follow links, so a link to a folder is not a folder here and is never
    // descended into; an entry that vanished meanwhile is skipped.
    if (lstat(full.c_str(), &link) != 0) continue;
    if (S_ISDIR(link.st_mode)) {
      // At depth 64 deeper folders are left out without an error.
      if (subfolders && depth < kMaxDepth)
        Walk(full, prefix + name + "/", patterns, subfolders, depth + 1, files, skipped);
      continue;
    }
    struct stat st {};
    // The second stat follows links: a link to a folder is dropped here, while a link to a regular
    // file is listed.
    if (stat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (!MatchesPatterns(patterns, name)) continue;
    // Matching names that are not regular files only go to skipped.
    if (S_ISREG(st.st_mode))
      files.push_back(prefix + name);
    else if (skipped)
      skipped->push_back(prefix + name);
  }
}

}  // namespace

bool WildcardMatch(const std::string& pattern, const std::string& name) {
  // starP and starN remember the last '*' and the name position it covers up to, so a mismatch
  // retries with the star taking one more character. Example "*.bmp" against "a.bmp": the star
  // first covers nothing, 'a' fails against '.', the star widens to "a", and ".bmp" then matches
  // to the end.
  size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool MatchesPatterns(const std::string& patterns, const std::string& name) {
  size_t start = 0;
  while (start < patterns.size()) {
    // Empty pieces, as in "*.bmp;;*.png", are skipped.
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    const std::string one = patterns.substr(start, end - start);
    // "*.*" matches names without a dot as well, as the open dialogs treat it.
    if (one == "*.*" || (!one.empty() && WildcardMatch(one, name))) return true;
    start = end + 1;
  }
  return false;
}

std::string PatternExtension(const std::string& patterns) {
  // Takes the last dot of the whole list, so "*.bmp;*.png" gives "png".
  const size_t dot = patterns.find_last_of('.');
  return dot == std::string::npos ? std::string() : patterns.substr(dot + 1);
}

bool IsSameFolder(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (a.empty() || b.empty() || stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  // Compares device and inode after stat has followed links, so two spellings or a link of one
  // folder compare equal; a file never does, because the first path must be a folder.
  return S_ISDIR(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool EnumerateInputFiles(const std::string& folder, const std::string& patterns, bool subfolders,
                         std::vector<std::string>& files, std::vector<std::string>* skipped) {
  files.clear();
  if (skipped) skipped->clear();
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Walk ignores an unreadable folder silently, so the top folder is listed once beforehand to
  // report that case as false.
  std::vector<std::string> probe;
  if (!ListFolder(folder, probe)) return false;
  Walk(folder, "", patterns, subfolders, 0, files, skipped);
  return true;
}
