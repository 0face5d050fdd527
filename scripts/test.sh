#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan, runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DMK_SANITIZE=ON >/dev/null
cmake --build build/asan -j"$(nproc)"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# A failed test runs once more before it counts: under a full machine LeakSanitizer's exit-time
# check now and then crashes in its own thread tracer ("Tracer caught signal 11") in tests that
# drew with GL, after the test itself has passed. A test that fails twice still fails the run,
# and the first failure stays in the log.
ctest --test-dir build/asan --output-on-failure -j"$(nproc)" --repeat until-pass:2
