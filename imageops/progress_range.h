// ProgressRange: the progress reporter handed to every image operation. An operation reports
// the percent of its own work; the reporter maps it into the sub-range the caller gave it and
// passes the overall percent to the callback, whose non-zero answer asks the operation to stop.
#pragma once

#include <functional>

class ProgressRange {
 public:
  // Receives the overall percent 0..100; non-zero means "abort".
  using Callback = std::function<int(int percent)>;

  ProgressRange() = default;
  explicit ProgressRange(Callback cb, int threads = 1) : m_callback(std::move(cb)), m_nThreads(threads) {}

  // p is the percent of the current sub-range; returns the callback's answer (0 without one).
  int Report(double p);
  // base clamped to 0..100; a negative or not-a-number span becomes 0; base + span <= 100.
  void SetRange(float base, float span);
  // The next sub-range starts where the current one ends.
  void NextRange(float span) { SetRange(m_fBase + m_fSpan, span); }

  int Percent() const { return m_nPercent; }
  float Base() const { return m_fBase; }
  float Span() const { return m_fSpan; }
  // Worker threads an operation may use for its rows; results never depend on it.
  int Threads() const { return m_nThreads < 1 ? 1 : (m_nThreads > 64 ? 64 : m_nThreads); }
  void SetThreads(int n) { m_nThreads = n; }

 private:
  Callback m_callback;
  int m_nThreads = 1;
  int m_nPercent = 0;
  float m_fBase = 0.0f;
  float m_fSpan = 100.0f;
};

// A nested step that takes a share (0..1) of the current range; on destruction the rest of the
// range that it started from stays for the work after it.
class ProgressShare {
 public:
  ProgressShare(ProgressRange* prog, float share) : m_prog(prog) {
    if (!m_prog) return;
    m_fWhole = m_prog->Span();
    m_prog->SetRange(m_prog->Base(), m_fWhole * share);
  }
  ~ProgressShare() {
    if (m_prog) m_prog->NextRange(m_fWhole - m_prog->Span());
  }
  ProgressShare(const ProgressShare&) = delete;
  ProgressShare& operator=(const ProgressShare&) = delete;

 private:
  ProgressRange* m_prog;
  float m_fWhole = 0.0f;
};

// Report through an optional reporter: true when the operation must stop.
inline bool ReportAbort(ProgressRange* prog, double p) { return prog && prog->Report(p) != 0; }
