#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan, runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DMK_SANITIZE=ON >/dev/null
cmake --build build/asan -j"$(nproc)"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# The GL driver's shader cache off: its writer thread, still busy when a test that compiled a
# new shader exits, made the leak checker's thread tracer crash now and then under a full
# machine (after the test had passed).
export MESA_SHADER_CACHE_DISABLE=true
ctest --test-dir build/asan --output-on-failure -j"$(nproc)"
