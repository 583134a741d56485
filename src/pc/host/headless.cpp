#include "pc/host/headless.h"

namespace pc {
namespace {

class HeadlessFrontEnd final : public FrontEnd {
 public:
  bool PollInput(uint64_t) override { return false; }
  void Present(bool) override {}
  void Bell() override {}
  void Shutdown() override {}
};

HeadlessFrontEndFactory gFactory = nullptr;

}  // namespace

std::unique_ptr<FrontEnd> MakeHeadlessFrontEnd(const MachineOptions& options) {
  if (gFactory) return gFactory(options);
  return std::make_unique<HeadlessFrontEnd>();
}

void SetHeadlessFrontEndFactory(HeadlessFrontEndFactory factory) { gFactory = factory; }

}  // namespace pc
