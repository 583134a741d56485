// Drives a real program in its own tmux server: keys in with send-keys, the screen out with
// capture-pane. Each session has its own server on a socket in its own directory, so tests run
// in parallel and share no name with each other or with the user's own tmux.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

// The limit of every wait: long enough for a loaded 2-core machine (the start-up poll alone
// takes about 9 s there, a poll that times out about 25 s). A wait ends as soon as what it waits
// for shows; the limit only decides when to give up.
inline constexpr std::chrono::seconds LONG_WAIT{60};

// Runs a shell command line and returns what it wrote on standard output. An exit status other
// than 0 fails the test, with the command and what it wrote on standard error.
std::string Run(const std::string& command);
// The same for a command whose failure the test expects: its exit status (128 + n when signal
// n ended it), its standard output in *out and its standard error in *err.
int RunStatus(const std::string& command, std::string* out = nullptr, std::string* err = nullptr);
std::string ShellQuote(const std::string& text);

// The directory of the binaries (build/).
std::string BinaryDir();
// A fresh directory for one test, PARENT/kvt-e2e-NAME-XXXXXX. When none can be made the test
// fails: the error is thrown, which ends the test.
std::string MakeTempDir(const std::string& name, const std::string& parent = "/tmp");
// Removes a directory that MakeTempDir made, with all it holds; any other path is left alone
// and fails the test.
void RemoveTempDir(const std::string& dir);

// Polls check until it holds; false after timeout. A wait that fails prints what it waited for
// (what) and the screens of the sessions alive in the test.
bool WaitUntil(const std::function<bool()>& check, std::chrono::milliseconds timeout = LONG_WAIT,
               const std::string& what = "the condition");

// What a failed wait prints besides its own text: each registered owner adds a section (a
// session its screen, a fixture its monitor's last frames). Sessions register themselves.
void AddWaitReport(const void* owner, std::function<std::string()> report);
void RemoveWaitReport(const void* owner);

class TmuxSession {
 public:
  // command runs under sh in a window of columns × rows with TERM=term, LANG=C.UTF-8 and none
  // of the variables that steer the program (KVT_*, NO_COLOR, LC_ALL), in the session's own
  // directory; name shows in that directory's name and in the reports of failed waits.
  TmuxSession(const std::string& name, const std::string& command, int columns = 80, int rows = 25,
              const std::string& term = "tmux-256color");
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Keys as tmux names them, one or more separated by blanks ("Escape", "Down Down", "F2",
  // "C-c"); literal text (any bytes, UTF-8 or escape sequences) with Literal.
  void Keys(const std::string& keys);
  void Literal(const std::string& text);
  // The screen as plain text rows, or with colour escapes (capture-pane -e).
  std::vector<std::string> Screen();
  std::string ScreenText();
  std::string ScreenWithColours();
  std::string Row(int row);
  // Waits until the screen contains text / no longer does; false after the timeout.
  bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = LONG_WAIT);
  bool WaitForGone(const std::string& text, std::chrono::milliseconds timeout = LONG_WAIT);
  void Resize(int columns, int rows);
  // The window's command has not ended.
  bool Alive();

  // The process id of the child named name (e.g. "kvt") of the window's shell, or -1.
  int ChildPid(const std::string& name);
  // Sends signal to that child through a pidfd, so that it reaches that very process or none:
  // never another one that was given its pid. False (and a failed test) when there is no such
  // child or the signal cannot be sent.
  bool SignalChild(const std::string& name, int signal);

  // A tmux format of the window, e.g. "#{mouse_any_flag}" (the modes the program set), "#{cursor_y}".
  std::string Format(const std::string& format);
  // A window option, e.g. alternate-screen off.
  void SetWindowOption(const std::string& option, const std::string& value);

  const std::string& Name() const { return name_; }

 private:
  std::string Tmux(const std::string& args);

  std::string name_;
  std::string dir_;  // the server's socket and configuration
  std::string socket_;
  bool broken_ = false;  // a tmux command failed: the server is gone, nothing more is asked
};

}  // namespace e2e
