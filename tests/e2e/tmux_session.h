// Drives a real program in its own tmux server: keys in with send-keys, the screen out with
// capture-pane. Each session has its own socket, so tests run in parallel.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace e2e {

// Runs a shell command line and returns what it wrote on standard output.
std::string Run(const std::string& command);
std::string ShellQuote(const std::string& text);

// The directory of the binaries (build/).
std::string BinaryDir();
// A fresh working directory for one test.
std::string MakeTempDir(const std::string& name);

class TmuxSession {
 public:
  // command runs under sh in a window of columns × rows with TERM=term.
  TmuxSession(const std::string& name, const std::string& command, int columns = 80,
              int rows = 25, const std::string& term = "tmux-256color");
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Keys as tmux names them ("Escape", "Enter", "Up", "F2") or literal text with Literal.
  void Keys(const std::string& keys);
  void Literal(const std::string& text);
  // The screen as plain text rows, or with colour escapes (capture-pane -e).
  std::vector<std::string> Screen();
  std::string ScreenText();
  std::string ScreenWithColours();
  std::string Row(int row);
  // Waits until the screen contains text; false after the timeout.
  bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  bool WaitForGone(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  void Resize(int columns, int rows);
  bool Alive();

 private:
  std::string Tmux(const std::string& args);
  std::string socket_;
};

}  // namespace e2e
