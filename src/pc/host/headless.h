// The headless front end: a machine without a terminal (kvtctl, the tests). It shows nothing
// and takes no keys; a test installs a front end of its own that types its keys.
#pragma once

#include <memory>

#include "pc/host/front_end.h"
#include "pc/machine.h"

namespace pc {

std::unique_ptr<FrontEnd> MakeHeadlessFrontEnd(const MachineOptions& options);

// The front end MakeHeadlessFrontEnd makes from now on; null: the one that takes no keys.
using HeadlessFrontEndFactory = std::unique_ptr<FrontEnd> (*)(const MachineOptions& options);
void SetHeadlessFrontEndFactory(HeadlessFrontEndFactory factory);

}  // namespace pc
