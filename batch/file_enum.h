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

// Lists the matching files of `folder` (relative paths with "/" between folders). False when
// the folder itself cannot be read; unreadable subfolders are skipped.
bool EnumerateInputFiles(const std::string& folder, const std::string& patterns, bool subfolders,
                         std::vector<std::string>& files);
