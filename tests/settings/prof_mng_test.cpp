// Settings files: the written layout byte for byte, the lenient reader, the version check and
// hostile input.
#include "settings/prof_mng.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/version.h"
#include "settings/temp_folder.h"
#include "settings/text_encoding.h"

namespace {

using settingstest::ReadFile;
using settingstest::TempFolder;
using settingstest::WriteFile;

// One semicolon, 71 dashes and CRLF make 74 bytes, which the first test asserts; the expected
// banner is this rule, the banner lines, then the rule again.
const std::string kRule = ";-----------------------------------------------------------------------\r\n";

// Pins the whole written layout: a banner framed by rules, a blank line, the common-information
// section first, then user sections. Each level is indented two more spaces, and every line ends
// in CRLF. The key path "A\\B" is written as [B] nested inside [A]'s braces.
TEST(SettingsWrite, ExampleFileByteForByte) {
  ASSERT_EQ(kRule.size(), 1 + 71 + 2u);
  CProfMng mng;
  // A type name and version fill SettingFmtType and SettingFmtVers, while the creator name and
  // version lines come from the build's version header.
  mng.SetCommonInfo("ColRdctPrm", kSettingFmtVers);
  CProfSect& root = mng.Root();
  ASSERT_TRUE(root.SetInt("A", "k", 1));
  ASSERT_TRUE(root.SetReal("A\\B", "x", 0.5));
  TempFolder dir;
  const std::string path = dir / "out.crs";
  // The banner text already starts with ";   ", and the expected file shows it kept unchanged.
  ASSERT_TRUE(mng.Save(path, MakeBanner(";   減色設定ファイル")));
  const std::string expected = kRule + "; Quovex\r\n;   減色設定ファイル\r\n" + kRule +
                               "\r\n"
                               "[SettingsCommonInformationSection]\r\n"
                               "{\r\n"
                               "  CreaterAppName=Quovex\r\n"
                               "  CreaterAppVers=" QUOVEX_VERSION_STRING
                               "\r\n"
                               "  SettingFmtType=ColRdctPrm\r\n"
                               "  SettingFmtVers=100\r\n"
                               "}\r\n"
                               "[A]\r\n"
                               "{\r\n"
                               "  k=1\r\n"
                               "  [B]\r\n"
                               "  {\r\n"
                               "    x=0.5\r\n"
                               "  }\r\n"
                               "}\r\n";
  EXPECT_EQ(ReadFile(path), expected);

  // The written file must load and serialize back to the same bytes, so the reader and writer
  // agree on every line of this layout.
  CProfMng back;
  ASSERT_TRUE(back.Load(path));
  // The stored version of 100 is accepted; the version tests further down show where acceptance
  // stops.
  EXPECT_TRUE(back.CheckVersion(kSettingFmtVers));
  EXPECT_EQ(back.Root().GetString("SettingsCommonInformationSection", "SettingFmtType", ""), "ColRdctPrm");
  // A bare name handed to MakeBanner produces the same banner bytes as the prefixed line used for
  // saving.
  EXPECT_EQ(back.Serialize(MakeBanner("減色設定ファイル")), expected);  // ";   " is added to a bare name
}

// Sets a user section before the common information, yet the common section is still written
// first.
TEST(SettingsWrite, CommonInfoComesFirstEvenWhenSetLast) {
  CProfMng mng;
  mng.Root().SetString("Z", "a", "b");
  // A null type and a negative version leave out SettingFmtType and SettingFmtVers, while the
  // creator lines are still written.
  mng.SetCommonInfo(nullptr, -1);
  // An empty banner adds no rule lines, so the text starts straight with the section line, which
  // the prefix check via rfind at position 0 relies on.
  const std::string text = mng.Serialize("");
  EXPECT_EQ(text.rfind(
                "[SettingsCommonInformationSection]\r\n{\r\n  CreaterAppName=Quovex\r\n  CreaterAppVers=", 0),
            0u)
      << text;
  EXPECT_EQ(text.find("SettingFmtType"), std::string::npos);
  EXPECT_EQ(text.find("SettingFmtVers"), std::string::npos);
  EXPECT_NE(text.find("[Z]"), std::string::npos);
}

// Three failures happen before any data is written: a missing parent folder, an empty path and a
// folder standing at the path. A fourth fails during the write itself. None of them may change the
// existing file.
TEST(SettingsWrite, FailedSaveKeepsTheOldFile) {
  TempFolder dir;
  const std::string path = dir / "keep.bcs";
  ASSERT_TRUE(WriteFile(path, "old"));
  CProfMng mng;
  mng.Root().SetInt("S", "k", 1);
  EXPECT_FALSE(mng.Save(dir / "missing/keep.bcs", ""));
  EXPECT_FALSE(mng.Save("", ""));
  std::filesystem::create_directory(dir / "folder.bcs");
  EXPECT_FALSE(mng.Save(dir / "folder.bcs", ""));
  EXPECT_EQ(ReadFile(path), "old");
  {
    settingstest::ScopedFileSizeLimit limit(2);  // the write itself fails
    ASSERT_TRUE(limit.Ok());
    EXPECT_FALSE(mng.Save(path, ""));
  }
  EXPECT_EQ(ReadFile(path), "old");
  // Only keep.bcs and folder.bcs remain, so the failed write left no partial or temporary file
  // behind in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);  // and folder.bcs
  ASSERT_TRUE(mng.Save(path, ""));
  // Without a banner the file starts directly with the first section, and no common section is
  // written because SetCommonInfo was never called on this manager.
  EXPECT_EQ(ReadFile(path), "[S]\r\n{\r\n  k=1\r\n}\r\n");
}

// Reads text and returns the tree written back without banner, with "\n" line ends and "|"
// for each line end, so the cases below stay on one line each.
std::string Reread(const std::string& text) {
  CProfMng mng;
  // "<fail>" cannot appear in any serialized tree, so a failed load shows up plainly as a
  // mismatch.
  if (!mng.LoadFromMemory(text.data(), text.size())) return "<fail>";
  std::string out;
  // With an empty banner and no common information set, an empty tree serializes to "", which is
  // what the Empty case expects.
  for (char c : mng.Serialize("")) {
    if (c == '\r') continue;
    out += c == '\n' ? '|' : c;
  }
  return out;
}

// The name becomes the test name through the lambda given to INSTANTIATE_TEST_SUITE_P, so it must
// stay a valid test identifier.
struct ReadCase {
  const char* name;
  std::string input;
  std::string tree;
};

class SettingsRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingsRead, BuildsTheTree) { EXPECT_EQ(Reread(GetParam().input), GetParam().tree); }

// The table fixes the reader's rules. Keys are trimmed but values are kept byte for byte after the
// first '='. A bracket line that is empty, blank or unclosed selects no section, and keys outside
// any section are dropped. Sections exist only once they hold a key. A repeated key keeps its
// first position, and keys are written before subsections.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsRead,
    ::testing::Values(
        ReadCase{"SpacesAroundKeyTrimmedValueKept", "[S]\n{\n   key  =  v w  \n}\n",
                 "[S]|{|  key=  v w  |}|"},
        ReadCase{"KeysWithoutBraces", "[S]\na=1\nb=2\n", "[S]|{|  a=1|  b=2|}|"},
        ReadCase{"PathInSectionLine", "[A\\B]\nx=1\n", "[A]|{|  [B]|  {|    x=1|  }|}|"},
        ReadCase{"PathNamesTrimmedDoubledBackslashes", "[ \\A \\\\ B\\ ]\nx=1\n",
                 "[A]|{|  [B]|  {|    x=1|  }|}|"},
        ReadCase{"OnlyBracketsSetNoSection", "[S]\na=1\n[]\nb=2\n[T]\nc=3\n", "[S]|{|  a=1|}|[T]|{|  c=3|}|"},
        ReadCase{"BlankNameSetsNoSection", "[S]\na=1\n[  ]\nb=2\n", "[S]|{|  a=1|}|"},
        ReadCase{"UnclosedBracketSetsNoSection", "[S]\na=1\n[T\nb=2\n", "[S]|{|  a=1|}|"},
        ReadCase{"TextAfterBracketIgnored", "[S] tail ]\na=1\n", "[S]|{|  a=1|}|"},
        ReadCase{"KeyBeforeAnySection", "a=1\n[S]\nb=2\n", "[S]|{|  b=2|}|"},
        ReadCase{"KeyAfterNestedBlockAtTopLevel", "[S]\n{\na=1\n}\nb=2\n", "[S]|{|  a=1|}|"},
        ReadCase{"KeyAfterSubBlockGoesToEnclosing", "[A]\n{\n[B]\n{\nx=1\n}\ny=2\n}\n",
                 "[A]|{|  y=2|  [B]|  {|    x=1|  }|}|"},
        ReadCase{"MissingFinalBrace", "[A]\n{\n[B]\n{\nx=1\n", "[A]|{|  [B]|  {|    x=1|  }|}|"},
        ReadCase{"StrayClosingBraceAtTop", "}\n}\n[S]\na=1\n", "[S]|{|  a=1|}|"},
        ReadCase{"BlockWithoutSectionHasNoPrefix", "{\n[S]\na=1\n}\n[T]\nb=2\n", "[T]|{|  b=2|}|"},
        ReadCase{"EmptyKeyNameIgnored", "[S]\n=1\n  =2\na=3\n", "[S]|{|  a=3|}|"},
        ReadCase{"LineWithoutEqualsIgnored", "[S]\njunk\na=1\n", "[S]|{|  a=1|}|"},
        ReadCase{"FirstEqualsSplits", "[S]\na=b=c\n", "[S]|{|  a=b=c|}|"},
        ReadCase{"LaterKeyOverwrites", "[S]\na=1\nb=2\na=3\n", "[S]|{|  a=3|  b=2|}|"},
        ReadCase{"CommentsAndIndentedLines", "; c\n  [S]\n\t; c\n\t a=1\n", "[S]|{|  a=1|}|"},
        ReadCase{"CrEverywhereRemoved", "[S]\r\na=1\r\rx\r\n", "[S]|{|  a=1x|}|"},
        ReadCase{"NulEndsTheLine", std::string("[S]\na=1\0junk\nb=2\n", 17), "[S]|{|  a=1|  b=2|}|"},
        ReadCase{"SectionsCreatedOnlyForKeys", "[E]\n{\n}\n[F]\n[G]\nk=1\n", "[G]|{|  k=1|}|"},
        ReadCase{"SameSectionTwiceMerges", "[S]\na=1\n[T]\nb=1\n[S]\nc=1\n",
                 "[S]|{|  a=1|  c=1|}|[T]|{|  b=1|}|"},
        ReadCase{"NoTrailingLineFeed", "[S]\na=1", "[S]|{|  a=1|}|"}, ReadCase{"Empty", "", ""},
        // A UTF-8 byte-order mark before the first section line is skipped; elsewhere it is text.
        ReadCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBF[S]\na=1\n[T]\nb=2\n", "[S]|{|  a=1|}|[T]|{|  b=2|}|"},
        ReadCase{"ByteOrderMarkOnly", "\xEF\xBB\xBF", ""},
        ReadCase{"ByteOrderMarkLaterIsText", "[S]\n\xEF\xBB\xBF=1\na=\xEF\xBB\xBF\n",
                 "[S]|{|  \xEF\xBB\xBF=1|  a=\xEF\xBB\xBF|}|"}),
    [](const auto& info) { return std::string(info.param.name); });

// A 1 MiB value must come back whole, and 200000 nested blocks must load without exhausting the
// stack.
TEST(SettingsRead, LongLinesAndDeepNesting) {
  std::string longValue(1 << 20, 'v');
  EXPECT_EQ(Reread("[S]\nk=" + longValue + "\n"), "[S]|{|  k=" + longValue + "|}|");
  // Nesting far deeper than any stack could recurse: read without recursion.
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "[a]\n{\n";
  deep += "k=1\n";
  CProfMng mng;
  ASSERT_TRUE(mng.LoadFromMemory(deep.data(), deep.size()));
  // Sections deeper than the tree allows drop their keys; a key within the bound is kept.
  EXPECT_EQ(mng.Root().m_pChild, nullptr);
  std::string ok;
  std::string path;
  // Exactly kMaxSectDepth levels is still inside the bound. The lookup path keeps a trailing
  // backslash, and the assertion requires GetInt to accept it.
  for (int i = 0; i < kMaxSectDepth; ++i) {
    ok += "[a]\n{\n";
    path += "a\\";
  }
  ok += "k=1\n";
  // Loading again into the same manager replaces the earlier tree.
  ASSERT_TRUE(mng.LoadFromMemory(ok.data(), ok.size()));
  EXPECT_EQ(mng.Root().GetInt(path, "k", 0), 1);
}

// 50000 one-key sections followed by 100000 keys in one section; the key count shows that none
// were lost or merged.
TEST(SettingsRead, ManyKeysAndSectionsStayLinear) {
  // Lookups by name walk no lists: this takes a fraction of a second, not minutes.
  std::string text;
  for (int i = 0; i < 50000; ++i) text += "[s" + std::to_string(i) + "]\nk" + std::to_string(i) + "=1\n";
  text += "[big]\n";
  for (int i = 0; i < 100000; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  CProfMng mng;
  ASSERT_TRUE(mng.LoadFromMemory(text.data(), text.size()));
  EXPECT_EQ(mng.Root().FindSect("big")->m_Keys.Count(), 100000);
  EXPECT_EQ(mng.Root().GetInt("s49999", "k49999", 0), 1);
}

// With a limit of 1000, distinct keys, subsections under "s" and open braces each make the load
// fail. Rewriting one key 1000 times stays within the limit.
TEST(SettingsRead, TooManyEntriesFail) {
  const int limit = 1000;
  struct Case {
    const char* name;
    std::string (*make)(int i);
    bool ok;
  } cases[] = {
      {"keys", [](int i) { return "k" + std::to_string(i) + "=\n"; }, false},
      {"same key", [](int) { return std::string("k=\n"); }, true},  // overwriting adds nothing
      {"sections", [](int i) { return "[s\\t" + std::to_string(i) + "]\nk=\n"; }, false},
      {"levels", [](int) { return std::string("{\n"); }, false},
  };
  for (const auto& c : cases) {
    std::string text = "[big]\n";
    for (int i = 0; i < limit; ++i) text += c.make(i);
    CProfMng mng;
    mng.SetMaxEntries(limit);
    EXPECT_EQ(mng.LoadFromMemory(text.data(), text.size()), c.ok) << c.name;
    if (!c.ok) {
      // A load that fails on the limit leaves the tree empty rather than partly filled.
      EXPECT_EQ(mng.Root().m_pChild, nullptr) << c.name;
    }
  }
}

TEST(SettingsLoad, FileFailures) {
  TempFolder dir;
  CProfMng mng;
  mng.Root().SetInt("Old", "k", 1);
  // An empty path, a missing file and a folder all fail. The "Old" section is gone after the
  // failed loads, so the tree is cleared before reading.
  EXPECT_FALSE(mng.Load(""));
  EXPECT_FALSE(mng.Load(dir / "none.crs"));
  EXPECT_EQ(mng.Root().m_pChild, nullptr);  // the tree is emptied first
  EXPECT_FALSE(mng.Load(dir.Path()));
  const std::string big = dir / "big.crs";
  {
    std::string data = "[S]\nk=1\n";
    // The padding is semicolons, so the file is one section followed by comment text. Exactly the
    // limit still loads; one byte more fails.
    data.resize(kMaxSettingsFileBytes, ';');
    ASSERT_TRUE(WriteFile(big, data));
    EXPECT_TRUE(mng.Load(big));  // exactly 32 MiB is read
    data += ' ';
    ASSERT_TRUE(WriteFile(big, data));
    EXPECT_FALSE(mng.Load(big));
  }
  // The buffer "x" is far shorter than the size passed, so this load must be refused on the size
  // alone.
  EXPECT_FALSE(mng.LoadFromMemory("x", size_t(kMaxSettingsFileBytes) + 1));
}

struct VersionCase {
  std::string file;
  bool accepted;
};

// Only a stated version of 200 or more is rejected. An empty or negative value and a file with no
// common section are accepted.
TEST(SettingsVersion, AcceptsFormatsBelow200) {
  const VersionCase cases[] = {
      {"[SettingsCommonInformationSection]\nSettingFmtVers=199\n", true},
      {"[SettingsCommonInformationSection]\nSettingFmtVers=200\n", false},
      {"[SettingsCommonInformationSection]\nSettingFmtVers=100\n", true},
      {"[SettingsCommonInformationSection]\nSettingFmtVers=\n", true},
      {"[SettingsCommonInformationSection]\nSettingFmtVers=-500\n", true},
      {"[Other]\nk=1\n", true},  // no common section
  };
  for (const auto& c : cases) {
    CProfMng mng;
    ASSERT_TRUE(mng.LoadFromMemory(c.file.data(), c.file.size()));
    EXPECT_EQ(mng.CheckVersion(kSettingFmtVers), c.accepted) << c.file;
  }
}

// Serialize writes a line feed inside a value as it is, so the reader ends the value at "a" and
// takes "b=c" as a key of its own. Values must not contain line ends if they are to survive a
// save.
TEST(SettingsRead, ValueWithLineBreakDoesNotRoundTrip) {
  CProfMng mng;
  mng.Root().SetString("S", "k", "a\nb=c");
  const std::string text = mng.Serialize("");
  CProfMng back;
  ASSERT_TRUE(back.LoadFromMemory(text.data(), text.size()));
  EXPECT_EQ(back.Root().GetString("S", "k", ""), "a");
  EXPECT_EQ(back.Root().GetString("S", "b", ""), "c");
}

// Besides well-formed text, these cases cover CP932 bytes, overlong forms, surrogates, code points
// past the Unicode range, truncated sequences and a lone continuation byte.
TEST(SettingsEncoding, Utf8Validation) {
  struct Case {
    const char* what;
    std::string text;
    bool valid;
  } cases[] = {
      {"ascii", "key=value\r\n", true},
      {"japanese", "減色設定ファイル", true},
      {"four bytes", "\xF0\x9F\x98\x80", true},
      {"cp932 kanji", "\x95\x5C\x8E\xA6", false},
      {"cp932 half-width katakana", "\xB7\xAC\xDD", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut short", "\xE6\xB8", false},
      {"lone continuation", "\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(settings_text::IsValidUtf8(c.text), c.valid) << c.what;
}

// A settings file written in CP932 (bytes spelled out): its names and values come out as UTF-8,
// including the kanji whose second byte is a backslash, which would otherwise split a section
// path, and half-width katakana.
TEST(SettingsEncoding, Cp932FilesAreReadAsUtf8) {
  const std::string cp932 =
      ";   \x8C\xB8\x90\x46\r\n"  // ";   減色"
      "[\x95\x5C\x8E\xA6]\r\n"    // "[表示]"
      "{\r\n"
      "  \x96\xBC\x91\x4F=\x83\x5C\x83\x74\x83\x67\r\n"  // "名前=ソフト"
      "  Cancel=\xB7\xAC\xDD\xBE\xD9\r\n"                // "Cancel=ｷｬﾝｾﾙ"
      "  Path=C:\\Batch\\a.bcs\r\n"
      "}\r\n";
  CProfMng mng;
  ASSERT_TRUE(mng.LoadFromMemory(cp932.data(), cp932.size()));
  const CProfSect& root = mng.Root();
  // Lookups use UTF-8 names, and the Path value keeps its single backslashes as plain text.
  EXPECT_EQ(root.GetString("表示", "名前", ""), "ソフト");
  EXPECT_EQ(root.GetString("表示", "Cancel", ""), "ｷｬﾝｾﾙ");
  EXPECT_EQ(root.GetString("表示", "Path", ""), "C:\\Batch\\a.bcs");
  // Saved again, the file is UTF-8.
  TempFolder dir;
  const std::string path = dir / "again.crs";
  ASSERT_TRUE(mng.Save(path, MakeBanner("減色")));
  const std::string written = ReadFile(path);
  // Whatever encoding was read, the saved file is valid UTF-8.
  EXPECT_TRUE(settings_text::IsValidUtf8(written));
  EXPECT_NE(written.find("名前=ソフト\r\n"), std::string::npos);
  CProfMng back;
  ASSERT_TRUE(back.Load(path));
  EXPECT_EQ(back.Root().GetString("表示", "名前", ""), "ソフト");

  // UTF-8 is read as it is; bytes that are neither UTF-8 nor CP932 become U+FFFD, so that what
  // is read, and written again, is UTF-8.
  const std::string utf8 = "[表示]\r\n{\r\n  名前=ソフト\r\n}\r\n";
  ASSERT_TRUE(mng.LoadFromMemory(utf8.data(), utf8.size()));
  EXPECT_EQ(mng.Root().GetString("表示", "名前", ""), "ソフト");
  const std::string neither = "[A]\r\n{\r\n  k=\x85\x40\xFF\r\n}\r\n";  // 0x8540 and 0xFF are undefined
  ASSERT_TRUE(mng.LoadFromMemory(neither.data(), neither.size()));
  // Each undefined byte becomes U+FFFD, and the byte 0x40 after the first one is read on its own
  // as "@", as the expected value shows.
  EXPECT_EQ(mng.Root().GetString("A", "k", ""), "\uFFFD@\uFFFD");
}

}  // namespace
