#!/usr/bin/env bash
# Installs what is missing, builds the editor and the simulated unit, and starts
# the editor in a demo folder with a simulated D/E unit attached on COM1.
#   SV_DEMO_DIR   the demo folder (default: ./demo); it gets Projects, Download, Gsd, Eds
#   SV_SIM_ARGS   options for sv-unit-sim (default: --model D/E)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target sondrevale-editor svcfg sv-unit-sim

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: run this from a desktop session (or under xvfb-run to try it headless)." >&2
  exit 1
fi

demo=${SV_DEMO_DIR:-$top/demo}
mkdir -p "$demo/Projects" "$demo/Download" "$demo/Gsd" "$demo/Eds" "$demo/unit"
sim=$top/build/src/sim/sv-unit-sim
# Application files of the same version the simulated unit runs, so a send goes
# straight to the configuration.
"$sim" make-app --dir "$demo/Download" --family se --version 0x0104 --size 4096 >/dev/null
"$sim" make-app --dir "$demo/Download" --family rf --version 0x0104 --size 4096 >/dev/null
"$sim" make-boot --dir "$demo/Download" >/dev/null

# The unit keeps what it receives in demo/unit; it stops when the editor exits.
# shellcheck disable=SC2086
"$sim" ${SV_SIM_ARGS:---model D/E} --store-dir "$demo/unit" --ignore-stdin >"$demo/sim.out" 2>"$demo/sim.log" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -s "$demo/sim.out" ] && break
  sleep 0.1
done
pty=$(head -n 1 "$demo/sim.out")
[ -n "$pty" ] || { echo "The simulated unit did not start; see $demo/sim.log" >&2; exit 1; }
echo "Simulated unit on $pty, mapped to COM1."

cd "$demo"
SV_COM1="$pty" "$top/build/src/gui/sondrevale-editor" "$@"
