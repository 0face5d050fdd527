#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Extra arguments go to `mergekeep run`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target mergekeep -j"$(nproc)"
exec build/release/app/mergekeep run "$@"
