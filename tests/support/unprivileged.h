// Runs a piece of a test as a user whom file permissions stop. The suite often runs as root,
// which ignores them: then the piece runs in a child process that has become "nobody". As any
// other user it runs in place.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>

namespace testutil {

inline constexpr uid_t kNobody = 65534;

// The piece's answer, or nothing when no unprivileged user could be had. `env` pairs are set
// in the child only (for example TMPDIR).
inline std::optional<bool> RunUnprivileged(const std::function<bool()>& piece, const char* envName = nullptr,
                                           const char* envValue = nullptr) {
  if (::geteuid() != 0) {
    if (envName) ::setenv(envName, envValue, 1);
    const bool ok = piece();
    if (envName) ::unsetenv(envName);
    return ok;
  }
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(77);
    if (envName) ::setenv(envName, envValue, 1);
    ::_exit(piece() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 77)
    return std::nullopt;
  return WEXITSTATUS(status) == 0;
}

}  // namespace testutil
