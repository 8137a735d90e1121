// The clipboard as the core sees it: a transport of byte blocks by format name that the
// desktop program implements with the system clipboard (and drag and drop), and CClipData,
// one fetched block of a clipboard kind that can be read into an image content.
#pragma once

#include <string>
#include <vector>

#include "model/clip_blocks.h"

class CImgInf;

struct ClipItem {
  std::string format;
  ClipBytes bytes;
};

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  virtual bool HasFormat(const std::string& format) const = 0;
  // The bytes of a format (the holder may be larger than the block it holds).
  virtual bool GetData(const std::string& format, ClipBytes& bytes) const = 0;
  // Empties the clipboard and puts the items on it.
  virtual bool SetData(std::vector<ClipItem> items) = 0;
};

class CClipData {
 public:
  // Fetches a kind (1..4; 6 takes kind 4 when there is one, else kind 3). False and empty when
  // the clipboard does not hold it.
  bool Fetch(const IClipboard& clip, int kind);
  static bool IsAvailable(const IClipboard& clip, int kind);
  int Kind() const { return m_nKind; }
  const ClipBytes& Bytes() const { return m_bytes; }
  size_t Size() const { return m_bytes.size(); }
  void Clear();
  // The held image: kind 4 through the image-content reader, kind 3 through the bitmap reader.
  // `img` is unchanged on failure.
  bool ReadImage(CImgInf& img) const;

 private:
  int m_nKind = CLIPK_NONE;
  ClipBytes m_bytes;
};

// Reads a device-independent bitmap (info header, colour table, pixels) into `img`.
bool ReadDibBlock(const uint8_t* bytes, size_t length, CImgInf& img);
