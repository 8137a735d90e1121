// Texts of the image operation result codes.
#include "model/result_text.h"

#include "platform/image_budget.h"

const char* ImgResultText(int code) {
  switch (code) {
    case IMGRC_OK: return "";
    case IMGRC_MEMORY: return "メモリー不足です";
    case IMGRC_UNSUPPORTED: return "サポートされていません";
    case IMGRC_ABORTED: return "中断しました";
    default: return "エラーが発生しました";
  }
}

std::string ImageTooLargeText(int64_t width, int64_t height) {
  return "画像が大きすぎます (" + std::to_string(width) + " x " + std::to_string(height) + "、上限 " +
         std::to_string(MaxImagePixels()) + " ピクセル)";
}

// A pending size note from the image budget turns a memory failure into the size message. Taking
// the note keeps a later failure from repeating it.
std::string ImgResultMessage(int code) {
  int64_t w = 0, h = 0;
  if (code == IMGRC_MEMORY && TooLargeNote(w, h)) {
    ClearTooLargeNote();
    return ImageTooLargeText(w, h);
  }
  return ImgResultText(code);
}
