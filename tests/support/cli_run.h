// Runs the command-line tool as a user would: arguments through the shell, exit status and the
// combined standard output and error.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testutil {

struct CliRun {
  int status = -1;
  std::string out;
};

// `env` is put in front of the command (e.g. "XDG_CONFIG_HOME='/tmp/x'").
inline CliRun RunCli(const std::string& args, const std::string& env = "") {
  const std::string cmd =
      env + (env.empty() ? "" : " ") + std::string(QUOVEX_BIN_DIR) + "/quovo-cli " + args + " 2>&1";
  CliRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

// A shell word for a path or value.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace testutil
