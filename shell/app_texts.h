// Fixed texts of the application shell: the version text and the messages of start-up and
// help.
#pragma once

#include <string>

// "%d.%02d.%02d" of major, minor and patch: 1, 6, 0 gives "1.06.00".
std::string VersionText(int major, int minor, int patch);
// The about box line: "Ver 1.06.00".
std::string AboutVersionLine(const std::string& versionText);

inline constexpr const char* kMsgInitFailed = "OLEの初期化に失敗したので起動できません";  // 20088
// "ヘルプファイルが見つかりませんでした。\n\n  <path>" (20087).
std::string HelpMissingMessage(const std::string& path);
// Help path from the program path: the extension replaced by ".chm".
std::string HelpFilePath(const std::string& programPath);

inline constexpr const char* kOptionsSheetTitle = "環境設定";                                        // 20059
inline constexpr const char* kSusieFolderBrowseTitle = "Susieプラグインのフォルダを選択して下さい";  // 20060
inline constexpr const char* kZoomDialogTitle = "表示倍率を指定する";
inline constexpr const char* kImageInfoTitle = "画像情報";
