// Joining part logs: each must be a complete batch log (header, lines, end line and result)
// of the same batch.
#include "batch/batch_log_merge.h"

#include <cstdlib>

#include "batch/batch_runner.h"

namespace {

constexpr const char* kRule = "--------------------------------\r\n";
constexpr const char* kTitle = "--------------------------------\r\nQuovex 一括変換\r\n--------------------------------\r\n";
constexpr const char* kEnd = "\r\n一括変換終了\r\n\r\n";

// One parsed part log: the header up to and including its closing rule, the body before the end
// line, and the outcome read from the result text.
struct Part {
  std::string header, body;
  bool ok = false, aborted = false;
  int errors = 0;
};

// The outcome a result text stands for.
bool ParseResult(const std::string& text, Part& p) {
  // The result is matched against texts regenerated by BatchResultText, so parsing stays in step
  // with what the run writes.
  if (text == BatchResultText(true, false, 0)) {
    p.ok = true;
    return true;
  }
  if (text == BatchResultText(false, true, 0)) {
    p.aborted = true;
    return true;
  }
  if (text == BatchResultText(false, false, 0)) return true;
  // For a count, strtol skips the leading space that the "% d" format puts before 3 and reads 3.
  // The text rebuilt for 3 must then match exactly, which rejects any altered or trailing text.
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || n < 1 || n > 1000000000L || text != BatchResultText(true, false, int(n))) return false;
  p.ok = true;
  p.errors = int(n);
  return true;
}

bool ParsePart(const std::string& log, Part& p) {
  const std::string title = kTitle;
  if (log.compare(0, title.size(), title) != 0) return false;
  // The header ends with the rule after the description.
  const size_t rule = log.find(std::string("\r\n") + kRule, title.size());
  if (rule == std::string::npos) return false;
  // The body starts after the CR LF and the rule, so the header includes its closing rule.
  const size_t bodyStart = rule + 2 + std::string(kRule).size();
  // rfind takes the last end line, so a matching line inside the body cannot cut the body short.
  const size_t end = log.rfind(kEnd);
  if (end == std::string::npos || end < bodyStart) return false;
  const size_t resultStart = end + std::string(kEnd).size();
  // The log must end with CR LF, and the result between the end line and that CR LF must be a
  // single line.
  if (log.size() < resultStart + 2 || log.compare(log.size() - 2, 2, "\r\n") != 0) return false;
  const std::string result = log.substr(resultStart, log.size() - 2 - resultStart);
  if (result.find('\n') != std::string::npos || !ParseResult(result, p)) return false;
  p.header = log.substr(0, bodyStart);
  p.body = log.substr(bodyStart, end - bodyStart);
  return true;
}

}  // namespace

BatchLogMerge MergeBatchLogs(const std::vector<std::string>& logs, const std::vector<std::string>& names) {
  BatchLogMerge m;
  if (logs.empty()) {
    m.failure = "ログファイルが指定されていません";
    return m;
  }
  std::vector<Part> parts(logs.size());
  for (size_t i = 0; i < logs.size(); ++i) {
    // When no name is given, the 1-based position stands in for it.
    const std::string name = i < names.size() ? names[i] : std::to_string(i + 1);
    if (!ParsePart(logs[i], parts[i])) {
      m.failure = "一括変換のログとして最後まで書かれていません \"" + name + "\"";
      return m;
    }
    // Headers are compared byte for byte with the first, so a differing folder, command or
    // description rejects the log.
    if (parts[i].header != parts[0].header) {
      m.failure = "ほかのログと違う一括変換のログです \"" + name + "\"";
      return m;
    }
  }
  m.bytes = parts[0].header;
  m.runOk = true;
  // Bodies are joined in the given order up to the first part that did not succeed. With five
  // parts and the third failing, partsLeftOut is 2.
  for (size_t i = 0; i < parts.size(); ++i) {
    const Part& p = parts[i];
    m.bytes += p.body;
    m.errors += p.errors;
    if (!p.ok) {
      m.runOk = false;
      m.aborted = p.aborted;
      m.partsLeftOut = int(parts.size() - i - 1);
      break;
    }
  }
  // A failed part's own count is not in its result text; its "[エラー]" lines are.
  if (!m.runOk) m.errors = 0;
  // The end line and result are rebuilt from the combined outcome rather than copied from any
  // part.
  const std::string result = BatchResultText(m.runOk, m.aborted, m.errors);
  m.bytes += std::string(kEnd) + result + "\r\n";
  m.ok = true;
  return m;
}
