// Building and parsing the files-open command of the single-instance hand-over.
#include "shell/handover.h"

#include <filesystem>

namespace {

// Absolute and lexically normal, without touching the file system (the file may not exist).
std::string Absolute(const std::string& name, const std::string& currentDir) {
  std::filesystem::path p(name);
  // lexically_normal then collapses "." and ".." by text alone. "../a.png" against "/home/u/pics"
  // gives "/home/u/a.png"; symbolic links are not resolved.
  if (p.is_relative()) p = std::filesystem::path(currentDir) / p;
  return p.lexically_normal().string();
}

}  // namespace

HandoverBuild BuildFilesOpenCommand(const std::vector<std::string>& args, const std::string& currentDir) {
  HandoverBuild r;
  std::string text = kFilesOpenPrefix;
  for (const std::string& arg : args) {
    if (arg.empty()) continue;
    // The parser ends a name at the next quote, so a quote inside a name would split it. One such
    // name fails the whole build, and the names already added are dropped with it.
    if (arg.find('"') != std::string::npos) {
      r.message = "ファイル名に \" を含むファイルは開けません。\n\n  " + arg;
      return r;
    }
    text += '"';
    text += Absolute(arg, currentDir);
    text += '"';
  }
  r.ok = true;
  r.command = std::move(text);
  return r;
}

std::optional<std::vector<std::string>> ParseFilesOpenCommand(const std::string& command) {
  const std::string prefix = kFilesOpenPrefix;
  if (command.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  std::vector<std::string> paths;
  std::string rest = command.substr(prefix.size());
  // Each round needs an opening quote, at least one character and a closing quote, so an empty
  // pair "" at the very end stops the loop. Text that does not start with a quote ends parsing,
  // and the rest is ignored. Example: `"a""b"` gives a, then b.
  while (rest.size() > 2 && rest[0] == '"') {
    const size_t close = rest.find('"', 1);
    if (close == std::string::npos) break;
    std::string path = rest.substr(1, close - 1);
    if (!path.empty()) paths.push_back(std::move(path));
    rest.erase(0, close + 1);
  }
  return paths;
}
