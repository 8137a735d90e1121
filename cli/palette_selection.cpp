// Reading entry selections and choosing them on a document.
#include "cli/palette_selection.h"

#include "cli/arg_values.h"
#include "editing/pal_edit.h"
#include "editing/pal_panel.h"
#include "model/img_inf.h"

namespace {

// An entry index is a whole number 0..255 as ParseInt reads it; whether the current bank really
// has that many colours is checked only later, by ApplyPalSelection.
bool ParseEntry(const std::string& s, int& out) { return ParseInt(s, out) && out >= 0 && out <= 255; }

}  // namespace

// The spec is reset first, so no field of an earlier parse survives in `out`. The fixed words and
// the two prefixes are tried before the list form. Example: "same-as:5:alpha" gives kSameAs with
// entry 5 and match 1, and "same-as:5" keeps match 0 (red, green and blue).
bool ParsePalSelection(const std::string& word, PalSelSpec& out, std::string& error) {
  out = PalSelSpec{};
  out.word = word;
  if (word == "all") {
    out.kind = PalSelSpec::kAll;
    return true;
  }
  if (word == "unused") {
    out.kind = PalSelSpec::kUnused;
    return true;
  }
  // rfind with position 0 is a prefix test; substr(8) drops the eight characters of "same-as:".
  if (word.rfind("same-as:", 0) == 0) {
    std::string rest = word.substr(8);
    const size_t colon = rest.find(':');
    if (colon != std::string::npos) {
      const std::string mode = rest.substr(colon + 1);
      out.match = mode == "rgb" ? 0 : mode == "alpha" ? 1 : mode == "rgba" ? 2 : -1;
      if (out.match < 0) {
        error = "'" + mode + "' in '" + word + "': the comparison is rgb, alpha or rgba";
        return false;
      }
      rest.erase(colon);
    }
    if (!ParseEntry(rest, out.entry)) {
      error = "'" + rest + "' in '" + word + "' is not an entry 0..255";
      return false;
    }
    out.kind = PalSelSpec::kSameAs;
    return true;
  }
  // find(':') lands on the colon of either spelling, so "colour:" and "color:" share the rest of
  // the parse.
  if (word.rfind("colour:", 0) == 0 || word.rfind("color:", 0) == 0) {
    const std::string hex = word.substr(word.find(':') + 1);
    if (!ParseColour(hex, out.colour, &out.colourAlpha)) {
      error = "'" + hex + "' in '" + word + "' is not a colour RRGGBB or RRGGBBAA";
      return false;
    }
    out.kind = PalSelSpec::kColour;
    return true;
  }
  out.kind = PalSelSpec::kList;
  size_t start = 0;
  // The `<=` lets a trailing comma leave start equal to the size, so the empty last part is still
  // passed to ParseEntry like any other part.
  while (start <= word.size()) {
    const size_t comma = word.find(',', start);
    const std::string part =
        word.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int a = 0, b = 0;
    // The dash is searched from index 1, so a leading '-' stays in the number for ParseEntry to
    // judge instead of being read as a range mark. Example "0,3,8-15": the parts "0", "3" and
    // "8-15" give the ranges (0,0), (3,3) and (8,15).
    const size_t dash = part.find('-', 1);
    const bool ok = dash == std::string::npos ? ParseEntry(part, a) && (b = a, true)
                                              : ParseEntry(part.substr(0, dash), a) &&
                                                    ParseEntry(part.substr(dash + 1), b) && a <= b;
    if (!ok) {
      error = "'" + part + "' in '" + word +
              "' is not an entry 0..255 or a range A-B (A <= B); a selection is a list like 0,3,8-15, all, "
              "unused, same-as:N or colour:RRGGBB";
      return false;
    }
    out.ranges.emplace_back(a, b);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

// `sel` starts empty with the panel's colour count; each kind fills it and then replaces the
// panel's selection. kNone clears the selection.
bool ApplyPalSelection(const PalSelSpec& spec, CPalPanelModel& panel, std::string& error) {
  const int n = panel.ColNum();
  CColSel sel(n);
  switch (spec.kind) {
    case PalSelSpec::kNone: panel.SetSelection(sel); return true;
    case PalSelSpec::kAll:
      panel.SetSelection(sel);
      PalSelectAll(panel);
      return true;
    case PalSelSpec::kUnused:
      if (!PalSelectUnused(panel)) {
        error = "'unused' needs an image whose pixels use the palette";
        return false;
      }
      return true;
    case PalSelSpec::kSameAs:
      // An entry at or above the colour count leaves the switch and falls through to the error
      // after it. Every other case returns on its own, so only this case reaches that message.
      if (spec.entry >= n) break;
      sel.Set(spec.entry);
      sel.SetAnchor(spec.entry);
      panel.SetSelection(sel);
      // PalSelectSameColour starts from the selection and anchor set just before it, so those two
      // calls must come first.
      PalSelectSameColour(panel, spec.match);
      return true;
    case PalSelSpec::kColour: {
      // Only the current bank is scanned, bounded by both the panel's count and the bank's
      // capacity. With six digits (colourAlpha false), alpha is ignored, so 'colour:FF0000'
      // matches every pure red entry whatever its alpha.
      const CPalDatIf* b = panel.Content()->Pal(panel.CurBank());
      for (int i = 0; b && i < n && i < b->Capacity(); ++i) {
        const RGBA c = b->m_pCol[i];
        if (c.r == spec.colour.r && c.g == spec.colour.g && c.b == spec.colour.b &&
            (!spec.colourAlpha || c.a == spec.colour.a))
          sel.Set(i);
      }
      sel.SetAnchor(sel.First());
      panel.SetSelection(sel);
      return true;
    }
    case PalSelSpec::kList:
      for (const auto& r : spec.ranges) {
        // Each range has first <= last, so testing the last entry is enough. On failure the panel
        // is left untouched, because SetSelection runs only after every range has passed.
        if (r.second >= n) {
          error = "'" + spec.word + "': entry " + std::to_string(r.second) + " is beyond the " +
                  std::to_string(n) + " colours of bank " + std::to_string(panel.CurBank());
          return false;
        }
        sel.SetRange(r.first, r.second, true);
      }
      // The anchor is the start of the first range as written, not the lowest entry: "8-15,3"
      // anchors at 8.
      sel.SetAnchor(spec.ranges.empty() ? -1 : spec.ranges.front().first);
      panel.SetSelection(sel);
      return true;
  }
  error = "'" + spec.word + "': entry " + std::to_string(spec.entry) + " is beyond the " + std::to_string(n) +
          " colours of bank " + std::to_string(panel.CurBank());
  return false;
}
