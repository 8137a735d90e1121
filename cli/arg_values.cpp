// Parsing of the shared command-line values.
#include "cli/arg_values.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

// strtol skips leading whitespace, so " 12" is accepted, while any trailing character fails. The
// lower bound is -2147483647, so -2147483648 is refused although it fits in an int.
bool ParseInt(const std::string& s, int& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || v < -2147483647L || v > 2147483647L) return false;
  out = int(v);
  return true;
}

bool ParseReal(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // isfinite turns away "inf", "nan" and values so large that strtod returns infinity.
  if (*end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool ParsePair(const std::string& s, char sep, int& a, int& b) {
  const size_t p = s.find(sep);
  // The split is at the first separator: "3x4x5" with 'x' gives "3" and "4x5", and the second half
  // then fails ParseInt.
  return p != std::string::npos && ParseInt(s.substr(0, p), a) && ParseInt(s.substr(p + 1), b);
}

bool ParseColour(const std::string& s, RGBA& out, bool* hasAlpha) {
  std::string hex = s;
  if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
  if (hex.size() != 6 && hex.size() != 8) return false;
  uint32_t v = 0;
  for (char c : hex) {
    const int d = (c >= '0' && c <= '9')   ? c - '0'
                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                           : -1;
    if (d < 0) return false;
    v = (v << 4) | uint32_t(d);
  }
  // Example: "#ff8000" gives v = 0xff8000, then 0xff8000ff, so r 255, g 128, b 0, a 255.
  if (hex.size() == 6) v = (v << 8) | 0xFF;
  out = RGBA{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  if (hasAlpha) *hasAlpha = hex.size() == 8;
  return true;
}
