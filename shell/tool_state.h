// The tool window's state that the views, the picker and the batch runner read: the chosen
// tool, the drawing channels, the pen colour and the pen's palette index.
#pragma once

#include <cstdint>

#include "model/rgba.h"
#include "shell/command_ids.h"

struct ToolState {
  int tool = CMD_TOOL_HAND;
  int channel = CMD_DRAWCH_RGBA;
  RGBA pen{0, 0, 0, 255};
  int penIndex = -1;  // -1: no palette index

  // The channel mask of the drawing channels (15 RGBA, 7 RGB, 8 alpha).
  uint32_t ChannelMask() const {
    return channel == CMD_DRAWCH_RGB ? 7u : channel == CMD_DRAWCH_ALPHA ? 8u : 15u;
  }
};
