#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each in turn.
#   scripts/fuzz.sh [SECONDS]   SECONDS per target, 300 by default
# Each target starts from its corpus in tests/fuzz/corpus/<target>/; new inputs
# go to a scratch folder that is thrown away. A crash, leak or timeout is kept
# in tests/fuzz/findings/<target>/ with the log, and the script fails once every
# target has run. SV_FUZZ_BUILD names the build folder (default build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-300}
build=${SV_FUZZ_BUILD:-build-fuzz}
targets=(project_file_fuzz rf_project_fuzz bridge_project_fuzz gsd_fuzz reply_fuzz frame_parser_fuzz)

scripts/deps.sh fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DSV_FUZZ=ON -DSV_BUILD_GUI=OFF -DSV_BUILD_BENCH=OFF "${launcher[@]}"
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=()
for t in "${targets[@]}"; do
  mkdir -p "$scratch/$t/new" "$scratch/$t/found" "tests/fuzz/corpus/$t"
  log="$scratch/$t.log"
  rc=0
  # -timeout: an input that takes seconds is a hang in code meant for thousands a second.
  "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$scratch/$t/found/" "$scratch/$t/new" "tests/fuzz/corpus/$t" >"$log" 2>&1 || rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  added=$(sed -n 's/^stat::new_units_added: *//p' "$log")
  printf '%-20s %12s executions  %8s/s  %5s new inputs\n' "$t" "${execs:-?}" "${rate:-?}" "${added:-?}"
  if [ -n "$(ls -A "$scratch/$t/found")" ] || [ "$rc" -ne 0 ]; then
    mkdir -p "tests/fuzz/findings/$t"
    cp "$scratch/$t/found/"* "tests/fuzz/findings/$t/" 2>/dev/null || true
    cp "$log" "tests/fuzz/findings/$t/$(date +%Y%m%d-%H%M%S).log"
    echo "  finding (exit $rc), kept in tests/fuzz/findings/$t/:"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -5 | sed 's/^/    /'
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "Findings in: ${failed[*]}" >&2
  exit 1
fi
