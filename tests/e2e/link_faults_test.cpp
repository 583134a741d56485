// Faults of the line and the port, survived by the whole program over a pty: a monitor that
// answers wrongly or not at all, an adapter that goes away and comes back, a second program on
// the port. The notice says what happened, the data already read stays, the program goes on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "sim_fixture.h"

namespace {

using namespace e2e;

// The port's trouble shown while a link notice stands: the bottom row, or the two bottom rows
// when it is longer than one.
std::string TroubleRows(TmuxSession& t) {
  const std::string above = t.Row(23);
  return above.rfind("COM", 0) == 0 ? above + t.Row(24) : t.Row(24);
}

constexpr size_t SETUP_FILE_SIZE = 1870;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The requests from the first `after` on, as their registers.
std::vector<int> RegistersFrom(const SimFixture& fx, size_t after) {
  std::vector<int> registers;
  const std::vector<Frame> all = fx.Requests();
  for (size_t i = after; i < all.size(); ++i) registers.push_back(all[i].Register());
  return registers;
}

// The link's error notice (rows 6-8 from column 25) with text, in the alert colours.
bool WaitForLinkNotice(SimFixture& fx, const std::string& text,
                       std::chrono::milliseconds timeout = LONG_WAIT) {
  if (!fx.WaitForText(7, 26, text, timeout)) return false;
  const Cell c = fx.CellAt(7, 26);
  return c.fg == ANSI_YELLOW && c.bg == ANSI_RED && fx.Text(6, 25, 1) == "┌";
}

// Save Setup under name as a user does; true when the whole file is there.
bool SaveSetup(SimFixture& fx, const std::string& name) {
  if (!fx.ChooseItem(MENU_FILE, 1)) return false;
  if (!fx.WaitForText(4, 26, "Save current config as >")) return false;
  fx.T().Literal(name);
  fx.T().Keys("Enter");
  return WaitUntil([&] { return ReadFile(fx.Dir() + "/" + name + ".cfg").size() == 1870; }) &&
         fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_FILE][0]);
}

struct LineFault {
  const char* name;
  const char* switches;   // of the second monitor
  const char* notice;     // the link's notice
  int answered;           // requests of the Get Setup that the monitor answers well
  double minimumSeconds;  // from the first try of the failing request to the notice, at least
};

void PrintTo(const LineFault& fault, std::ostream* out) { *out << fault.name; }

class LinkFaults : public ::testing::TestWithParam<LineFault> {};

// The program starts on a good monitor; then another, faulty one takes the line (its setup
// differs from the first's), and the user runs Get Setup.
TEST_P(LinkFaults, NoticeNamesTheFaultDataReadStaysAndTheProgramGoesOn) {
  const LineFault& fault = GetParam();
  SimFixture fx(std::string("fault-") + fault.name);
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  std::string second = fx.SetupFileImage();
  ASSERT_EQ(second.size(), SETUP_FILE_SIZE);
  second.replace(9, 13, std::string("SECOND SIM\0\0\0", 13));
  second.replace(54, 13, std::string("NEW ZONE 1\0\0\0", 13));
  WriteFile(fx.Dir() + "/second.cfg", second);
  fx.StopSim();
  ASSERT_TRUE(fx.StartSim(std::string(fault.switches) + " --load " + fx.Dir() + "/second.cfg"));

  const size_t mark = fx.RequestCount();
  ASSERT_TRUE(fx.ChooseItem(MENU_KVT, 0));
  ASSERT_TRUE(WaitForLinkNotice(fx, fault.notice)) << fx.T().ScreenText();
  // Steps before the failing one have their OK; the failing one has none, later ones are not
  // shown (rows 4 and 5 stand beside the notice, the others come out when it closes).
  for (int row = 4; row < 4 + fault.answered && row < 6; ++row) {
    EXPECT_EQ(fx.Text(row, 45, 2), "OK") << row;
  }
  const int failing = 4 + fault.answered;
  ASSERT_TRUE(fx.T().WaitForGone(fault.notice, LONG_WAIT));
  EXPECT_NE(fx.Text(failing, 21, 8), "        ") << "the failing step's message";
  EXPECT_EQ(fx.Text(failing, 45, 2), "  ") << fx.T().ScreenText();
  EXPECT_EQ(fx.Text(failing + 1, 21, 24), std::string(24, ' '));
  ASSERT_TRUE(fx.T().WaitForGone("GETTING", LONG_WAIT)) << "the window closes";

  // One retry of the failing request, nothing after it.
  const int steps[] = {17, 16, 18, 20, 25, 22, 26};
  std::vector<int> expected(steps, steps + fault.answered);
  expected.push_back(steps[fault.answered]);
  expected.push_back(steps[fault.answered]);
  EXPECT_EQ(RegistersFrom(fx, mark), expected);
  const std::vector<Frame> requests = fx.Requests();
  ASSERT_GE(requests.size(), mark + expected.size());
  const double tries = requests[mark + expected.size() - 1].atSeconds -
                       requests[mark + expected.size() - 2].atSeconds;
  EXPECT_GE(tries, fault.minimumSeconds) << "the retry after the first try's end and 250 ms";

  // The overview keeps what it had, but for the blocks read before the failure.
  const bool systemRead = fault.answered >= 2;
  ASSERT_TRUE(fx.WaitForText(4, 17, systemRead ? "SECOND SIM  " : "NORTH PLANT "))
      << fx.T().ScreenText();
  EXPECT_EQ(fx.Text(4, 37, 12), "ENGINE ROOM ");
  EXPECT_EQ(fx.Text(18, 17, 8), "SCANNING");

  // The menus work, and the image is whole: saved, it is the first monitor's setup with only
  // the blocks read since replaced.
  ASSERT_TRUE(SaveSetup(fx, "after")) << fx.T().ScreenText();
  const std::string saved = ReadFile(fx.Dir() + "/after.cfg");
  const std::string first = fx.SetupFileImage();
  EXPECT_EQ(saved.substr(0, 54), (systemRead ? second : first).substr(0, 54));
  EXPECT_EQ(saved.substr(54, 1248), first.substr(54, 1248));
  EXPECT_EQ(saved.substr(1302, 174), first.substr(1302, 174));
  EXPECT_TRUE(fx.T().Alive());
}

INSTANTIATE_TEST_SUITE_P(
    Line, LinkFaults,
    ::testing::Values(
        // No answer at all: 10 s of silence for each of the two tries.
        LineFault{"StopsAnswering", "--stop-after 2", "TIME OUT ERROR", 2, 10.0},
        LineFault{"BadCrc", "--bad-crc", "CRC ERROR", 0, 0.25},
        LineFault{"WrongFunction", "--wrong-function", "RESPONSE ERROR", 0, 0.25},
        // An exception answer is shorter than the answer waited for.
        LineFault{"Exception", "--exception", "TIME OUT ERROR", 0, 10.0},
        // Bytes before the answer: the bytes taken as the answer do not check out.
        LineFault{"Noise", "--noise 7", "CRC ERROR", 0, 0.25}),
    [](const ::testing::TestParamInfo<LineFault>& info) { return info.param.name; });

TEST(PortFaults, AdapterGoneTimesOutAndBackWorksWithoutARestart) {
  SimFixture fx("unplug");
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();

  // The adapter goes away: its pty closes and the path leads nowhere.
  fx.StopSim();
  ASSERT_TRUE(fx.ChooseItem(MENU_KVT, 0));
  ASSERT_TRUE(fx.WaitForText(4, 21, "GETTING STATUS DATA ...."));
  ASSERT_TRUE(WaitForLinkNotice(fx, "TIME OUT ERROR")) << fx.T().ScreenText();
  const std::string bottom = TroubleRows(fx.T());  // why, while the notice stands
  EXPECT_EQ(bottom.rfind("COM1: cannot open " + fx.Port() + ": No such file or directory", 0), 0u)
      << bottom;
  EXPECT_EQ(fx.Text(4, 45, 2), "  ");
  ASSERT_TRUE(fx.T().WaitForGone("GETTING", LONG_WAIT));
  ASSERT_TRUE(fx.WaitForText(2, 1, "Read/Write Setup Data to KVT"));
  EXPECT_EQ(fx.Text(4, 17, 12), "NORTH PLANT ") << "the overview keeps its values";
  EXPECT_TRUE(fx.T().Alive());

  // Back, at the same path: the next Get Setup reads every block from it.
  ASSERT_TRUE(fx.StartSim(""));
  const size_t mark = fx.RequestCount();
  ASSERT_TRUE(fx.ChooseItem(MENU_KVT, 0));
  ASSERT_TRUE(fx.WaitForText(10, 45, "OK")) << fx.T().ScreenText();
  EXPECT_EQ(RegistersFrom(fx, mark), (std::vector<int>{17, 16, 18, 20, 25, 22, 26}));
  ASSERT_TRUE(fx.T().WaitForGone("GETTING", LONG_WAIT));
  EXPECT_EQ(fx.Text(4, 17, 12), "NORTH PLANT ");
  EXPECT_EQ(fx.Text(4, 37, 12), "ENGINE ROOM ");
}

// A second program started on the port the first one is using (on the same path, or on another
// name of the same device).
class SecondProgram : public ::testing::Test {
 protected:
  // otherName: a link of that name in the working directory to the first one's port, for the
  // second; empty: the same path.
  void Start(const std::string& otherName = "") {
    fx_ = std::make_unique<SimFixture>("held");
    ASSERT_TRUE(fx_->SimStarted());
    ASSERT_TRUE(fx_->WaitForMenu()) << fx_->T().ScreenText();
    std::string command = fx_->KvtCommand(KvtRun{});
    if (!otherName.empty()) {
      const std::string portPath = fx_->Dir() + "/" + otherName;
      ASSERT_EQ(symlink(fx_->Port().c_str(), portPath.c_str()), 0);
      const std::string first = "KVT_COM1=" + ShellQuote(fx_->Port());
      command.replace(command.find(first), first.size(), "KVT_COM1=" + ShellQuote(portPath));
    }
    second_ = std::make_unique<TmuxSession>("held-second", command);
    ASSERT_TRUE(second_->WaitFor("GETTING STATUS DATA", LONG_WAIT)) << second_->ScreenText();
  }
  // The port's trouble on the second program's bottom row: its poll times out at once, and the
  // reason stays there until a key or the next transfer.
  std::string BottomRowWithTheReason() {
    std::string row;
    WaitUntil(
        [&] {
          row = TroubleRows(*second_);
          return row.rfind("COM1: ", 0) == 0;
        },
        LONG_WAIT, "the port's trouble on the second program's bottom row");
    return row;
  }
  std::unique_ptr<SimFixture> fx_;
  std::unique_ptr<TmuxSession> second_;
};

TEST_F(SecondProgram, IsToldThePortIsBusyAndTheFirstOnesDialogueStaysIntact) {
  Start();
  ASSERT_FALSE(HasFatalFailure());
  SimFixture& fx = *fx_;
  const size_t mark = fx.RequestCount();
  ASSERT_TRUE(fx.ChooseItem(MENU_KVT, 0));
  // The first program's Get Setup: exactly its seven requests, each answered.
  ASSERT_TRUE(fx.WaitForText(10, 45, "OK")) << fx.T().ScreenText();
  EXPECT_EQ(RegistersFrom(fx, mark), (std::vector<int>{17, 16, 18, 20, 25, 22, 26}));
  ASSERT_TRUE(fx.T().WaitForGone("GETTING", LONG_WAIT));
  EXPECT_EQ(fx.Text(4, 17, 12), "NORTH PLANT ");
  // Meanwhile the second's poll has timed out with the port's trouble on its bottom row: path
  // and reason.
  const std::string bottom = BottomRowWithTheReason();
  EXPECT_EQ(bottom.rfind("COM1: cannot open " + fx.Port() + ": Device or resource busy", 0), 0u)
      << bottom;
  // The second runs on with its defaults, and sent nothing that reached the monitor.
  EXPECT_TRUE(second_->WaitFor("Store, retrieve and erase data files on disk", LONG_WAIT));
  EXPECT_NE(second_->ScreenText().find("KPW700 TAG"), std::string::npos) << "its defaults";
  EXPECT_TRUE(second_->Alive());
  EXPECT_EQ(fx.RequestCount(), mark + 7);
}

// With a device name as long as those under /dev/serial/by-id/, the port's trouble still says
// why: a text longer than a row goes on the two bottom rows.
TEST_F(SecondProgram, IsToldWhyEvenWithALongDeviceName) {
  Start("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  ASSERT_FALSE(HasFatalFailure());
  const std::string bottom = BottomRowWithTheReason();
  EXPECT_TRUE(bottom.find("busy") != std::string::npos ||
              bottom.find("another program") != std::string::npos)
      << bottom;
}

}  // namespace
