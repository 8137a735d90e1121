// The input files of a batch: names matching the input filter's wildcard patterns (";"-separated,
// letter case ignored), optionally through every subfolder, as paths relative to the input
// folder. Entries are taken in name order so that a run is the same on every file system.
#pragma once

#include <string>
#include <vector>

// "*" any run of characters, "?" one character; ASCII letters compare without case.
bool WildcardMatch(const std::string& pattern, const std::string& name);
// True when any pattern of the ";"-separated list matches; an empty list matches nothing.
bool MatchesPatterns(const std::string& patterns, const std::string& name);
// The text after the last dot of a pattern list ("*.bmp" gives "bmp"; empty when none).
std::string PatternExtension(const std::string& patterns);

// True when both paths name the same existing folder (links and spellings aside).
bool IsSameFolder(const std::string& a, const std::string& b);

// Lists the matching regular files of `folder` (relative paths with "/" between folders). False
// when the folder itself cannot be read; unreadable subfolders are skipped. Matching names that
// are not regular files (pipes, sockets, devices: opening one may block or never end) go to
// `skipped` when given.
bool EnumerateInputFiles(const std::string& folder, const std::string& patterns, bool subfolders,
                         std::vector<std::string>& files, std::vector<std::string>* skipped = nullptr);
