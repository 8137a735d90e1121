// The single-instance hand-over: a second start sends its file names to the running instance
// as one command text, "[QuovoPrvCmd:FilesOpen]" followed by every name in double quotes.
// The transport (a local socket in the desktop program) is not this unit's concern.
#pragma once

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kFilesOpenPrefix = "[QuovoPrvCmd:FilesOpen]";
// Name of the lock and of the server the first instance holds.
inline constexpr const char* kSingleInstanceName = "QuovexMultiRunChecker";

struct HandoverBuild {
  bool ok = false;
  std::string command;  // the command text when ok
  std::string message;  // why not, when !ok (a name that cannot be carried)
};

// Builds the command for the file arguments. Relative names are made absolute against
// `currentDir` here, by the sender, because the receiver runs in another folder. A name
// containing a double quote cannot be carried in the text: the build fails with a message
// naming it. No arguments give the bare prefix (the first instance only comes to the front).
HandoverBuild BuildFilesOpenCommand(const std::vector<std::string>& args, const std::string& currentDir);

// Parses a received command: nullopt when it does not begin with the prefix (not ours); else
// the paths in order. Parsing stops at a name without its closing quote (names before it
// stay), and empty names are skipped. Paths are used as they are, never resolved against the
// receiver's folder.
std::optional<std::vector<std::string>> ParseFilesOpenCommand(const std::string& command);
