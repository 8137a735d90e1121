// The files-open command of the single-instance hand-over: building, parsing, refusal.
#include "shell/handover.h"

#include <gtest/gtest.h>

namespace {

using Paths = std::vector<std::string>;

// Relative names are joined to the working folder and normalised: from /home/u/pics, "../up/d.bmp"
// becomes /home/u/up/d.bmp and "./e.tga" loses its "./". The absolute name with a space is kept as
// it is, between its quotes.
TEST(Handover, BuildMakesNamesAbsoluteAndRoundTrips) {
  const HandoverBuild b =
      BuildFilesOpenCommand({"a.png", "/abs/b c.gif", "../up/d.bmp", "./e.tga"}, "/home/u/pics");
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(b.command,
            "[QuovoPrvCmd:FilesOpen]\"/home/u/pics/a.png\"\"/abs/b "
            "c.gif\"\"/home/u/up/d.bmp\"\"/home/u/pics/e.tga\"");
  EXPECT_EQ(ParseFilesOpenCommand(b.command),
            (Paths{"/home/u/pics/a.png", "/abs/b c.gif", "/home/u/up/d.bmp", "/home/u/pics/e.tga"}));
}

// With no files the command is only the prefix, and the prefix alone parses to an empty list
// rather than to no value.
TEST(Handover, NoArgumentsSendTheBarePrefix) {
  const HandoverBuild b = BuildFilesOpenCommand({}, "/x");
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(b.command, "[QuovoPrvCmd:FilesOpen]");
  EXPECT_EQ(ParseFilesOpenCommand(b.command), Paths{});
}

// A single name with a double quote fails the whole build. Nothing is sent, not even the valid
// "ok.png", and the message quotes the offending name.
TEST(Handover, NameWithAQuoteIsRefused) {
  const HandoverBuild b = BuildFilesOpenCommand({"ok.png", "say\"hi\".png"}, "/x");
  EXPECT_FALSE(b.ok);
  EXPECT_TRUE(b.command.empty());
  EXPECT_NE(b.message.find("say\"hi\".png"), std::string::npos);
}

TEST(Handover, Parsing) {
  struct Case {
    const char* text;
    std::optional<Paths> want;
  } cases[] = {
      {"[QuovoPrvCmd:FilesOpen]\"/a\"\"/b\"", Paths{"/a", "/b"}},
      {"[QuovoPrvCmd:FilesOpen]\"/a\"\"\"\"/b\"", Paths{"/a", "/b"}},  // empty pair skipped
      {"[QuovoPrvCmd:FilesOpen]\"/a\"\"/b", Paths{"/a"}},              // no closing quote ends it
      {"[QuovoPrvCmd:FilesOpen]\"/a\" \"/b\"", Paths{"/a"}},           // text outside quotes ends it
      {"[QuovoPrvCmd:FilesOpen]\"\"", Paths{}},
      {"[QuovoPrvCmd:FilesOpen]x", Paths{}},
      {"[QuovoPrvCmd:FilesOpen]\"rel.png\"", Paths{"rel.png"}},  // never resolved here
      {"[open(\"/a\")]", std::nullopt},
      {"", std::nullopt},
  };
  // A malformed part stops the parse but keeps the paths read before it. Text that lacks the
  // prefix gives no value at all.
  for (const Case& c : cases) EXPECT_EQ(ParseFilesOpenCommand(c.text), c.want) << c.text;
}

}  // namespace
