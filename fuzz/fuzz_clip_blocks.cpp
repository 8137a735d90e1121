// Fuzz target of the clipboard block readers: the palette block (colours and banks), the
// image-content block and the bitmap, each given the same bytes; what is read is written
// back out and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "editing/clip_data.h"
#include "model/clip_blocks.h"
#include "model/img_inf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PalBlock block;
  if (ReadPalBlock(data, size, block)) {
    if (block.colours.empty() || block.colours.size() > 256) std::abort();
    CPalDatIf bank;
    bank.Create(256);
    WritePalBlock(block, true, bank, int(size % 256));
  }
  CImgInf img;
  if (ReadImgInfBlock(data, size, img)) {
    if (img.ImgNum() > kMaxLevels || img.PalNum() > kMaxBanks) std::abort();
    ClipBytes again;
    if (img.IsImgValid(0) && BuildImgInfBlock(img, 0, 0, again)) {
      CImgInf back;
      if (!ReadImgInfBlock(again.data(), again.size(), back)) std::abort();
    }
    ClipBytes dib;
    BuildDib(img, 0, 0, dib);
  }
  CImgInf fromDib;
  if (ReadDibBlock(data, size, fromDib)) {
    ClipBytes dib;
    if (BuildDib(fromDib, 0, 0, dib)) {
      CImgInf back;
      if (!ReadDibBlock(dib.data(), dib.size(), back)) std::abort();
    }
  }
  return 0;
}
