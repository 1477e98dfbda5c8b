#!/usr/bin/env bash
# Makes the README's screenshots, docs/screenshots/*.png, with the editor's
# screenshot switch (SV_SCREENSHOT) under Xvfb. Installs what is missing and
# builds the editor and svcfg first.
#   scripts/screenshots.sh [BUILD_DIR]   (default: build)
# The editor runs with its own settings and folders in a temporary directory,
# so the pictures do not depend on the user's settings.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=${1:-build}

scripts/deps.sh
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
command -v ccache >/dev/null && flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" -j "$(nproc)" --target sondrevale-editor svcfg sv-unit-sim
editor=$top/$build/src/gui/sondrevale-editor
svcfg=$top/$build/src/cli/svcfg
sim=$top/$build/src/sim/sv-unit-sim

out=$top/docs/screenshots
mkdir -p "$out"
# A fixed folder: project windows show their file's path in the title.
work=${TMPDIR:-/tmp}/sondrevale-screenshots
rm -rf "$work"
mkdir -p "$work"
sim_pid=
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/Projects" "$work/Download" "$work/Gsd" "$work/Eds" "$work/.config"
"$svcfg" new D/E "$work/Projects/plant.prj"
"$svcfg" new rf "$work/Projects/network.prj"
"$svcfg" new bridge "$work/Projects/bridge.prj" --proxy-baud 1500000

# A simulated unit on COM1, so the status bar shows the link ready.
"$sim" --model D/E --ignore-stdin >"$work/sim.out" 2>"$work/sim.log" &
sim_pid=$!
for _ in $(seq 50); do
  [ -s "$work/sim.out" ] && break
  sleep 0.1
done
pty=$(head -n 1 "$work/sim.out")
[ -n "$pty" ] || { cat "$work/sim.log" >&2; echo "The simulated unit did not start." >&2; exit 1; }

# shot NAME FILE: starts the editor in its folder on a fresh X server with
# the project FILE and keeps what the screen shows once it has settled. The
# About splash is skipped: it would hide the frame in the picture.
shot() {
  local name=$1
  shift
  rm -f "$out/$name.png"
  (cd "$work" && XDG_CONFIG_HOME=$work/.config SV_COM1=$pty SV_NO_SPLASH=1 SV_SCREENSHOT=$out/$name.png \
    SV_SCREENSHOT_DELAY=2500 timeout 60 xvfb-run -a -s "-screen 0 760x560x24" "$editor" "$@" \
    >"$work/$name.log" 2>&1) || true
  if [ ! -s "$out/$name.png" ]; then
    cat "$work/$name.log" >&2
    echo "No screenshot $name.png was made." >&2
    exit 1
  fi
  echo "docs/screenshots/$name.png"
}

# One project of each kind, opened from the command line.
shot standard-project Projects/plant.prj
shot rf-network Projects/network.prj
shot profibus-bridge Projects/bridge.prj
