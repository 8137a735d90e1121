// Options dialogs of the built-in plug-ins. The core has no window toolkit: the GUI fills
// this table and hangs it on the BuiltinHost; without it the options functions only read
// their settings and show nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "formats/bmp_settings.h"
#include "formats/qvp.h"

// What the options dialog of a GIF, JPEG, PNG, TIFF or PIC saver or the PSD loader edits: the
// process's integer settings by key, and what the dialog may enable for the image at hand.
struct CodecOptionsRequest {
  int32_t processId = 0;
  std::map<std::string, int> values;
  // Opened before a real save or load (with a file block), not from the plug-in list.
  bool realFile = false;
  bool paletteImage = false;
  bool hasAlpha = false;
  // Encodes the image being saved with the given values into a temporary file and returns its
  // size (0 on failure); empty when the saver offers no such measurement.
  std::function<uint64_t(const std::map<std::string, int>&)> measure;
};

struct BuiltinDialogs {
  void* context = nullptr;
  // "BMPフォーマット保存設定": edits `settings` in place; rleAllowed is false for an image
  // that is not a palette image. Returns QVP_OK on OK, QVP_ERR_CANCEL on cancel.
  int (*bmpSaveOptions)(void* context, QvpWindow* parent, BmpSaverSettings* settings,
                        bool rleAllowed) = nullptr;
  // The other codecs' dialogs: edits `request->values` in place. QVP_OK on OK, QVP_ERR_CANCEL
  // on cancel.
  int (*codecOptions)(void* context, QvpWindow* parent, CodecOptionsRequest* request) = nullptr;
};
