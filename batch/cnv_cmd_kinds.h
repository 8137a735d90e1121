// Factories of the command families, each in its own unit.
#pragma once

#include <memory>

#include "batch/cnv_cmd.h"

// Types 1..4: the colour-reduction commands.
std::unique_ptr<CCnvCmd> CreateColRdctCmd(int type, const CnvCmdEnv& env);
// Types 5..8, 11 and 13..16: the commands over an image operation and its record.
std::unique_ptr<CCnvCmd> CreateImageOpCmd(int type, const CnvCmdEnv& env);
