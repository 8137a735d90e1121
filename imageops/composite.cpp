// The complex composite loop: load each file, check it is a palette image, compose it, and
// describe the first problem together with the number of pictures composed.
#include "imageops/composite.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

namespace {

// The path, a blank line, then the message.
std::string Problem(const std::string& path, const std::string& what) { return path + "\n\n" + what; }

}  // namespace

// The sort is stable, so paths that differ only in case keep their given order.
void SortPathsNoCase(std::vector<std::string>& paths) {
  std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  });
}

// Works on its own sorted copy of the paths and stops at the first failure. The options are asked
// only once the first file has passed its checks, so cancelling there composes nothing and leaves
// the report empty.
CompositeOutcome ComposeFiles(CImgInf& image, std::vector<std::string> paths, const CompositeLoader& load,
                              const CompositeOptions& options, bool& deleteUnused) {
  CompositeOutcome out;
  SortPathsNoCase(paths);
  const int before = image.PalNum();
  bool asked = false;
  for (const std::string& path : paths) {
    CImgInf other;
    std::string error;
    if (!load(path, other, error)) {
      out.report = Problem(path, error);
      break;
    }
    if (!other.IsValid()) {
      out.report = Problem(path, "画像が存在しません");
      break;
    }
    if (other.IsPalOnly() || other.GetImgType(0) != IMGTYPE_IDX) {
      out.report = Problem(path,
                           "この画像はインデックスカラー画像ではありません。\n"
                           "コンプレックス合成で合成するにはインデックスカラー画像が必要です。");
      break;
    }
    if (!asked) {
      asked = true;
      if (options && !options(deleteUnused)) {
        out.cancelled = true;
        return out;
      }
    }
    std::string message;
    if (!image.ComposeBanks(other, message, deleteUnused)) {
      out.report = Problem(path, message);
      break;
    }
  }
  // Banks are counted from the growth of the image. A failure after some compositions still
  // reports those banks, and the count line is added only when there is a report.
  out.added = image.PalNum() - before;
  if (!out.report.empty()) {
    if (out.added > 0) {
      char line[64];
      std::snprintf(line, sizeof line, "\n\n\n%d 枚の画像を合成しました。", out.added);
      out.report += line;
    } else {
      out.report += "\n\n\n合成は行われませんでした。";
    }
  }
  return out;
}
