#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan, runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DMK_SANITIZE=ON >/dev/null
cmake --build build/asan -j"$(nproc)"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# The software GL driver without its worker threads and shader-cache writer: threads of the
# driver still winding down when a test that drew exits made LeakSanitizer's thread tracer
# crash now and then under a full machine ("Tracer caught signal 11", after the test had
# passed). Should the checker still crash, a failed test runs once more before it counts; the
# first failure stays in the log, and a test that fails twice fails the run.
export MESA_SHADER_CACHE_DISABLE=true LP_NUM_THREADS=0
ctest --test-dir build/asan --output-on-failure -j"$(nproc)" --repeat until-pass:2
