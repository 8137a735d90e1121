// The built-in plug-in table: native, BMP, GIF, TGA, Softimage PIC, JPEG, PNG, TIFF, PSD and
// the C array and raw binary export.
#include "formats/builtin_table.h"

#include "formats/bmp_plugin.h"
#include "formats/export_plugin.h"
#include "formats/gif_plugin.h"
#include "formats/jpeg_plugin.h"
#include "formats/pic_plugin.h"
#include "formats/png_plugin.h"
#include "formats/psd_plugin.h"
#include "formats/qvf_plugin.h"
#include "formats/tga_plugin.h"
#include "formats/tiff_plugin.h"

const std::vector<const BuiltinPluginDesc*>& BuiltinPlugins() {
  static const std::vector<const BuiltinPluginDesc*> table = {&kQvfPlugin, &kBmpPlugin,  &kGifPlugin,
                                                              &kTgaPlugin, &kPicPlugin,  &kJpegPlugin,
                                                              &kPngPlugin, &kTiffPlugin, &kPsdPlugin,
                                                              &kExportPlugin};
  return table;
}
