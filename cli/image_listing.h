// What "quovo-cli info --json" and "quovo-cli palette IN --list [--json]" print: a content's
// facts and its banks entry by entry, as text for people or as JSON for scripts.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class CImgInf;
class CliContext;

// A JSON string literal of the text (quotes, backslashes and control characters escaped).
std::string JsonString(const std::string& text);

// Every bank with its entries: index, colour and the number of pixels (all levels) using it.
void PrintPaletteList(std::FILE* out, const std::string& path, const CImgInf& image, bool json);

// "info --json FILE...": one JSON array with an object per file; a file that cannot be loaded
// gets an object with its "error". Exit status as for info.
int CmdInfoJson(CliContext& ctx, const std::vector<std::string>& files);
