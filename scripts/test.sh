#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   scripts/test.sh             the normal build in build/
#   scripts/test.sh --sanitize  the same under AddressSanitizer and UBSan in build-asan/
#   scripts/test.sh --tsan      the link thread and engine tests under ThreadSanitizer
#                               in build-tsan/ (only what they need is built)
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
targets=()
labels=()
case "${1:-}" in
  --sanitize)
    build=build-asan
    flags=(-DCMAKE_BUILD_TYPE=Debug -DSV_SANITIZE=ON -DSV_BUILD_BENCH=OFF)
    ;;
  --tsan)
    build=build-tsan
    flags=(-DCMAKE_BUILD_TYPE=Debug -DSV_TSAN=ON -DSV_BUILD_GUI=OFF -DSV_BUILD_BENCH=OFF)
    targets=(--target engine_tests core_tests)
    labels=(-L link)
    ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--sanitize | --tsan]" >&2; exit 2 ;;
esac
# A compiler cache, when there is one, makes repeated runs cheap.
command -v ccache >/dev/null && flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

scripts/deps.sh
cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
# A test that fails gets one more try: the link tests run against real
# pseudo-terminals and simulator processes, whose timing varies with the load
# of the machine. A real fault fails both tries.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --repeat until-pass:2 "${labels[@]}"
