#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and starts the Polycyte workstation.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_packages
build polycyte polycyte-dbtool polycyte-instrument-sim polycyte-camera-preview manual
start_firebird
write_factory_settings
create_database

# The instrument simulator stands in for the microscope while HARDWARE/comPort names its link (SIM_LINK, in the
# build folder), as the settings the run command writes do; a workstation whose settings name a real port is
# left alone. Control lines (press, release, click, hold MS, fault ...) go to the simulator through SIM_CONTROL,
# and it stops with the workstation.
SIM_CONTROL=$BIN/instrument-sim.in
if [ "$(setting HARDWARE comPort)" = "$SIM_LINK" ]; then
  [ -L "$SIM_LINK" ] && rm -f "$SIM_LINK"
  rm -f "$SIM_CONTROL" && mkfifo "$SIM_CONTROL"
  "$BIN/polycyte-instrument-sim" --link "$SIM_LINK" <>"$SIM_CONTROL" >"$BIN/instrument-sim.log" 2>&1 &
  SIM_PID=$!
  trap 'kill "$SIM_PID" 2>/dev/null; wait "$SIM_PID" 2>/dev/null; rm -f "$SIM_CONTROL"' EXIT
  for _ in $(seq 50); do [ -L "$SIM_LINK" ] && break; sleep 0.1; done
  [ -L "$SIM_LINK" ] || die "o simulador do instrumento não iniciou (veja $BIN/instrument-sim.log)"
  say "Simulador do instrumento em $SIM_LINK; botão do joystick: echo click > $SIM_CONTROL"
fi

say "Iniciando o Polycyte"
cd "$BIN"
"$BIN/polycyte" "$@"
