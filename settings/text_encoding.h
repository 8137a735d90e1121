// The text encodings of settings files: files this program writes are UTF-8; a file that is not
// valid UTF-8 is taken as CP932 (the Windows Japanese code page), in which settings files made
// on Windows or by other tools to the same layout are written.
#pragma once

#include <string>
#include <string_view>

namespace settings_text {

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view text);

// `text` converted from CP932 to UTF-8 into `out`, each byte that starts no CP932 character
// replaced by U+FFFD, so that `out` is always valid UTF-8; false when the conversion is not
// available.
bool Cp932ToUtf8(std::string_view text, std::string& out);

}  // namespace settings_text
