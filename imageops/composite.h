// Complex composite: several palette images merged into one palette image whose banks decode
// each picture, one file after another, with the report the user is shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/img_inf.h"

// Loads one file; returns true with the image, or false with the text of the failure.
using CompositeLoader = std::function<bool(const std::string& path, CImgInf& image, std::string& error)>;
// Asked once, before the first file is composed: may change "delete unused colours"; false
// cancels the whole composition.
using CompositeOptions = std::function<bool(bool& deleteUnused)>;

struct CompositeOutcome {
  int added = 0;           // banks added
  bool cancelled = false;  // the options were cancelled
  std::string report;      // empty, or the message to show (ends with the count line)
};

// Ascending, comparing whole paths without regard to letter case.
void SortPathsNoCase(std::vector<std::string>& paths);
// Composes the files in sorted order into `image` until one fails. `image` keeps what was
// composed before a failure; with nothing composed, it is unchanged.
CompositeOutcome ComposeFiles(CImgInf& image, std::vector<std::string> paths, const CompositeLoader& load,
                              const CompositeOptions& options, bool& deleteUnused);
