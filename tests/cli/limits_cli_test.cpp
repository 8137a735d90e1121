// quovo-cli at the limits a user meets: pictures beyond the image budget (refused from the
// header, with the process's peak memory measured), Ctrl+C and termination requests during a
// save, and the distinct messages of file failures that are not damage (a full disk, a missing
// folder, a read-only file system, a pipe instead of a file). The tool runs as a child process
// so that its own exit status, messages and memory are what is checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "formats/builtin_table.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "platform/image_budget.h"
#include "support/huge_headers.h"
#include "support/image_builders.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

struct ChildRun {
  int wait = -1;        // the raw wait status
  std::string out;      // standard output and error together
  long maxRssKb = 0;    // the child's peak resident size
  bool timedOut = false;
  int ExitStatus() const { return WIFEXITED(wait) ? WEXITSTATUS(wait) : -1; }
  int Signal() const { return WIFSIGNALED(wait) ? WTERMSIG(wait) : 0; }
};

// Runs quovo-cli with `args` and the per-user store under `home`. `watch`, when given, is called
// every millisecond with the child's pid until it returns true. A child still running after
// `timeout` is killed and reported as timed out (a hang fails instead of blocking the suite).
ChildRun RunTool(const std::vector<std::string>& args, const std::string& home,
                 const std::vector<std::string>& env = {}, std::chrono::milliseconds timeout = 60s,
                 const std::function<bool(pid_t)>& watch = nullptr) {
  ChildRun r;
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return r;
  const std::string tool = std::string(QUOVEX_BIN_DIR) + "/quovo-cli";
  std::vector<std::string> envText = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "PATH=/usr/bin:/bin"};
  envText.insert(envText.end(), env.begin(), env.end());
  std::vector<char*> argv{const_cast<char*>(tool.c_str())}, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return r;
  if (pid == 0) {
    ::dup2(pipefd[1], 1);
    ::dup2(pipefd[1], 2);
    // The suite may run with signals blocked or ignored; the tool starts as from a shell.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::execve(tool.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipefd[1]);
  ::fcntl(pipefd[0], F_SETFL, O_NONBLOCK);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool watching = bool(watch);
  struct rusage ru {};
  for (;;) {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) r.out.append(buf, size_t(n));
    const pid_t done = ::wait4(pid, &r.wait, WNOHANG, &ru);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      r.timedOut = true;
      ::kill(pid, SIGKILL);
      ::wait4(pid, &r.wait, 0, &ru);
      break;
    }
    if (watching && watch(pid)) watching = false;
    struct pollfd pfd {pipefd[0], POLLIN, 0};
    ::poll(&pfd, 1, 1);
  }
  char buf[4096];
  ssize_t n;
  while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) r.out.append(buf, size_t(n));
  ::close(pipefd[0]);
  r.maxRssKb = ru.ru_maxrss;
  return r;
}

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Names of the temporary files of a save (".qv...") in a folder.
std::vector<std::string> TempFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().filename().string().rfind(".qv", 0) == 0) names.push_back(e.path().filename().string());
  return names;
}

// A tmpfs mounted for the test (tests run as root in CI; elsewhere the cases skip).
class TmpfsMount {
 public:
  TmpfsMount(const std::string& at, const char* options) : m_at(at) {
    std::filesystem::create_directories(at);
    m_ok = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options) == 0;
  }
  ~TmpfsMount() {
    if (m_ok) ::umount2(m_at.c_str(), MNT_DETACH);
  }
  bool Remount(unsigned long flags, const char* options) {
    return m_ok && ::mount("tmpfs", m_at.c_str(), "tmpfs", MS_REMOUNT | flags, options) == 0;
  }
  bool ok() const { return m_ok; }

 private:
  std::string m_at;
  bool m_ok = false;
};

class CliLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "home/.config");
    mng.Scan(BuiltinPlugins());
  }
  std::string Home() const { return dir / "home"; }
  // The tool's peak memory for a picture of a few pixels: what a refused load may add little to
  // (a sanitizer's shadow memory makes it differ from build to build).
  long BaselineRssKb() {
    SaveImage(dir / "tiny.bmp", testutil::DirectImage(8, 8));
    const ChildRun r = RunTool({"info", dir / "tiny.bmp"}, Home());
    EXPECT_EQ(r.ExitStatus(), 0) << r.out;
    return r.maxRssKb;
  }
  // A picture saved through a built-in saver (BMP unless named otherwise).
  void SaveImage(const std::string& path, const CImgInf& img, int32_t saverId = 0x7FFF0003) {
    ASSERT_EQ(mng.Save(path, img, false, mng.FindBuiltinProcess(saverId), 0, 0), PIRC_OK) << path;
  }
  CPluginMng mng{""};
  testutil::TempDir dir;
};

using testutil::PngHeaderOnly;

TEST_F(CliLimits, APictureBeyondTheBudgetIsRefusedFromItsHeaderWithLittleMemory) {
  testutil::WriteFile(dir / "huge.png", PngHeaderOnly(100000, 100000));
  const ChildRun r = RunTool({"info", dir / "huge.png"}, Home());
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.ExitStatus(), 1) << r.out;
  EXPECT_TRUE(Contains(r.out, dir / "huge.png")) << r.out;
  EXPECT_TRUE(Contains(r.out, "画像が大きすぎます (100000 x 100000")) << r.out;
  EXPECT_LT(r.maxRssKb, BaselineRssKb() + 24 * 1024) << "peak memory of the refused load";
}

TEST_F(CliLimits, ARealProgressiveJpegBeyondTheBudgetIsRefusedBeforeDecoding) {
  if (!testutil::HaveProgram("convert")) GTEST_SKIP() << "ImageMagick missing";
  const std::string jpg = dir / "big.jpg";
  ASSERT_EQ(std::system(("convert -size 5000x5000 xc:white -interlace Plane '" + jpg + "'").c_str()), 0);
  // Within the budget the picture loads, and the measure shows what decoding it costs.
  const ChildRun loaded = RunTool({"info", jpg}, Home());
  ASSERT_EQ(loaded.ExitStatus(), 0) << loaded.out;
  EXPECT_TRUE(Contains(loaded.out, "size: 5000x5000")) << loaded.out;
  const long baseline = BaselineRssKb();
  EXPECT_GT(loaded.maxRssKb, baseline + 80 * 1024);
  // Beyond the budget (option, then variable) it is refused before the decoder allocates.
  for (const auto& run : {RunTool({"info", "--max-pixels", "16M", jpg}, Home()),
                          RunTool({"info", jpg}, Home(), {"QUOVEX_MAX_PIXELS=4000x4000"})}) {
    EXPECT_EQ(run.ExitStatus(), 1) << run.out;
    EXPECT_TRUE(Contains(run.out, jpg + "\n\n画像が大きすぎます (5000 x 5000")) << run.out;
    EXPECT_LT(run.maxRssKb, baseline + 24 * 1024) << "peak memory of the refused load";
  }
  // The command-line option wins over the variable.
  const ChildRun both = RunTool({"info", "--max-pixels=25M", jpg}, Home(), {"QUOVEX_MAX_PIXELS=1000"});
  EXPECT_EQ(both.ExitStatus(), 0) << both.out;
  EXPECT_EQ(RunTool({"info", "--max-pixels", "lots", jpg}, Home()).ExitStatus(), 2);
}

TEST_F(CliLimits, OperationsThatGrowAPictureBeyondTheBudgetAreRefused) {
  // A tall, thin palette picture: rotated by 30 degrees it needs a 23035 x 23035 canvas.
  SaveImage(dir / "thin.gif", testutil::PaletteImage(32, 32544, 4), 0x7FFF0005);
  struct Case {
    std::vector<std::string> args;
    const char* size;
  } cases[] = {
      {{"op", "rotate", dir / "thin.gif", dir / "out.gif", "--angle", "30"}, "16300 x 28200"},
      {{"op", "scale", dir / "thin.gif", dir / "out.gif", "--width", "9999", "--height", "9999", "--max-pixels",
        "50M"},
       "9999 x 9999"},
      {{"op", "canvas", dir / "thin.gif", dir / "out.gif", "--width", "9999", "--height", "9999", "--max-pixels",
        "50M"},
       "9999 x 9999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const ChildRun r = RunTool(c.args, Home());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.ExitStatus(), 1) << r.out;
    EXPECT_TRUE(Contains(r.out, dir / "thin.gif")) << r.out;
    EXPECT_TRUE(Contains(r.out, std::string("画像が大きすぎます (") + c.size)) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.gif"));
  }
  // The budget is the line: a smaller thin picture turns into 1028 x 1748 pixels.
  SaveImage(dir / "short.gif", testutil::PaletteImage(32, 2000, 4), 0x7FFF0005);
  const std::vector<std::string> rotate = {"op", "rotate", dir / "short.gif", dir / "out.gif", "--angle", "30"};
  std::vector<std::string> within = rotate, beyond = rotate;
  within.insert(within.end(), {"--max-pixels", "1028x1748"});
  beyond.insert(beyond.end(), {"--max-pixels", std::to_string(1028 * 1748 - 1)});
  const ChildRun fits = RunTool(within, Home());
  EXPECT_EQ(fits.ExitStatus(), 0) << fits.out;
  const ChildRun refused = RunTool(beyond, Home());
  EXPECT_EQ(refused.ExitStatus(), 1) << refused.out;
  EXPECT_TRUE(Contains(refused.out, "画像が大きすぎます (1028 x 1748")) << refused.out;
}

TEST_F(CliLimits, SignalsDuringASaveLeaveNoTemporaryFileAndTheTargetUntouched) {
  // A picture whose save takes a moment: the signal comes while the temporary file exists.
  SaveImage(dir / "big.bmp", testutil::DirectImage(3000, 3000));
  const Bytes old = {'o', 'l', 'd'};
  // convert saves with the tool's own handlers; op replaces the Ctrl+C handler while the
  // operation runs (to stop it) and puts it back before the save.
  const struct {
    std::vector<std::string> command;
    int sig;
  } cases[] = {{{"convert"}, SIGINT}, {{"convert"}, SIGTERM}, {{"op", "flip-h"}, SIGINT}};
  int n = 0;
  for (const auto& c : cases) {
    const int sig = c.sig;
    SCOPED_TRACE(c.command[0] + " " + strsignal(sig));
    const std::string out = dir / "out" + std::to_string(n++);
    std::filesystem::create_directories(out);
    testutil::WriteFile(out + "/target.png", old);
    bool sent = false;
    std::vector<std::string> args = c.command;
    args.insert(args.end(), {dir / "big.bmp", out + "/target.png"});
    const ChildRun r = RunTool(args, Home(), {},
                               60s, [&](pid_t pid) {
                                 if (TempFilesIn(out).empty()) return false;
                                 ::kill(pid, sig);
                                 sent = true;
                                 return true;
                               });
    ASSERT_FALSE(r.timedOut);
    if (!sent) GTEST_SKIP() << "the save ended before a signal could be sent: " << r.out;
    EXPECT_EQ(r.Signal(), sig) << r.out;
    EXPECT_TRUE(TempFilesIn(out).empty());
    EXPECT_EQ(testutil::ReadFile(out + "/target.png"), old);
  }
}

TEST_F(CliLimits, ATerminationRequestDuringABatchLeavesNoTemporaryFile) {
  std::filesystem::create_directories(dir / "in");
  std::filesystem::create_directories(dir / "out");
  SaveImage(dir / "in/big.bmp", testutil::DirectImage(3000, 3000));
  const ChildRun written = RunTool({"batch", "--write", dir / "run.bcs", "--command", "0", "--in", dir / "in",
                                    "--out", dir / "out", "--out-format", "png"},
                                   Home());
  ASSERT_EQ(written.ExitStatus(), 0) << written.out;
  bool sent = false;
  const ChildRun r = RunTool({"batch", dir / "run.bcs", "--jobs", "1"}, Home(), {}, 60s, [&](pid_t pid) {
    if (TempFilesIn(dir / "out").empty()) return false;
    ::kill(pid, SIGTERM);
    sent = true;
    return true;
  });
  ASSERT_FALSE(r.timedOut);
  if (!sent) GTEST_SKIP() << "the save ended before a signal could be sent: " << r.out;
  EXPECT_EQ(r.Signal(), SIGTERM) << r.out;
  EXPECT_TRUE(TempFilesIn(dir / "out").empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "out/big.png"));
}

TEST_F(CliLimits, FileFailuresThatAreNotDamageSayWhatTheyAre) {
  SaveImage(dir / "in.bmp", testutil::DirectImage(256, 256));
  testutil::WriteFile(dir / "plain.txt", {'x'});
  ASSERT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
  std::filesystem::create_directories(dir / "folder.bmp");

  // A disk that is full, and a file system mounted read-only (both need the right to mount).
  TmpfsMount full(dir / "full", "size=64k");
  std::vector<uint8_t> filler(60 * 1024, 0x55);
  if (full.ok()) testutil::WriteFile(dir / "full/filler", filler);
  TmpfsMount ro(dir / "ro", "size=1m");
  if (ro.ok()) testutil::WriteFile(dir / "ro/existing.png", {'o', 'l', 'd'});
  const bool roOk = ro.Remount(MS_RDONLY, "size=1m");

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string path;  // the path the message must name
    const char* text;
    bool needsMount;
  } cases[] = {
      {"missing input", {"info", dir / "nothing.bmp"}, dir / "nothing.bmp", "ファイルが見つかりません", false},
      {"missing folder", {"convert", dir / "in.bmp", dir / "no/such/out.png"}, dir / "no/such/out.png",
       "保存先のフォルダが見つかりません", false},
      {"a file as a folder", {"convert", dir / "in.bmp", dir / "plain.txt/out.png"}, dir / "plain.txt/out.png",
       "保存先のフォルダが見つかりません", false},
      {"pipe as input", {"info", dir / "pipe.bmp"}, dir / "pipe.bmp", "通常のファイルではないため扱えません", false},
      {"pipe to convert", {"convert", dir / "pipe.bmp", dir / "x.png"}, dir / "pipe.bmp",
       "通常のファイルではないため扱えません", false},
      {"folder as input", {"info", dir / "folder.bmp"}, dir / "folder.bmp", "通常のファイルではないため扱えません",
       false},
      {"pipe as target", {"convert", dir / "in.bmp", dir / "pipe.bmp"}, dir / "pipe.bmp",
       "通常のファイルではないため扱えません", false},
      {"folder as target", {"convert", dir / "in.bmp", dir / "folder.bmp"}, dir / "folder.bmp",
       "通常のファイルではないため扱えません", false},
      {"disk full", {"convert", dir / "in.bmp", dir / "full/out.bmp"}, dir / "full/out.bmp",
       "ディスクの空き容量が足りないため書き込めませんでした", true},
      {"read-only file system", {"convert", dir / "in.bmp", dir / "ro/existing.png"}, dir / "ro/existing.png",
       "読み取り専用のため書き込めません", true},
      {"read-only file system, new file", {"convert", dir / "in.bmp", dir / "ro/new.png"}, dir / "ro/new.png",
       "読み取り専用のため書き込めません", true},
  };
  int skipped = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsMount && !(full.ok() && roOk)) {
      ++skipped;
      continue;
    }
    const ChildRun r = RunTool(c.args, Home(), {}, 20s);
    ASSERT_FALSE(r.timedOut) << "the tool hung";
    EXPECT_EQ(r.ExitStatus(), 1) << r.out;
    EXPECT_TRUE(Contains(r.out, c.path + "\n\n" + c.text)) << r.out;
    EXPECT_FALSE(Contains(r.out, HostResultText(PIRC_FILE))) << r.out;
  }
  // Nothing was left or replaced.
  struct stat st;
  ASSERT_EQ(::stat((dir / "pipe.bmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.bmp"));
  EXPECT_TRUE(TempFilesIn(dir.path()).empty());
  if (full.ok()) {
    EXPECT_TRUE(TempFilesIn(dir / "full").empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "full/out.bmp"));
  }
  if (roOk) {
    EXPECT_EQ(testutil::ReadFile(dir / "ro/existing.png"), (Bytes{'o', 'l', 'd'}));
  }
  if (skipped) GTEST_SKIP() << skipped << " cases need the right to mount a tmpfs";
}

}  // namespace
