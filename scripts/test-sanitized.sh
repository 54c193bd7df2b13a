#!/usr/bin/env bash
# The test command built with AddressSanitizer and UndefinedBehaviorSanitizer, in a folder of its own
# (build-sanitized): every test, then each test program whole in a shuffled order, under both. Slower than
# scripts/test.sh, which continuous integration runs; run this one before handing work on.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export POLYCYTE_BUILD_DIR=${POLYCYTE_BUILD_DIR:-$ROOT/build-sanitized}
# Qt and the database client keep some memory for the life of the process: leaks are not what this run is for.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if [ ! -f "$POLYCYTE_BUILD_DIR/build.ninja" ]; then
  cmake -S "$ROOT" -B "$POLYCYTE_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOLYCYTE_SANITIZE=ON \
    -DPOLYCYTE_BENCH=OFF >/dev/null
fi
exec "$ROOT/scripts/test.sh" "$@"
