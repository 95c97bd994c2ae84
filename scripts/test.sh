#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (no display needed):
# first the normal build in ./build, then all of it again built with
# AddressSanitizer and UndefinedBehaviorSanitizer in ./build-asan, where any
# report fails the test that met it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
(cd "$here/build" && ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@")

# No benchmarks there: they are never run, and the build is the slow part.
cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVIX_SANITIZE=ON \
  -DHALVIX_BUILD_BENCH=OFF >/dev/null
cmake --build "$here/build-asan" -j"$(nproc)"
cd "$here/build-asan"
ctest --output-on-failure -j"$(nproc)" --timeout 3000 "$@"
