// UTF-8 validation and the CP932 reading of settings files, through the C library's iconv.
#include "settings/text_encoding.h"

#include <iconv.h>

#include <cstring>

namespace settings_text {

bool IsValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;  // no overlong forms
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;  // no overlong forms
      if (c == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
    } else {
      return false;
    }
    if (n - i < len || p[i + 1] < lo || p[i + 1] > hi) return false;
    for (size_t k = 2; k < len; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

bool Cp932ToUtf8(std::string_view text, std::string& out) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // A CP932 character of one or two bytes becomes at most three bytes of UTF-8, as does the
  // replacement character for one undefined byte.
  out.assign(text.size() * 3 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* to = out.data();
  size_t toLeft = out.size();
  static const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &to, &toLeft) != size_t(-1)) break;
    // An undefined byte, or a character cut off at the end, becomes U+FFFD; the reading goes
    // on after its first byte. (E2BIG cannot happen with this room.)
    std::memcpy(to, kReplacement, 3);
    to += 3;
    toLeft -= 3;
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  out.resize(out.size() - toLeft);
  return true;
}

}  // namespace settings_text
