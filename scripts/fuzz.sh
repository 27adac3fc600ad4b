#!/usr/bin/env bash
# Runs the fuzz targets (tests/fuzz) one after another, each for as long as
# asked, at low priority, and prints per target the executions, the coverage
# reached and what was found. Inputs that break a property or crash are kept
# in build/fuzz/tests/fuzz/findings/; new inputs go to the build's corpus,
# never into the seeds of the repository.
# Usage: [GT_FUZZ_PROCESSES=P] scripts/fuzz.sh [seconds per target | -runs=N] [target...]
#   scripts/fuzz.sh 600                 ten minutes each
#   scripts/fuzz.sh -runs=1000000       a million executions each
#   scripts/fuzz.sh 60 devices times    only those
# With GT_FUZZ_PROCESSES, each target runs in P processes at once, with seeds
# 1..P and one shared corpus; -runs=N is then split among them and the
# executions printed are their sum.
set -euo pipefail
cd "$(dirname "$0")/.."
limit=${1:-60}
shift || true
case $limit in
  -runs=*) budget=$limit ;;
  *) budget=-max_total_time=$limit ;;
esac
scripts/build.sh fuzz >/dev/null
bin=build/fuzz/tests/fuzz
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(settings control coverage devices times journals)
mkdir -p "$bin/findings" "$bin/logs"
printf '%-10s %12s %9s %8s %8s %8s %8s  %s\n' target executions seconds exec/s cov ft corpus findings
status=0
for t in "${targets[@]}"; do
  mkdir -p "$bin/corpus/$t"
  dict=()
  [ -f "tests/fuzz/dicts/$t.dict" ] && dict=(-dict="tests/fuzz/dicts/$t.dict")
  start=$(date +%s)
  processes=${GT_FUZZ_PROCESSES:-1}
  each=$budget
  case $budget in -runs=*) each=-runs=$(( (${budget#-runs=} + processes - 1) / processes )) ;; esac
  pids=()
  for p in $(seq 1 "$processes"); do
    # Longer inputs than the default 4096 bytes: a listing or a file may hold
    # a very long line.
    nice -n 15 "$bin/fuzz_$t" "$each" -seed="$p" -max_len=65536 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$bin/findings/$t-" "${dict[@]}" "$bin/corpus/$t" "tests/fuzz/seeds/$t" \
      >"$bin/logs/$t.$p.log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  seconds=$(($(date +%s) - start))
  runs=0
  for p in $(seq 1 "$processes"); do
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$bin/logs/$t.$p.log" | tail -1)
    runs=$((runs + ${n:-0}))
  done
  # The most any of the processes reached.
  cov=$(grep -hoE ' cov: [0-9]+' "$bin/logs/$t".*.log | awk '{print $2}' | sort -n | tail -1)
  ft=$(grep -hoE ' ft: [0-9]+' "$bin/logs/$t".*.log | awk '{print $2}' | sort -n | tail -1)
  corpus=$(find "$bin/corpus/$t" -type f | wc -l)
  found=$(find "$bin/findings" -name "$t-*" | wc -l)
  printf '%-10s %12s %9s %8s %8s %8s %8s  %s\n' "$t" "${runs:-?}" "$seconds" \
    "$(( ${runs:-0} / (seconds > 0 ? seconds : 1) ))" "${cov:-?}" "${ft:-?}" "${corpus:-?}" "$found"
done
[ $status -eq 0 ] || echo "a target stopped on a finding: see $bin/logs/ and $bin/findings/"
exit $status
