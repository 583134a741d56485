# Turns the IDLE lines of bench/idle.sh into rows of the performance table: for each screen of
# kvt, its CPU, wake-ups and empty reads, with the other full-screen programs measured in the same
# run beside it (dialog --menu, nano, vim, less, top, htop), and for kvt at its menu its memory
# beside dialog's and the minimal ncursesw program's (the floor).
# Input: IDLE|name|cpu %|wake-ups/s|EAGAIN reads/reads that took bytes|VmRSS kB|Private_Dirty kB
# kvt with --live=N reads the monitor every N s: its CPU goal counts the reads' line time in, its
# wake-ups are counted per update beyond the period's own, and its strace window holds a read.
BEGIN {
  FS = "|"
  cpuGoal = 0.01; wakeGoal = 0.1; rssGoalKb = 3.0 * 1024; privateGoalKb = 0.45 * 1024
  liveCpuGoal = 0.1; liveWakeGoal = 10
  split("dialog nano vim less top htop", peerNames, " ")
}
$1 == "IDLE" {
  n++; name[n] = $2; cpu[n] = $3; wake[n] = $4; rss[n] = $6; priv[n] = $7
  split($5, reads, "/"); eagain[n] = reads[1]; took[n] = reads[2]
  index_of[$2] = n
  if ($2 == "floor") floor = n
}
function measured(i) { return i && cpu[i] ~ /^[0-9.]+$/ }
function peer(nameOf) { for (p in peerNames) if (peerNames[p] == nameOf) return 1; return 0 }
function row(group, what, got, goal, pass) {
  printf "RESULT|%s|%s|%s|%s|%s\n", group, what, got, goal, pass ? "PASS" : "FAIL"
}
function info(group, what, got) { printf "RESULT|%s|%s|%s|-|-\n", group, what, got }
function mb(kb) { return sprintf("%.1f MB", kb / 1024) }
function mb2(kb) { return sprintf("%.2f MB", kb / 1024) }
END {
  peersCpu = ""; peersWake = ""; peersRss = ""
  for (p = 1; p <= 6; p++) {
    i = index_of[peerNames[p]]
    sep = p > 1 ? ", " : ""
    peersCpu = peersCpu sep peerNames[p] " " (measured(i) ? sprintf("%.3f", cpu[i]) : "-")
    peersWake = peersWake sep peerNames[p] " " (measured(i) ? sprintf("%.2f", wake[i]) : "-")
    peersRss = peersRss sep peerNames[p] " " (measured(i) ? mb2(rss[i]) "/" mb2(priv[i]) : "-")
  }
  ref = index_of["dialog"]
  for (i = 1; i <= n; i++) {
    if (i == floor || peer(name[i])) continue
    what = "idle " name[i]
    if (!measured(i)) { row("cpu", what, cpu[i], "-", 0); continue }
    if (match(name[i], /--live=[0-9]+/)) {
      period = substr(name[i], RSTART + 7, RLENGTH - 7) + 0
      row("cpu", what ": CPU, the reads' line time included", sprintf("kvt %.3f %%", cpu[i]),
          sprintf("<= %.1f %% of a core", liveCpuGoal), cpu[i] <= liveCpuGoal)
      perUpdate = wake[i] * period - 1
      row("cpu", what ": wake-ups per update beyond the period's own",
          sprintf("%.1f (%.2f/s)", perUpdate, wake[i]), sprintf("<= %d", liveWakeGoal),
          perUpdate <= liveWakeGoal)
      # The simulated monitor in the process is read without a system call: only a line on a
      # host descriptor shows its reads to strace.
      if (name[i] ~ /pty/) {
        row("cpu", what ": read() calls that found nothing (EAGAIN), 5 s with a read in it",
            eagain[i] == "-" ? "not measured (strace could not attach)" \
                             : eagain[i] " (reads that took bytes: " took[i] ")",
            "0, and a read", eagain[i] == "0" && took[i] > 0)
      }
      continue
    }
    row("cpu", what ": CPU", sprintf("kvt %.3f %% (%s %%)", cpu[i], peersCpu),
        sprintf("<= %.2f %% of a core", cpuGoal), cpu[i] <= cpuGoal)
    row("cpu", what ": wake-ups", sprintf("kvt %.3f/s (%s /s)", wake[i], peersWake),
        sprintf("<= %.1f/s", wakeGoal), wake[i] <= wakeGoal)
    row("cpu", what ": read() calls that found nothing (EAGAIN), 5 s",
        eagain[i] == "-" ? "not measured (strace could not attach)" : eagain[i], "0",
        eagain[i] == "0")
    if (!memory) memory = i
  }
  if (!memory) exit
  refs = (measured(floor) ? "minimal ncursesw " mb(rss[floor]) : "floor not measured") \
         (measured(ref) ? ", dialog --menu " mb(rss[ref]) : "")
  row("memory", "kvt VmRSS, idle " name[memory], sprintf("%s (%s)", mb(rss[memory]), refs),
      "<= " mb(rssGoalKb), rss[memory] <= rssGoalKb)
  refs = (measured(floor) ? "minimal ncursesw " mb2(priv[floor]) : "floor not measured") \
         (measured(ref) ? ", dialog --menu " mb2(priv[ref]) : "")
  row("memory", "kvt Private_Dirty, idle " name[memory], sprintf("%s (%s)", mb2(priv[memory]), refs),
      "<= " mb2(privateGoalKb), priv[memory] <= privateGoalKb)
  info("memory", "VmRSS/Private_Dirty of the others, idle", peersRss)
}
