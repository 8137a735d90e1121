// Values on the command line that several commands share: whole and real numbers and colours
// written as RRGGBB or RRGGBBAA. Each parser takes the whole word or nothing.
#pragma once

#include <string>

#include "model/rgba.h"

bool ParseInt(const std::string& s, int& out);
// A finite number.
bool ParseReal(const std::string& s, double& out);
// "A<sep>B", two whole numbers.
bool ParsePair(const std::string& s, char sep, int& a, int& b);
// RRGGBB or RRGGBBAA in hexadecimal, with an optional leading '#'; six digits give alpha 255.
// `hasAlpha` tells whether the alpha was written.
bool ParseColour(const std::string& s, RGBA& out, bool* hasAlpha = nullptr);
