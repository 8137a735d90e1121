// quovo-cli thumbnail: the PNG the desktop's thumbnailer gets, judged by ImageMagick.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace {

using testutil::Quote;
using testutil::RunCli;

bool HaveImageMagick() { return std::system("convert -version >/dev/null 2>&1") == 0; }

// "FORMAT WxH ALPHA" as ImageMagick reads the file (ALPHA True or False; some versions say
// Blend for True).
std::string Identify(const std::string& path) {
  FILE* p = popen(("identify -format '%m %wx%h %A' " + Quote(path) + " 2>&1").c_str(), "r");
  if (!p) return "";
  char buf[256] = {};
  const size_t n = std::fread(buf, 1, sizeof(buf) - 1, p);
  pclose(p);
  std::string text(buf, n);
  if (const size_t blend = text.find("Blend"); blend != std::string::npos) text.replace(blend, 5, "True");
  return text;
}

// A QVF made by the tool from an ImageMagick picture.
std::string MakeQvf(const testutil::TempDir& dir, const std::string& name, const std::string& magickArgs) {
  const std::string png = dir / (name + ".png"), qvf = dir / (name + ".qvf");
  // An output prefix such as "PNG8:" is written right before the name.
  const std::string sep = magickArgs.back() == ':' ? "" : " ";
  if (std::system(("convert " + magickArgs + sep + Quote(png)).c_str()) != 0) return "";
  if (RunCli("convert " + Quote(png) + " " + Quote(qvf)).status != 0) return "";
  return qvf;
}

TEST(CliThumbnail, FitsTheSizeKeepingShapeAndAlpha) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick missing";
  testutil::TempDir dir;
  struct Case {
    const char* name;
    const char* magick;  // how the source picture is made
    const char* size;
    const char* expect;  // identify's "FORMAT WxH ALPHA" of the thumbnail
  } cases[] = {
      {"wide", "-size 200x100 gradient:red-blue", "64", "PNG 64x32 False"},
      {"tall", "-size 40x120 gradient:white-black -colors 16 PNG8:", "64", "PNG 21x64 False"},
      {"small", "-size 20x10 xc:green", "64", "PNG 20x10 False"},
      {"alpha", "-size 100x100 xc:none -fill red -draw 'circle 50,50 50,20'", "50", "PNG 50x50 True"},
      {"default", "-size 300x150 xc:orange", "", "PNG 128x64 False"},
  };
  for (const Case& c : cases) {
    const std::string src = MakeQvf(dir, c.name, c.magick);
    ASSERT_FALSE(src.empty()) << c.name;
    // The desktop passes a temporary name: the file is PNG whatever its extension.
    const std::string out = dir / (std::string(c.name) + ".thumb");
    const std::string size = *c.size ? std::string(" --size ") + c.size : "";
    const testutil::CliRun r = RunCli("thumbnail " + Quote(src) + " " + Quote(out) + size);
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.out;
    EXPECT_EQ(Identify(out), c.expect) << c.name;
  }
}

TEST(CliThumbnail, RefusesBadSizesAndFilesWithoutAPicture) {
  testutil::TempDir dir;
  // A palette file holds no picture.
  const std::string act = dir / "pal.act";
  testutil::WriteFile(act, std::vector<uint8_t>(768, 0x40));
  struct Case {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {"thumbnail " + Quote(act) + " " + Quote(dir / "a.png"), 1, "no image"},
      {"thumbnail " + Quote(dir / "missing.qvf") + " " + Quote(dir / "b.png"), 1, "missing.qvf"},
      {"thumbnail x.qvf y.png --size 0", 2, "--size"},
      {"thumbnail x.qvf y.png --size 1025", 2, "--size"},
      {"thumbnail x.qvf y.png --size", 2, "--size"},
      {"thumbnail x.qvf", 2, "Usage"},
  };
  for (const Case& c : cases) {
    const testutil::CliRun r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
  }
  EXPECT_NE(access((dir / "a.png").c_str(), F_OK), 0);
}

}  // namespace
