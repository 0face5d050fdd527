#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
#   with a display:     opens the game window (extra arguments go to `mergekeep play`)
#   without a display:  plays headless and saves a screenshot to build/screenshots/
#   --headless ...:     `mergekeep run --headless ...` (for example --seconds 5)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target mergekeep -j"$(nproc)"
game=build/release/app/mergekeep

if [ "${1:-}" = "--headless" ]; then
  exec "$game" run "$@"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$game" play "$@"
fi

echo "mergekeep: no display found; playing the first level headless" >&2
mkdir -p build/screenshots
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# scripts/first_fight.txt places the hand's towers, merges two, presses READY and lets the
# fight run; its checks fail the run when the board does not do what a player expects.
status=0
output=$("$game" run --headless --script scripts/first_fight.txt --data-dir "$data" "$@") || status=$?
report=$(tail -n 1 <<<"$output")
echo "$report"
state=$(grep -o '"gameState":"[A-Za-z]*"' <<<"$report" | cut -d'"' -f4)
towers=$(grep -o '"liveTowers":[0-9]*' <<<"$report" | cut -d: -f2)
echo "mergekeep: the first level stands at: ${state:-unknown}, with ${towers:-no} tower(s) on the board" >&2
shot=0
"$game" screenshot --script scripts/first_fight.txt --out build/screenshots/play.png || shot=$?
echo "mergekeep: the picture is in build/screenshots/play.png" >&2
if [ "$status" -ne 0 ] || [ "$shot" -ne 0 ]; then
  echo "mergekeep: the first level did not play as scripts/first_fight.txt expects (see scriptErrors above)" >&2
  exit 1
fi
