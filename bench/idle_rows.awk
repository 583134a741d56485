# Turns the IDLE lines of bench/idle.sh into rows of the performance table: for each screen of
# kvt, its CPU, wake-ups and empty reads beside those of dialog --menu measured in the same run,
# and for kvt at its menu its memory beside dialog's and the minimal ncursesw program's (the
# floor). Input: IDLE|name|cpu %|wake-ups/s|EAGAIN reads|VmRSS kB|Private_Dirty kB
# kvt with --live reads the monitor every 10 s: its CPU goal counts the reads' line time in, and
# its wake-ups (the transfers poll the line every millisecond) are shown without a goal.
BEGIN {
  FS = "|"
  cpuGoal = 0.2; wakeGoal = 20; rssGoalKb = 4.0 * 1024; privateGoalKb = 1.0 * 1024
  liveCpuGoal = 0.5
}
$1 == "IDLE" {
  n++; name[n] = $2; cpu[n] = $3; wake[n] = $4; eagain[n] = $5; rss[n] = $6; priv[n] = $7
  if ($2 == "dialog") ref = n
  if ($2 == "floor") floor = n
}
function measured(i) { return cpu[i] ~ /^[0-9.]+$/ }
function row(group, what, got, goal, pass) {
  printf "RESULT|%s|%s|%s|%s|%s\n", group, what, got, goal, pass ? "PASS" : "FAIL"
}
function info(group, what, got) { printf "RESULT|%s|%s|%s|-|-\n", group, what, got }
function mb(kb) { return sprintf("%.1f MB", kb / 1024) }
function mb2(kb) { return sprintf("%.2f MB", kb / 1024) }
END {
  dialogCpu = ref && measured(ref) ? sprintf("dialog --menu %.3f %%", cpu[ref]) : "dialog not measured"
  dialogWake = ref && measured(ref) ? sprintf("dialog --menu %.1f/s", wake[ref]) : "dialog not measured"
  for (i = 1; i <= n; i++) {
    if (i == ref || i == floor) continue
    what = "idle " name[i]
    if (!measured(i)) { row("cpu", what, cpu[i], "-", 0); continue }
    if (name[i] ~ /--live/) {
      row("cpu", what ": CPU, the reads' line time included",
          sprintf("kvt %.3f %% (%s)", cpu[i], dialogCpu),
          sprintf("< %.1f %% of a core", liveCpuGoal), cpu[i] < liveCpuGoal)
      info("cpu", what ": wake-ups", sprintf("kvt %.1f/s (%s)", wake[i], dialogWake))
    } else {
      row("cpu", what ": CPU", sprintf("kvt %.3f %% (%s)", cpu[i], dialogCpu),
          sprintf("< %.1f %% of a core", cpuGoal), cpu[i] < cpuGoal)
      row("cpu", what ": wake-ups", sprintf("kvt %.1f/s (%s)", wake[i], dialogWake),
          sprintf("<= %d/s", wakeGoal), wake[i] <= wakeGoal)
    }
    row("cpu", what ": read() calls that found nothing (EAGAIN), 5 s",
        eagain[i] == "-" ? "not measured (strace could not attach)" : eagain[i], "0",
        eagain[i] == "0")
    if (!memory) memory = i
  }
  if (!memory) exit
  refs = (floor && measured(floor) ? "minimal ncursesw " mb(rss[floor]) : "floor not measured") \
         (ref && measured(ref) ? ", dialog --menu " mb(rss[ref]) : "")
  row("memory", "kvt VmRSS, idle " name[memory], sprintf("%s (%s)", mb(rss[memory]), refs),
      "<= " mb(rssGoalKb), rss[memory] <= rssGoalKb)
  refs = (floor && measured(floor) ? "minimal ncursesw " mb2(priv[floor]) : "floor not measured") \
         (ref && measured(ref) ? ", dialog --menu " mb2(priv[ref]) : "")
  row("memory", "kvt Private_Dirty, idle " name[memory], sprintf("%s (%s)", mb2(priv[memory]), refs),
      "<= " mb(privateGoalKb), priv[memory] <= privateGoalKb)
}
