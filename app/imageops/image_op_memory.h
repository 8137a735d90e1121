// What the image menu's commands remember for the program run: the mipmap dialog's check
// boxes, the complex composite's folder, filter and option, and the alpha dialogs' choices
// with the alpha file dialog's path and filter.
#pragma once

#include <string>

#include "app/imageops/image_op_dialogs.h"

struct ImageOpMemory {
  MipmapChoice mipmap;
  std::string compositeFolder;
  int compositeFilter = 0;
  bool compositeDeleteUnused = true;
  std::string alphaPath;
  int alphaFilter = 0;
  AlphaLoadChoice alphaLoad;
  AlphaModifyChoice alphaModify;
};
