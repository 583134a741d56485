// Where `kvtctl watch` appends its rows: a file named by a pattern with strftime fields of the
// UTC time ("log/%F.csv": a new file each day), or standard output. Each period's rows go out
// in one write; a file that is new (or empty) gets the header first. The file is synced when
// its last sync is a minute old, when another file takes over and at the end. A file renamed
// or removed meanwhile (logrotate) is made anew under its name at the next period.
#pragma once

#include <cstdint>
#include <string>

class WatchOutput {
 public:
  // pattern: the file's name with its strftime fields; "-" for standard output. header: the
  // CSV header line, empty for none.
  WatchOutput(std::string pattern, std::string header);
  ~WatchOutput();
  WatchOutput(const WatchOutput&) = delete;
  WatchOutput& operator=(const WatchOutput&) = delete;

  // The file's name at utcMs; "-" for standard output.
  std::string NameAt(int64_t utcMs) const;
  // Opens (makes) the file of utcMs before any rows, so that a name that cannot be written is
  // told at once. EXIT_DONE or EXIT_FILE (told).
  int Prepare(int64_t utcMs, uint64_t nowMs);
  // Appends the rows of a period at utcMs (its nowMs on the program's clock, for the syncs).
  // EXIT_DONE, or EXIT_FILE with "kvtctl: FILE: REASON" on standard error (nothing is told when
  // the reader of standard output has gone: OutputReaderGone()).
  int Write(int64_t utcMs, uint64_t nowMs, const std::string& rows);
  // Syncs and closes the file. EXIT_DONE or EXIT_FILE (told).
  int Close();
  // The file the last rows went to ("-" for standard output), empty before any.
  const std::string& CurrentName() const { return name_; }

  // A file is synced at least this often while rows come.
  static constexpr uint64_t SYNC_INTERVAL_MS = 60000;

 private:
  int Open(const std::string& name);
  bool StillUnderItsName() const;

  std::string pattern_;
  std::string header_;
  std::string name_;
  int fd_ = -1;
  bool headerDue_ = false;  // standard output: the header goes before the first rows
  bool unsynced_ = false;
  uint64_t lastSyncMs_ = 0;
};
