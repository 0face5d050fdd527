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

echo "mergekeep: no display found; playing headless" >&2
mkdir -p build/screenshots
"$game" run --headless "$@"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
"$game" screenshot --out build/screenshots/play.png --seconds 3
echo "mergekeep: the picture is in build/screenshots/play.png" >&2
