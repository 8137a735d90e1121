// Result codes of the image operations and the texts shown for them.
#pragma once

#include <cstdint>
#include <string>

enum ImgResult : int {
  IMGRC_OK = 0,
  IMGRC_ERROR = 1,
  IMGRC_MEMORY = 2,
  IMGRC_UNSUPPORTED = 3,
  IMGRC_ABORTED = 4,
};

// The message for a result code; codes outside 0..4 give the text of 1.
const char* ImgResultText(int code);

// The message for a picture refused by the image budget (platform/image_budget.h): its size
// and the budget.
std::string ImageTooLargeText(int64_t width, int64_t height);

// ImgResultText, except that a memory failure caused by the image budget on this thread names
// the refused size (the note is taken).
std::string ImgResultMessage(int code);
