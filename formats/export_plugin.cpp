// The export saver: fills the encoders' picture from the image block, picks the output by the
// settings and the extension, and writes the C text or the binaries (side files through the
// host's companions, so that all of them are committed together).
#include "formats/export_plugin.h"

#include <cstring>

#include "formats/export_c_source.h"
#include "formats/export_encode.h"
#include "formats/export_tiles.h"
#include "formats/plugin.h"
#include "formats/save_companions.h"
#include "platform/paths.h"

namespace {

using namespace exporter;

const char kName[] = "C配列・バイナリエクスポートプラグイン(ビルトイン)";
const char kAbout[] =
    "C配列・バイナリエクスポートプラグイン(ビルトイン) Ver 1.00\n"
    "C source (arrays, LVGL image descriptors), raw binaries and 8 x 8 tiles";

const QvpPluginInfo kInfo = {QVP_VERSION, kName, kAbout, {}};

const QvpProcInfo kProcs[] = {
    {QVP_KIND_SAVE,
     kExportSaverId,
     "C配列・バイナリエクスポート",
     QVPCAP_DIR | QVPCAP_IDX | QVPCAP_MULTIBNK | QVPCAP_ALPHA | PICAP_OPTIONS,
     {},
     "C source",
     "*.c;*.h",
     {}},
    {QVP_KIND_SAVE,
     kExportBinSaverId,
     "バイナリエクスポート",
     QVPCAP_DIR | QVPCAP_IDX | QVPCAP_MULTIBNK | QVPCAP_ALPHA | PICAP_OPTIONS,
     {},
     "Raw binary",
     "*.bin",
     {}},
    {0, 0, nullptr, 0, {}, nullptr, nullptr, {}},
};

// Values of ExportSettings::format. kAuto is resolved by the extension before any output is
// chosen: kPlainC for .c and .h, kRaw otherwise.
enum Output { kAuto = 0, kLvgl9 = 1, kLvgl8 = 2, kPlainC = 3, kRaw = 4, kTiles = 5 };

// Shows why the target cannot hold the image and refuses the save. The code is the one whose
// host message says only that an error stopped the work ("not supported" would be reported
// as a damaged image, which it is not).
int Refuse(QvpProcess* record, const std::string& target, const std::string& why) {
  // Without a connection or a message-box callback nothing is shown, but the save is still refused
  // with the same code.
  QvpConnect* c = record->connect;
  if (c && c->parentWindow && c->parentWindow->MessageBox)
    c->parentWindow->MessageBox(c->parentWindow->context, (target + "\n\n" + why).c_str(), kName,
                                QVP_MB_OK | QVP_MB_ICONERROR);
  return QVP_ERR_PARAM;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Copies the saved level into the encoders' picture. An indexed level is read two bytes a pixel,
// and only the first byte of each pair is kept as the index; a direct level is copied as four
// bytes a pixel. False when there is no saved picture, a bank has no colours, or an indexed
// picture has no banks or no entries.
bool FillPicture(const QvpProcess* record, Picture& p) {
  const QvpImgLevel* pic = codec::SavedPicture(record);
  if (!pic) return false;
  const QvpImage& img = record->image;
  p.width = int(pic->width);
  p.height = int(pic->height);
  p.indexed = img.type == QVPIMG_IDX;
  p.alpha = (img.flags & QVPIMG_ALPHA) != 0;
  const size_t cells = size_t(p.width) * size_t(p.height);
  if (p.indexed) {
    p.pixels.resize(cells);
    for (size_t i = 0; i < cells; ++i) p.pixels[i] = pic->data[i * 2];
  } else {
    p.pixels.assign(pic->data, pic->data + cells * 4);
  }
  p.entries = codec::SavedEntries(record);
  // Each bank is cut to exactly entries x 4 bytes, so the encoders never see palette slots past
  // the saved entry count.
  for (uint32_t b = 0; img.banks && b < img.bankCount; ++b) {
    if (!img.banks[b].colour) return false;
    p.banks.emplace_back(img.banks[b].colour, img.banks[b].colour + size_t(p.entries) * 4);
  }
  // An out-of-range bankIndex falls back to bank 0 rather than failing.
  p.bank = record->bankIndex >= 0 && uint32_t(record->bankIndex) < img.bankCount ? record->bankIndex : 0;
  if (p.indexed && (p.banks.empty() || p.entries == 0)) return false;
  return true;
}

// The palette section: the bank shown, or every bank one after the other.
std::vector<uint8_t> Palettes(const Picture& p, const ExportSettings& s) {
  // Direct pictures have no palette section, which later leaves a binary output without a palette
  // side file.
  if (!p.indexed) return {};
  if (!s.banks) return EncodeBank(p, p.bank, s.colour);
  std::vector<uint8_t> out;
  for (size_t b = 0; b < p.banks.size(); ++b) {
    const std::vector<uint8_t> one = EncodeBank(p, int(b), s.colour);
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}

// The name of a side file: the target without its extension, then `ending`.
std::string SideFile(const std::string& target, const char* ending) {
  // find_last_of gives npos for a bare name, and npos + 1 wraps to 0, so the whole string is
  // searched. For "out/img.bin" with ".pal.bin" the result is "out/img.pal.bin"; a target without
  // an extension just gets the ending appended.
  const std::string ext = paths::ExtensionOf(target.substr(target.find_last_of('/') + 1));
  return (ext.empty() ? target : target.substr(0, target.size() - ext.size() - 1)) + ending;
}

constexpr char kMapEnding[] = ".map.bin";
constexpr char kPaletteEnding[] = ".pal.bin";

// An empty string creates an empty file without calling fwrite; the result of Close is returned so
// that a failure while closing also fails the save.
bool WriteBytes(const char* path, const std::string& bytes) {
  codec::CFile f(path, "wb");
  if (!f) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return false;
  return f.Close();
}

}  // namespace

int ExportSave(QvpProcess* record, const char* path, const std::string& target, SaveCompanions* companions,
               const ExportSettings& s) {
  // The part after the last '/' gives the extension, which picks C text, and the title, which
  // becomes the C symbol: "Sprite.H" gives ext "h" and title "Sprite".
  const std::string name = target.substr(target.find_last_of('/') + 1);
  const std::string ext = Lower(paths::ExtensionOf(name));
  const std::string title = ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1);
  const bool cText = ext == "c" || ext == "h";
  Picture p;
  if (!FillPicture(record, p)) return QVP_ERR_PARAM;
  if (codec::Cancelled(record, 0)) return QVP_ERR_CANCEL;

  int format = s.format;
  if (format == kAuto) format = cText ? kPlainC : kRaw;
  // An LVGL format chosen explicitly for a non-C target is refused rather than written as binary.
  if (!cText && (format == kLvgl9 || format == kLvgl8))
    return Refuse(record, target, "LVGL の画像記述子は C のソースです。拡張子 .c か .h で保存してください");
  // The setting's range 0..8 still admits 3, 5, 6 and 7, which neither the packer nor the header
  // supports, so those are refused here.
  if (s.bits != 0 && s.bits != 1 && s.bits != 2 && s.bits != 4 && s.bits != 8)
    return Refuse(record, target, "インデックスのビット数は 1, 2, 4, 8 のいずれかです（指定は " + std::to_string(s.bits) + "）");
  const std::string symbol = SymbolName(title);
  const std::string comment =
      name + ": " + std::to_string(p.width) + " x " + std::to_string(p.height) + ", written by Quovo";
  std::string error;
  std::string text;

  // LVGL descriptors are written as one text file and skip the shared data, map and palette
  // sections entirely.
  if (format == kLvgl9 || format == kLvgl8) {
    if (!LvglSource(p, format == kLvgl9 ? 9 : 8, s.lvgl, s.bits, s.banks != 0, symbol, ext == "h", comment,
                    text, error))
      return Refuse(record, target, error);
    if (!WriteBytes(path, text)) return QVP_ERR_FILE;
    return codec::Cancelled(record, 100) ? QVP_ERR_CANCEL : QVP_OK;
  }

  // Plain arrays, raw binaries and tiles share their sections: data, map, palette.
  std::vector<uint8_t> data, map;
  BinHeader header;
  header.width = p.width;
  header.height = p.height;
  header.colour = s.colour;
  // The header's bank count is 0 for direct pixels, every bank when banks is set, and otherwise 1
  // for the shown bank.
  header.banks = p.indexed ? (s.banks ? int(p.banks.size()) : 1) : 0;
  header.entries = p.indexed ? p.entries : 0;
  if (format == kTiles) {
    TileSet set;
    if (!BuildTiles(p, s.tiles, s.mirror != 0, set, error)) return Refuse(record, target, error);
    data = EncodeTiles(set, s.tiles);
    map = EncodeMap(set);
    header.kind = 2;
    header.bits = TileBits(s.tiles);
    header.tileLayout = s.tiles;
  } else if (p.indexed) {
    // With bits 0, the fewest bits for the entry count are used. Both the entry count and the
    // highest index used must fit. 20 entries at 4 bits are refused because 20 > 16, and so is
    // index 17 with only 16 entries.
    const int bits = s.bits ? s.bits : FewestBits(p.entries);
    if (p.entries > (1 << bits) || p.MaxIndex() >= (1 << bits))
      return Refuse(record, target,
                    "パレットが " + std::to_string(p.entries) + " 色あります。" + std::to_string(bits) +
                        " ビットのインデックスで表せるのは " + std::to_string(1 << bits) + " 色までです");
    data = PackIndices(p, bits, s.bitOrder != 0);
    header.bits = bits;
    // The lowest-bits-first flag is only recorded below 8 bits, where the order of pixels inside a
    // byte matters.
    header.flags = s.bitOrder != 0 && bits < 8 ? 1 : 0;
  } else {
    data = EncodePixels(p, s.colour);
    header.kind = 1;
  }
  if (codec::Cancelled(record, 50)) return QVP_ERR_CANCEL;

  if (cText) {
    std::vector<Blob> blobs;
    // The first blob takes the bare symbol name for packed indices or direct pixels, and "_tiles"
    // for tiles. Palettes get "_palette" plus the bank number when every bank is exported, and
    // plain "_palette" otherwise.
    blobs.push_back({format == kTiles ? "_tiles" : "", "", data});
    if (format == kTiles) blobs.push_back({"_map", "", map});
    if (p.indexed && s.banks)
      for (size_t b = 0; b < p.banks.size(); ++b)
        blobs.push_back({"_palette" + std::to_string(b), "", EncodeBank(p, int(b), s.colour)});
    else if (p.indexed)
      blobs.push_back({"_palette", "", EncodeBank(p, p.bank, s.colour)});
    text = PlainCSource(symbol, ext == "h", p.width, p.height, blobs, comment);
    if (!WriteBytes(path, text)) return QVP_ERR_FILE;
    return codec::Cancelled(record, 100) ? QVP_ERR_CANCEL : QVP_OK;
  }

  const std::vector<uint8_t> palette = Palettes(p, s);
  // The size limit is checked only for binaries, whose header stores width and height in 16 bits;
  // C text has no such limit.
  if (p.width > 65535 || p.height > 65535)
    return Refuse(record, target, "バイナリのヘッダーに書ける幅と高さは 65535 ピクセルまでです");
  if (s.output == 1) {
    const std::vector<uint8_t> all = BinContainer(header, data, map, palette);
    if (!WriteBytes(path, std::string(all.begin(), all.end()))) return QVP_ERR_FILE;
    return codec::Cancelled(record, 100) ? QVP_ERR_CANCEL : QVP_OK;
  }
  // Side files beside the target: "<name>.map.bin" and "<name>.pal.bin".
  const bool sides = !map.empty() || !palette.empty();
  // Side files exist only through companions. Without them, a save that needs a map or a palette
  // fails instead of writing only the main file.
  if (sides && !companions) return QVP_ERR_PARAM;
  // The map and palette are handed to companions before the main output is written, so a failure
  // adding either stops the save before path is touched.
  if (!map.empty() && !companions->Add(SideFile(target, kMapEnding), map)) return QVP_ERR_FILE;
  if (!palette.empty() && !companions->Add(SideFile(target, kPaletteEnding), palette)) return QVP_ERR_FILE;
  if (!WriteBytes(path, std::string(data.begin(), data.end()))) return QVP_ERR_FILE;
  return codec::Cancelled(record, 100) ? QVP_ERR_CANCEL : QVP_OK;
}

// An automatic format is treated as raw here, matching ExportSave, because the .c and .h targets
// that would make it C text already return no side files.
std::vector<std::string> ExportSideFiles(const std::string& target, const ExportSettings& s) {
  const std::string ext = Lower(paths::ExtensionOf(target.substr(target.find_last_of('/') + 1)));
  const int format = s.format == kAuto ? kRaw : s.format;
  if (ext == "c" || ext == "h" || format == kLvgl9 || format == kLvgl8 || s.output == 1) return {};
  std::vector<std::string> sides;
  if (format == kTiles) sides.push_back(SideFile(target, kMapEnding));
  sides.push_back(SideFile(target, kPaletteEnding));
  return sides;
}

namespace {

extern "C" int ExportConnect(QvpConnect*, const QvpPluginInfo** info, const QvpProcInfo** table) {
  if (!info || !table) return 0;
  *info = &kInfo;
  *table = kProcs;
  return 1;
}
extern "C" int ExportConnectProc(QvpProcess*) { return 1; }
extern "C" void ExportDisconnectProc(QvpProcess*) {}
extern "C" void ExportDisconnect(QvpConnect*) {}
extern "C" void ExportAbout(QvpConnect* connect) { codec::ShowAbout(connect, kName, kAbout); }

// Both saver ids share the settings section and keys, so either record is accepted by every entry
// point below.
bool IsExportSaver(const QvpProcess* record) {
  return record && (record->id == kExportSaverId || record->id == kExportBinSaverId);
}

extern "C" int ExportSaveOptions(QvpProcess* record, const QvpFile* file) {
  if (!IsExportSaver(record)) return QVP_ERR_PARAM;
  return codec::AskOptions(record, file, kExportSection, kExportSettingKeys);
}

extern "C" int ExportSaveExec(QvpProcess* record, const QvpFile* file) {
  if (!IsExportSaver(record) || !file) return QVP_ERR_PARAM;
  // The host runs a built-in saver with its process record, which tells the target's name.
  const CPiPrcQvp* process = CPiPrcQvp::FromRecord(record);
  const std::string target =
      process && !process->m_saveTarget.empty() ? process->m_saveTarget : std::string(file->path);
  return ExportSave(record, file->path, target, process ? process->m_companions : nullptr,
                    codec::ProfileSettings(record, kExportSection, kExportSettingKeys));
}

extern "C" int ExportSettingGet(QvpProcess* record, QvpSettingIf* accessor) {
  if (!IsExportSaver(record)) return QVP_ERR_PARAM;
  return codec::SettingGet(record, accessor, record->id, kExportSection, kExportSettingKeys);
}
extern "C" int ExportSettingSet(QvpProcess* record, QvpSettingIf* accessor) {
  if (!IsExportSaver(record)) return QVP_ERR_PARAM;
  return codec::SettingSet(record, accessor, record->id, kExportSection, kExportSettingKeys);
}

}  // namespace

const BuiltinPluginDesc kExportPlugin = {
    {ExportConnect, ExportDisconnect, ExportConnectProc, ExportDisconnectProc, ExportAbout, nullptr, nullptr,
     nullptr, ExportSaveOptions, ExportSaveExec, ExportSettingGet, ExportSettingSet},
    &kInfo,
    kProcs,
};
