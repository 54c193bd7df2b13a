#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything with the tests and runs them all.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

# Runs every test program whole, its cases in the order the seed shuffles them; false when one fails, after
# naming the seed that replays the order.
run_shuffled() {
  local seed=$1 program failed=()
  say "Executando cada programa de testes inteiro, em ordem embaralhada (semente $seed)"
  for program in "$BIN"/test_*; do
    [ -x "$program" ] || continue
    (cd "$BIN" && QT_QPA_PLATFORM=offscreen "$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1) ||
      failed+=("$(basename "$program")")
  done
  [ ${#failed[@]} -eq 0 ] && return 0
  printf 'ERRO: falharam em ordem embaralhada com a semente %s: %s\n' "$seed" "${failed[*]}" >&2
  printf 'Para repetir a ordem: POLYCYTE_TEST_SEED=%s scripts/test.sh\n' "$seed" >&2
  return 1
}

install_packages
build
start_firebird
write_factory_settings
create_database
say "Executando os testes"
status=0
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" "$@" || status=1
# CTest runs each case in a process of its own; a whole program in a shuffled order also shows a case that
# depends on what another left behind. Only the full run does this, not a selection passed on to ctest.
if [ $# -eq 0 ]; then
  run_shuffled "${POLYCYTE_TEST_SEED:-$(((RANDOM * 32768 + RANDOM) % 99999 + 1))}" || status=1
fi
exit $status
