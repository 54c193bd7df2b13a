#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (installing it when missing), seeds their corpora from the tests'
# fixtures, runs each for SECONDS (default 60), one after the other, and prints inputs per second and crashes
# per target. The corpora grow from run to run in build/fuzz/<target>/corpus; a crash leaves its input in
# build/fuzz/<target>/artifacts-<time>/. Usage: scripts/fuzz.sh [SECONDS]
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

SECONDS_EACH=${1:-60}
[[ $SECONDS_EACH =~ ^[1-9][0-9]*$ ]] || die "uso: scripts/fuzz.sh [SEGUNDOS]"
TARGETS=(fuzz-settings fuzz-settings-numbers fuzz-count-text fuzz-analyze-options fuzz-frame-image
  fuzz-instrument-protocol)
FUZZ=$BUILD/fuzz

install_packages
if ! command -v clang++ >/dev/null; then
  say "Instalando o clang"
  "${SUDO[@]}" apt-get install -y clang >/dev/null
fi
# The build looks for clang with libFuzzer when it is configured: look again, it may just have been installed.
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -UPOLYCYTE_CLANGXX -UPOLYCYTE_CLANG_HAS_LIBFUZZER \
  >/dev/null
build -j2 "${TARGETS[@]}"

# One seed file per argument.
seed() {
  local target=$1 name=$2
  mkdir -p "$FUZZ/$target/seeds"
  cat >"$FUZZ/$target/seeds/$name"
}
# Every string literal of the test sources given (without its quotes), one a line.
literals() { grep -ho '"[^"\\]*"' "$@" | sed 's/^"//; s/"$//' | sort -u; }

rm -rf "$FUZZ"/*/seeds
FACTORY=$ROOT/scripts/factory-polycyte.ini
seed fuzz-settings factory.ini <"$FACTORY"
# The factory file writes its decimals with ","; a file of an older installation writes them with ".".
sed 's/^decimalSeparator=,/decimalSeparator=./; /^\(average\|sd\|tolerance\|perc\|pixelToMM\|pixelToPaq\|maxDensityPrecision\)=/ s/,/./' \
  "$FACTORY" | seed fuzz-settings dot.ini
grep -v '^;' "$FACTORY" | seed fuzz-settings plain.ini
# The counter n names the seeds; it is counted outside the pipelines, which run in subshells.
n=0
for value in $(grep -o '=[0-9.,+-]\+$' "$FACTORY" | tr -d '=' | sort -u); do
  n=$((n + 1))
  printf '.%s' "${value//,/.}" | seed fuzz-settings-numbers "dot-$n"
  printf ',%s' "${value//./,}" | seed fuzz-settings-numbers "comma-$n"
done
n=0
while IFS= read -r text; do
  n=$((n + 1))
  printf '%s' "$text" | seed fuzz-count-text "$n"
done < <(literals "$ROOT"/tests/analysis/*.cpp | grep -x '[0-9 ;]*;[0-9 ;]*')
# Each command line of the analyzer's tests: its literals between "RunAnalyze({" and "})", zero-separated.
n=0
while IFS= read -r -d '' call; do
  n=$((n + 1))
  printf '%s' "$call" | grep -o '"[^"\\]*"' | sed 's/^"//; s/"$//' | tr '\n' '\0' | seed fuzz-analyze-options "$n"
done < <(perl -0777 -ne 'while (/RunAnalyze\(\{(.*?)\}\)/gs) { print "$1\0" }' "$ROOT"/tests/analysis/AnalyzeCliTest.cpp)
# The picture target writes its own seeds: a frame and a small picture in each format Qt writes (the tests
# draw their frames in memory, there are no picture files to take).
mkdir -p "$FUZZ/fuzz-frame-image/seeds"
POLYCYTE_FUZZ_SEEDS=$FUZZ/fuzz-frame-image/seeds "$BIN/fuzz-frame-image" -runs=0 >/dev/null 2>&1 \
  || die "fuzz-frame-image não gravou as sementes"
n=0
while IFS= read -r text; do
  n=$((n + 1))
  printf '%s' "$text" | seed fuzz-instrument-protocol "$n"
done < <(literals "$ROOT"/tests/device/InstrumentProtocolTest.cpp "$ROOT"/tests/device/InstrumentSim.cpp)

say "Cada alvo por $SECONDS_EACH s"
printf '%-26s %12s %10s %12s %8s %8s\n' alvo entradas segundos entradas/s falhas corpus
total_crashes=0
for target in "${TARGETS[@]}"; do
  dir=$FUZZ/$target
  artifacts=$dir/artifacts-$(date +%Y%m%d-%H%M%S)
  mkdir -p "$dir/corpus" "$dir/seeds" "$artifacts"
  start=$(date +%s%N)
  # Qt compiles each new regular expression to machine code; for many short runs plain matching is faster.
  QT_ENABLE_REGEXP_JIT=0 "$BIN/$target" -max_total_time="$SECONDS_EACH" -print_final_stats=1 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$artifacts/" "$dir/corpus" "$dir/seeds" >"$dir/last.log" 2>&1 || true
  elapsed=$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/last.log" | tail -1)
  crashes=$(find "$artifacts" -type f | wc -l)
  total_crashes=$((total_crashes + crashes))
  [ "$crashes" -gt 0 ] || rmdir "$artifacts"
  printf '%-26s %12s %10.0f %12.0f %8s %8s\n' "$target" "${runs:-?}" "$elapsed" \
    "$(awk -v r="${runs:-0}" -v s="$elapsed" 'BEGIN { print r / s }')" "$crashes" "$(find "$dir/corpus" -type f | wc -l)"
done
[ "$total_crashes" -eq 0 ] || die "falhas encontradas: veja build/fuzz/*/artifacts-*/ e build/fuzz/*/last.log"
