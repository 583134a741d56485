#!/bin/sh
# A fleet in Prometheus: 500 sites on kvt-sim (100 serial servers over TCP, 5 monitors on the bus
# behind each, at the line's rate) scraped through kvtctl serve by Debian's Prometheus every 15 s
# for MINUTES minutes with the README's scrape config; then one pass of the README's textfile
# recipe (kvtctl metrics, 8 at a time) over the same sites. Prints what it measured, then RESULT
# rows: failed probes, probe duration p50 and p99, every site renewed every interval, the
# exporter's CPU and RSS (and its workers'), and how old the newest sample of a site gets with
# either way.
# Usage: fleet.sh BUILD_DIR [MINUTES]   (FLEET_LINES=N: N serial servers instead of 100)
set -eu
build=$1
minutes=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
lines=${FLEET_LINES:-100}
nodes=5
interval=15
dir=$(mktemp -d /tmp/kvt-bench-fleet-XXXXXX)
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  for p in $pids; do wait "$p" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT

# A port for Prometheus, picked at random: when it is taken, Prometheus ends and another is tried.
free_port() { awk -v seed="$$" 'BEGIN { srand(seed + systime()); print 20000 + int(rand() * 30000) }'; }

# The serial servers.
i=0
while [ $i -lt $lines ]; do
  "$build/kvt-sim" --tcp 127.0.0.1:0 --nodes 1-$nodes --seed $((i + 1)) >"$dir/sim$i.out" \
    2>/dev/null &
  pids="$pids $!"
  i=$((i + 1))
done
i=0
while [ $i -lt $lines ]; do
  n=0
  until [ -s "$dir/sim$i.out" ] || [ $n -gt 100 ]; do sleep 0.1; n=$((n + 1)); done
  port=$(head -n 1 "$dir/sim$i.out")
  node=1
  while [ $node -le $nodes ]; do
    echo "site-$i-$node $port $node" >>"$dir/sites"
    node=$((node + 1))
  done
  i=$((i + 1))
done
sites=$(wc -l <"$dir/sites")

"$build/kvtctl" serve --sites "$dir/sites" --listen 127.0.0.1:0 2>"$dir/serve.log" &
serve=$!
pids="$pids $serve"
n=0
until grep -q 'listening on' "$dir/serve.log" || [ $n -gt 100 ]; do sleep 0.1; n=$((n + 1)); done
exporter=$(sed -n 's|.*listening on http://\([^ ]*\) .*|\1|p' "$dir/serve.log" | head -n 1)

# The README's scrape config with these sites, this exporter and a 15 s interval.
targets=$(awk '{ printf "%s%s", (NR > 1 ? ", " : ""), $1 }' "$dir/sites")
{
  echo "global:"
  echo "  scrape_interval: ${interval}s"
  awk '/^    # prometheus.yml/ { on = 1; next } on && /^[^ ]/ { exit } on { print substr($0, 5) }' \
    "$here/../README.md" |
    sed "s|- targets: \[north-store[^]]*\]|- targets: [$targets]|; s|127\.0\.0\.1:10459|$exporter|" |
    sed "s|scrape_interval: 15s|scrape_interval: ${interval}s|"
} >"$dir/prometheus.yml"
prometheus_port=""
for attempt in 1 2 3; do
  p=$(free_port)
  prometheus --config.file="$dir/prometheus.yml" --storage.tsdb.path="$dir/data" \
    --web.listen-address=127.0.0.1:$p --log.level=warn 2>"$dir/prometheus.log" &
  prom=$!
  n=0
  until curl -sf "http://127.0.0.1:$p/-/ready" >/dev/null 2>&1 || ! kill -0 $prom 2>/dev/null ||
    [ $n -gt 300 ]; do
    sleep 0.1; n=$((n + 1))
  done
  if kill -0 $prom 2>/dev/null; then prometheus_port=$p; pids="$pids $prom"; break; fi
done
[ -n "$prometheus_port" ] || { echo "prometheus did not start:"; cat "$dir/prometheus.log"; exit 1; }
api="http://127.0.0.1:$prometheus_port/api/v1"

# CPU ticks of the exporter and its live workers; the exporter's RSS and the workers' PSS.
ticks() {
  for p in $serve $(cat /proc/$serve/task/*/children 2>/dev/null); do
    awk '{ print $14 + $15 }' /proc/$p/stat 2>/dev/null || true
  done | awk '{ s += $1 } END { print s + 0 }'
}
kb() { awk -v k="$2" '$1 == k ":" { print $2 }' "/proc/$1/$3" 2>/dev/null || echo 0; }
start_ticks=$(ticks)
start_time=$(date +%s)
end_time=$((start_time + minutes * 60))
max_rss=0; max_workers_pss=0; max_workers=0
while [ "$(date +%s)" -lt $end_time ]; do
  rss=$(kb $serve VmRSS status)
  [ "$rss" -gt $max_rss ] && max_rss=$rss
  pss=0; count=0
  for w in $(cat /proc/$serve/task/*/children 2>/dev/null); do
    pss=$((pss + $(kb $w Pss smaps_rollup))); count=$((count + 1))
  done
  [ $pss -gt $max_workers_pss ] && max_workers_pss=$pss
  [ $count -gt $max_workers ] && max_workers=$count
  sleep 2
done
cpu_seconds=$(awk -v a="$start_ticks" -v b="$(ticks)" -v hz="$(getconf CLK_TCK)" \
  'BEGIN { printf "%.1f", (b - a) / hz }')
cpu_share=$(awk -v c="$cpu_seconds" -v m="$minutes" 'BEGIN { printf "%.1f", 100 * c / (m * 60) }')
at=$(date +%s)
window="$((minutes * 60 - interval))s"

query() { curl -s -G "$api/query" --data-urlencode "query=$1" --data-urlencode "time=$at"; }
# The numbers of a query's result, one a line.
values() { query "$1" | grep -o '"[-0-9.e+]*"\]' | tr -d '"]'; }
# Every probe's duration as the exporter told it in the answer (kvt_probe_duration_seconds).
curl -s -G "$api/query" --data-urlencode "query=kvt_probe_duration_seconds[${minutes}m]" \
  --data-urlencode "time=$at" | grep -o '"[0-9.e+-]*"\]' | tr -d '"]' | sort -g >"$dir/durations"
probes=$(wc -l <"$dir/durations")
p50=$(awk -v n="$probes" 'NR == int(n * 0.50) + 1 { print; exit }' "$dir/durations")
p99=$(awk -v n="$probes" 'NR == int(n * 0.99) + 1 { print; exit }' "$dir/durations")
max=$(tail -n 1 "$dir/durations")
own=$(curl -s "http://$exporter/metrics")
failed=$(echo "$own" | awk '/^kvt_exporter_probes_total\{.*result="failure"/ { s += $2 } END { print s + 0 }')
answered=$(echo "$own" | awk '/^kvt_exporter_probes_total\{/ { s += $2 } END { print s + 0 }')
# Renewed every interval: each site's scrapes in the window all succeeded with kvt_up 1, and the
# window holds one a interval.
down=$(values "count(min_over_time(kvt_up{job=\"kvt\"}[$window]) < 1 or min_over_time(up{job=\"kvt\"}[$window]) < 1)" | head -n 1)
fewest=$(values "min(count_over_time(kvt_up{job=\"kvt\"}[$window]))" | head -n 1)
expected=$(( (minutes * 60 - interval) / interval - 1 ))

echo "exporter: $sites sites on $lines lines of $nodes, scraped every ${interval}s for ${minutes} min"
echo "  probes answered $answered, failed $failed; duration p50 ${p50}s p99 ${p99}s max ${max}s"
echo "  sites not up in every scrape: ${down:-0}; fewest scrapes of a site in ${window}: $fewest (want >= $expected)"
echo "  CPU ${cpu_seconds}s (${cpu_share}% of a core, workers included); RSS max ${max_rss} kB;"
echo "  workers at most $max_workers, their PSS together at most ${max_workers_pss} kB"

# The textfile recipe of the README over the same sites: one pass, as the timer starts it.
kill $prom 2>/dev/null || true
kill $serve 2>/dev/null || true
wait $prom $serve 2>/dev/null || true
mkdir -p "$dir/textfile"
export KVTCTL="$build/kvtctl"
recipe_start=$(date +%s.%N)
awk '$1 !~ /^(#|$)/ { print $1, $2, ($3 ~ /^[0-9]+$/ ? $3 : 1) }' "$dir/sites" |
  xargs -P 8 -L 1 sh -c '
    tmp=$(mktemp "$0/.kvt-$1.XXXXXX") || exit 4
    if "$KVTCTL" --port "$2" --node "$3" metrics > "$tmp" 2>/dev/null; then
      mv "$tmp" "$0/kvt-$1.prom"
    else
      rm -f "$tmp"; exit 3
    fi' "$dir/textfile" || true
recipe_end=$(date +%s.%N)
pass=$(awk -v a="$recipe_start" -v b="$recipe_end" 'BEGIN { printf "%.0f", b - a }')
written=$(ls "$dir/textfile" | grep -c '\.prom$' || true)
echo "textfile recipe: one pass over $sites sites, 8 at a time: ${pass}s, $written files written"
# Its newest sample of a site is as old as the time between two renewals: the pass, or the
# timer's minute when the pass is shorter.
recipe_age=$(( pass > 60 ? pass : 60 ))

verdict() { awk -v a="$1" -v b="$2" 'BEGIN { print (a + 0 <= b + 0) ? "PASS" : "FAIL" }'; }
echo "RESULT|fleet|failed probes of $answered ($sites sites, ${interval} s, ${minutes} min)|$failed|0|$(verdict "$failed" 0)"
echo "RESULT|fleet|probe duration p50|${p50} s|-|-"
echo "RESULT|fleet|probe duration p99|${p99} s|<= 10 s (the time-out)|$(verdict "$p99" 10)"
echo "RESULT|fleet|sites not renewed every interval|${down:-0}|0|$(verdict "${down:-0}" 0)"
echo "RESULT|fleet|kvtctl serve CPU, workers included|${cpu_share} % of a core|-|-"
echo "RESULT|fleet|kvtctl serve RSS (max)|$((max_rss / 1024)) MB|< 100 MB|$(verdict "$max_rss" 102399)"
echo "RESULT|fleet|its workers' PSS together (max, $max_workers workers)|$((max_workers_pss / 1024)) MB|-|-"
echo "RESULT|fleet|newest sample's age: kvtctl serve|<= $interval s|<= $interval s|$(verdict "${down:-0}" 0)"
echo "RESULT|fleet|newest sample's age: textfile recipe ($written of $sites files)|<= $recipe_age s|-|-"
