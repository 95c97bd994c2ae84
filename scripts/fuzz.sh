#!/usr/bin/env bash
# Builds the libFuzzer targets in ./build-fuzz (clang, sanitizers) and runs
# each for the given seconds (default 5) on a copy of its seed corpus.
# Fails when any target finds a crash, a leak, a timeout or runs out of
# memory; the input that did it is kept under build-fuzz/fuzz-runs/<target>/.
#
#   scripts/fuzz.sh [seconds-per-target]
#
# HALVIX_FUZZ_BUILD overrides the build folder, HALVIX_FUZZ_JOBS the build's
# parallel jobs (default: the machine's cores).
set -euo pipefail
secs="${1:-5}"
case "$secs" in '' | *[!0-9]*) echo "fuzz.sh: seconds must be a whole number, not '$secs'" >&2; exit 2 ;; esac
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${HALVIX_FUZZ_BUILD:-$here/build-fuzz}"
jobs="${HALVIX_FUZZ_JOBS:-$(nproc)}"

for tool in clang clang++ cmake ninja; do
  command -v "$tool" >/dev/null || { echo "fuzz.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHALVIX_FUZZ=ON -DHALVIX_BUILD_TESTS=OFF -DHALVIX_BUILD_BENCH=OFF >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -j"$jobs" --target fuzz_all

# A failing input stops a run at once; leaks are checked after every input.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=16:allocator_may_return_null=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

runs="$build/fuzz-runs"
failed=()
printf '%-18s %12s %10s  %s\n' target runs exec/s result
while read -r target max_len; do
  [ -n "$target" ] || continue
  work="$runs/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus"
  # The repository's corpus is only read: new inputs go to the copy.
  cp "$here/fuzz/corpus/$target/"* "$work/corpus/" 2>/dev/null || true
  dict=()
  [ -f "$here/fuzz/dict/$target.dict" ] && dict=(-dict="$here/fuzz/dict/$target.dict")
  status=0
  (cd "$work" && "$build/bin/$target" -seed=1 -rss_limit_mb=2048 -max_len="$max_len" -timeout=10 \
    -max_total_time="$secs" -print_final_stats=1 -artifact_prefix="$work/" "${dict[@]}" corpus) \
    >"$work/log" 2>&1 || status=$?
  total="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log" | tail -1)"
  if [ "$status" -eq 0 ] && grep -q '^Done ' "$work/log"; then
    result=ok
  else
    result="FAILED (exit $status)"
    failed+=("$target")
  fi
  printf '%-18s %12s %10s  %s\n' "$target" "${total:-?}" "${rate:-?}" "$result"
  if [ "$result" != ok ]; then
    grep -E 'ERROR|runtime error|property broken|SUMMARY|Test unit written' "$work/log" | head -20 >&2 || true
    echo "  log: $work/log" >&2
  fi
done <"$build/fuzz_targets.txt"

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz.sh: all targets ran ${secs}s without a finding"
