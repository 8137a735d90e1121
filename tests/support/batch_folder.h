// A batch test's folder: an "in" folder of PNG images made by the test, the built-in plug-ins,
// batch settings files written through the core, and quovo-cli run through the shell.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "batch/bat_cnv_prm.h"
#include "formats/builtin_table.h"
#include "formats/filter_list.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "model/img_inf.h"
#include "reduce/col_rdct_prm.h"
#include "support/temp_dir.h"

namespace testutil {

struct CliResult {
  int status;
  std::string out;
};

// Runs a shell command line: its exit status and its standard output and error together.
inline CliResult Sh(const std::string& command) {
  const std::string cmd = command + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  CliResult r{-1, ""};
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

inline CliResult Cli(const std::string& args) {
  return Sh(std::string(QUOVEX_BIN_DIR) + "/quovo-cli " + args);
}

// Starts "quovo-cli batch BCS --quiet --jobs 1" as a child process of its own (for tests that
// signal or kill it); the caller waits for it.
inline pid_t StartBatch(const std::string& bcs) {
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string exe = std::string(QUOVEX_BIN_DIR) + "/quovo-cli";
    execl(exe.c_str(), exe.c_str(), "batch", bcs.c_str(), "--quiet", "--jobs", "1",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

struct BatchFolder {
  TempDir dir;
  BuiltinHost host;
  CPluginMng mng{std::string(QUOVEX_BIN_DIR) + "/Plugins"};
  CColRdctPrm current;
  BatchFolder() {
    mng.Scan(BuiltinPlugins(), &host);
    std::filesystem::create_directories(dir / "in");
  }
  // The saver whose patterns are exactly `patterns` (-1 when none).
  int SaverId(const std::string& patterns) {
    CFltrInfList list(mng);
    list.Build(kKindSave, nullptr, 0, 0);
    for (int i = 0; i < list.Count(); ++i)
      if (list.GetItem(i)->patterns == patterns) return list.GetItem(i)->ID;
    return -1;
  }
  // A direct-colour image saved as in/name through the saver of `patterns`.
  void Image(const std::string& name, int w, int h, int seed, const std::string& patterns = "*.png") {
    CImgInf img;
    img.SetImgNum(1);
    img.m_aryImg[0].Create(IMGTYPE_DIR, w, h);
    for (int i = 0; i < w * h; ++i) {
      uint8_t* p = img.m_aryImg[0].m_pData + size_t(i) * 4;
      p[0] = uint8_t(i * 3 + seed);
      p[1] = uint8_t(i / w * 5 + seed * 7);
      p[2] = uint8_t((i % w) ^ seed);
      p[3] = 255;
    }
    ASSERT_EQ(mng.Save(dir / ("in/" + name), img, false, SaverId(patterns), 0, 0), PIRC_OK);
  }
  // A batch settings file "run.bcs" from "in" to "out"; `tweak` changes the record before it is
  // written (folders, log, name of the file through `name`).
  std::string Bcs(int type, const std::string& outPatterns, int colours = 16,
                  const std::function<void(BatCnvPrm&, std::string& name)>& tweak = {}) {
    CnvCmdEnv env;
    env.currentRdct = &current;
    BatCnvPrm prm(env);
    prm.SetType(type);
    prm.m_strInFolder = dir / "in";
    prm.m_strOutFolder = dir / "out";
    prm.m_strInFltrName = "対応するファイル";
    CFltrInfList list(mng);
    list.Build(kKindSave, nullptr, 0, 0);
    for (int i = 0; i < list.Count(); ++i)
      if (list.GetItem(i)->patterns == outPatterns) {
        prm.m_nOutFltrID = list.GetItem(i)->ID;
        prm.m_strOutFltrName = list.GetItem(i)->FltrName;
      }
    if (CColRdctPrm* c = ColRdctPrmOf(*prm.m_pCmd)) c->m_nOutColNum = colours;
    std::string path = dir / "run.bcs";
    if (tweak) tweak(prm, path);
    EXPECT_TRUE(SaveBatchSettings(prm, path, mng));
    return path;
  }
};

}  // namespace testutil
