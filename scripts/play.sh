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
# scripts/first_fight.txt places the hand's towers, merges two, presses READY and plays the
# fight to its end; its checks fail the run when the game does not do what a player expects.
status=0
output=$("$game" run --headless --script scripts/first_fight.txt --data-dir "$data" "$@") || status=$?
report=$(tail -n 1 <<<"$output")
echo "$report"
outcome=$(grep -o '"outcome":{"state":"[a-z]*"' <<<"$report" | cut -d'"' -f6)
kills=$(grep -o '"kills":[0-9]*' <<<"$report" | cut -d: -f2)
coins=$(grep -o '"coins":[0-9]*' <<<"$report" | cut -d: -f2)
case "$outcome" in
  complete) said="won" ;;
  over) said="lost: the princess died" ;;
  *) said="not decided" ;;
esac
echo "mergekeep: the first level was $said (${kills:-0} enemies killed, ${coins:-0} coins)" >&2
# The picture is taken mid-fight, with the first shots in the air (scripts/fight_picture.txt).
shot=0
"$game" screenshot --script scripts/fight_picture.txt --out build/screenshots/play.png || shot=$?
echo "mergekeep: the picture of the fight is in build/screenshots/play.png" >&2
if [ "$status" -ne 0 ] || [ "$shot" -ne 0 ]; then
  echo "mergekeep: the first level did not play as scripts/first_fight.txt expects (see scriptErrors above)" >&2
  exit 1
fi
