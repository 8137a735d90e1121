// The clipboard the reduction settings sheet reads a palette from: the system clipboard seen
// through the core's IClipboard (read only; each format name travels as the MIME type
// "application/x-quovo-<name>").
#pragma once

#include <memory>
#include <string>

class IClipboard;

std::unique_ptr<IClipboard> MakeSheetClipboard();
// The MIME type a clipboard format name travels as.
std::string SheetClipboardMime(const std::string& format);
