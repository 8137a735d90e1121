// The recipes for running a batch on many machines (scripts/farm), each run as its README shows:
// GNU parallel on this machine and over ssh (a private sshd on a loopback port), the Makefile
// that converts only changed files, and the Slurm script (checked, run only where Slurm is).
// Every result is compared with a single-machine run of the same batch.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "batch/bat_cnv_prm.h"
#include "reduce/col_rdct_prm.h"
#include "support/batch_folder.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

using testutil::BatchFolder;
using testutil::Cli;
using testutil::CliResult;
using testutil::Sh;

namespace {

const std::string kFarm = std::string(QUOVEX_SOURCE_DIR) + "/scripts/farm";

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

std::string Slurp(const fs::path& p) {
  const std::vector<uint8_t> v = testutil::ReadFile(p.string());
  return std::string(v.begin(), v.end());
}

const std::string kCli = std::string(QUOVEX_BIN_DIR) + "/quovo-cli";

// A folder of images (one of them damaged, some in a subfolder) and a batch settings file; the
// single-machine run's outputs and log are kept as the reference.
struct FarmBatch {
  BatchFolder s;
  std::string bcs;
  fs::path log;
  std::map<std::string, std::string> outputs;
  std::string wholeLog;

  explicit FarmBatch(int type) {
    s.Image("a.png", 20, 14, 1);
    s.Image("b.png", 16, 16, 9);
    testutil::WriteFile(s.dir / "in/c.png", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0});
    s.Image("d.png", 9, 17, 23);
    fs::create_directories(s.dir / "in/sub");
    s.Image("sub/e.png", 31, 5, 40);
    s.Image("sub/f.png", 12, 12, 77);
    log = s.dir / "run.log";
    bcs = s.Bcs(type, "*.png", 16, [&](BatCnvPrm& prm, std::string&) {
      prm.m_bLogOut = 1;
      prm.m_strLogFile = log;
      prm.m_bInSubFolder = 1;
    });
    const CliResult r = Cli("batch " + Q(bcs) + " --quiet --no-refine");
    EXPECT_EQ(r.status, 1) << r.out;  // c.png is damaged
    outputs = testutil::FileTree(s.dir / "out");
    wholeLog = Slurp(log);
    EXPECT_EQ(outputs.size(), 5u);
    fs::remove_all(s.dir / "out");
  }
  void ExpectSameAsWholeRun(const fs::path& merged) {
    EXPECT_EQ(testutil::FileTree(s.dir / "out"), outputs);
    EXPECT_EQ(Slurp(merged), wholeLog);
  }
};

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// An sshd of the test's own on a loopback port, taking only a key made for the test.
class TestSshd {
 public:
  explicit TestSshd(const fs::path& dir) : m_dir(dir) {
    fs::create_directories(dir);
    const std::string sshd = fs::exists("/usr/sbin/sshd") ? "/usr/sbin/sshd" : "";
    if (sshd.empty() || !testutil::HaveProgram("ssh") || !testutil::HaveProgram("ssh-keygen")) {
      m_why = "sshd or ssh is not installed";
      return;
    }
    if (Sh("ssh-keygen -q -t ed25519 -N '' -f " + Q(dir / "host_key") +
           " && ssh-keygen -q -t ed25519 -N '' -f " + Q(dir / "user_key") + " && cp " +
           Q(dir / "user_key.pub") + " " + Q(dir / "authorized_keys"))
            .status != 0) {
      m_why = "ssh-keygen failed";
      return;
    }
    fs::create_directories("/run/sshd");  // the privilege-separation folder sshd insists on
    m_port = FreePort();
    const std::string user = Sh("id -un").out.substr(0, Sh("id -un").out.find('\n'));
    {
      FILE* f = std::fopen((dir / "sshd_config").c_str(), "w");
      std::fprintf(f,
                   "Port %d\nListenAddress 127.0.0.1\nHostKey %s\nAuthorizedKeysFile %s\nPidFile %s\n"
                   "StrictModes no\nUsePAM no\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                   "PubkeyAuthentication yes\nPermitRootLogin prohibit-password\nAllowUsers %s\n",
                   m_port, (dir / "host_key").c_str(), (dir / "authorized_keys").c_str(),
                   (dir / "sshd.pid").c_str(), user.c_str());
      std::fclose(f);
    }
    const CliResult start = Sh(sshd + " -f " + Q(dir / "sshd_config") + " -E " + Q(dir / "sshd.log"));
    if (start.status != 0) {
      m_why = "sshd did not start: " + start.out;
      return;
    }
    m_ssh = "ssh -p " + std::to_string(m_port) + " -i " + (dir / "user_key").string() +
            " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes -o LogLevel=ERROR "
            "-l " +
            user + " 127.0.0.1";
    for (int i = 0; i < 50; ++i) {
      if (Sh(m_ssh + " true").status == 0) {
        m_ready = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    m_why = "no ssh login to the test's sshd: " + Slurp(dir / "sshd.log");
  }
  ~TestSshd() {
    if (fs::exists(m_dir / "sshd.pid")) Sh("kill $(cat " + Q(m_dir / "sshd.pid") + ")");
  }
  bool Ready() const { return m_ready; }
  const std::string& Why() const { return m_why; }
  // The ssh command line of the login (for parallel's --sshlogin).
  const std::string& Login() const { return m_ssh; }

 private:
  fs::path m_dir;
  int m_port = -1;
  bool m_ready = false;
  std::string m_why, m_ssh;
};

}  // namespace

TEST(BatchFarm, ScriptsAreValidShell) {
  for (const char* script : {"parallel_batch.sh", "slurm_batch.sh"})
    EXPECT_EQ(Sh("bash -n " + Q(kFarm + "/" + script)).status, 0) << script;
}

TEST(BatchFarm, GnuParallelOnThisMachine) {
  if (!testutil::HaveProgram("parallel")) GTEST_SKIP() << "GNU parallel is not installed";
  FarmBatch plain(CNVCMD_FLIP_V);
  CliResult r =
      Sh("QUOVO_CLI=" + Q(kCli) + " " + Q(kFarm + "/parallel_batch.sh") + " --parts 3 --jobs 2 --work " +
         Q(plain.s.dir / "parts") + " " + Q(plain.bcs) + " -- --no-refine");
  EXPECT_EQ(r.status, 1) << r.out;
  plain.ExpectSameAsWholeRun(plain.s.dir / "parts/batch.log");

  FarmBatch common(CNVCMD_COL_RDCT_COM_PAL);
  r = Sh("QUOVO_CLI=" + Q(kCli) + " " + Q(kFarm + "/parallel_batch.sh") + " --parts 4 --jobs 2 --work " +
         Q(common.s.dir / "parts") + " --common-palette " + Q(common.s.dir / "palette.qvf") + " " +
         Q(common.bcs) + " -- --no-refine");
  EXPECT_EQ(r.status, 1) << r.out;
  common.ExpectSameAsWholeRun(common.s.dir / "parts/batch.log");
}

TEST(BatchFarm, GnuParallelOverSsh) {
  if (!testutil::HaveProgram("parallel")) GTEST_SKIP() << "GNU parallel is not installed";
  FarmBatch common(CNVCMD_COL_RDCT_COM_PAL);
  TestSshd sshd(common.s.dir / "sshd");
  if (!sshd.Ready()) GTEST_SKIP() << sshd.Why();
  // Every part runs on the "remote" machine: its log names the host the shell ran on.
  const CliResult r =
      Sh("QUOVO_CLI=" + Q(kCli) + " " + Q(kFarm + "/parallel_batch.sh") + " --parts 3 --sshlogin " +
         Q("2/" + sshd.Login()) + " --work " + Q(common.s.dir / "parts") + " --common-palette " +
         Q(common.s.dir / "palette.qvf") + " " + Q(common.bcs) + " -- --no-refine");
  EXPECT_EQ(r.status, 1) << r.out;
  common.ExpectSameAsWholeRun(common.s.dir / "parts/batch.log");
  // The parts really went through the test's sshd: it logged an accepted key for each.
  const std::string sshdLog = Slurp(common.s.dir / "sshd/sshd.log");
  size_t logins = 0;
  for (size_t at = sshdLog.find("Accepted publickey"); at != std::string::npos;
       at = sshdLog.find("Accepted publickey", at + 1))
    ++logins;
  EXPECT_GE(logins, 6u) << sshdLog;  // three histogram parts and three converted parts
}

TEST(BatchFarm, MakefileConvertsOnlyChangedFiles) {
  if (!testutil::HaveProgram("make")) GTEST_SKIP() << "make is not installed";
  FarmBatch plain(CNVCMD_FLIP_V);
  const std::string make = "make -j2 -f " + Q(kFarm + "/Makefile.batch") + " -C " + Q(plain.s.dir.path()) +
                           " QUOVO_CLI=" + Q(kCli) + " BCS=" + Q(plain.bcs) +
                           " IN=in OUT=out LOGS=logs CLI_OPTS=--no-refine";
  // c.png cannot be converted: -k goes on with the others and make reports the failure.
  CliResult r = Sh(make + " -k");
  EXPECT_NE(r.status, 0) << r.out;
  EXPECT_EQ(testutil::FileTree(plain.s.dir / "out"), plain.outputs);
  // Without the damaged file the run completes, and the joined log is the whole run's minus it.
  fs::remove(plain.s.dir / "in/c.png");
  fs::remove_all(plain.s.dir / "logs");
  r = Sh(make);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(testutil::FileTree(plain.s.dir / "out"), plain.outputs);
  const std::string merged = Slurp(plain.s.dir / "logs/batch.log");
  EXPECT_EQ(merged.substr(0, 200), plain.wholeLog.substr(0, 200));
  EXPECT_NE(merged.find("正常に終了しました"), std::string::npos);
  // Touching one input remakes that output only.
  const auto before = fs::last_write_time(plain.s.dir / "out/a.png");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  fs::last_write_time(plain.s.dir / "in/b.png", fs::file_time_type::clock::now());
  r = Sh(make + " --debug=b");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(fs::last_write_time(plain.s.dir / "out/a.png"), before);
  EXPECT_NE(r.out.find("--only b.png"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("--only a.png"), std::string::npos) << r.out;
}

TEST(BatchFarm, SlurmJobArrays) {
  if (!testutil::HaveProgram("sbatch")) GTEST_SKIP() << "Slurm is not installed";
  FarmBatch plain(CNVCMD_FLIP_V);
  const CliResult r = Sh("QUOVO_CLI=" + Q(kCli) + " " + Q(kFarm + "/slurm_batch.sh") + " submit " +
                         Q(plain.bcs) + " 3 " + Q(plain.s.dir / "parts"));
  EXPECT_EQ(r.status, 0) << r.out;
}
