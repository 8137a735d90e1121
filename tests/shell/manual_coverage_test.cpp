// The user manual against the menus: every command of every menu, and every menu, has its
// place in the manual's pages, and the pages link to what exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "shell/menu_table.h"

namespace {

const std::string kManualDir = std::string(QUOVEX_SOURCE_DIR) + "/docs/manual";

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every page of the manual, one text.
std::string AllPages() {
  std::string all;
  for (const auto& e : std::filesystem::directory_iterator(kManualDir))
    if (e.path().extension() == ".html") all += ReadText(e.path());
  return all;
}

// The words a reader looks for: the label without its accelerator "(&X)", a lone "&", the
// "..." of a command with a dialog and the surrounding spaces.
std::string Words(std::string_view text) {
  std::string s(MenuLabel(text));
  s = std::regex_replace(s, std::regex(R"(\(&.\))"), "");
  s = std::regex_replace(s, std::regex(R"(\.\.\.$)"), "");
  s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(Manual, NamesEveryMenuAndEveryCommandOfTheMenus) {
  ASSERT_TRUE(std::filesystem::is_directory(kManualDir)) << kManualDir;
  const std::string manual = AllPages();
  int checked = 0;
  for (auto table : {MainMenu(), ContextMenus()}) {
    for (const MenuEntry& e : table) {
      if (e.kind != MenuKind::Item && e.kind != MenuKind::Popup) continue;
      const std::string words = Words(e.text);
      EXPECT_NE(manual.find(words), std::string::npos) << "the manual does not name \"" << words << "\"";
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

TEST(Manual, LinksAndPicturesPointAtFilesOfTheManual) {
  const std::regex ref(R"((?:href|src)="([^"#:]+)(?:#[^"]*)?")");
  for (const auto& e : std::filesystem::directory_iterator(kManualDir)) {
    if (e.path().extension() != ".html") continue;
    const std::string page = ReadText(e.path());
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos) << e.path();
    for (auto m = std::sregex_iterator(page.begin(), page.end(), ref); m != std::sregex_iterator(); ++m) {
      const std::string target = (*m)[1];
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(kManualDir) / target))
          << e.path().filename() << " refers to a missing " << target;
    }
  }
}

}  // namespace
