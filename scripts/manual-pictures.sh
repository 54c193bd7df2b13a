#!/usr/bin/env bash
# Draws the program's own windows into manual/pictures/*.png, so the manual never shows an old window: a
# fresh database seeded with made-up patients and doctors, the synthetic cameras and the instrument simulator,
# all in a temporary folder that is removed afterwards. Usage: scripts/manual-pictures.sh [figura.png...]
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_packages
build -j2 polycyte-dbtool polycyte-instrument-sim polycyte-manual-pictures
start_firebird
write_factory_settings
# The checkout's own login on the server creates and reads the figures' database.
DB_USER=$(setting DATABASE user)
DB_PASSWORD=$(setting DATABASE password)

WORK=$(mktemp -d /tmp/polycyte-manual.XXXXXX)
SIM_PID=
cleanup() {
  [ -z "$SIM_PID" ] || kill "$SIM_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

INI=$WORK/polycyte.ini
DB=$WORK/Database/Manual.FDB
PORT=$WORK/microscopio.tty
mkdir -p "$WORK/Database"
(umask 077 && cp "$ROOT/scripts/factory-polycyte.ini" "$INI")
# The factory settings with the temporary database and the simulator's port; the cameras stay synthetic and
# nobody logs in.
sed -i -e "s|^path=.*|path=$DB|" -e "s|^user=.*|user=$DB_USER|" -e "s|^password=.*|password=$DB_PASSWORD|" -e "s|^comPort=.*|comPort=$PORT|" -e "s|^source=.*|source=synthetic|" -e "s|^login=.*|login=0|" "$INI"
host=$(setting DATABASE host)
[ -z "$host" ] || give_firebird_folder "$WORK/Database"
chmod 755 "$WORK"

say "Criando o banco de dados das figuras"
"$BIN/polycyte-dbtool" --ini "$INI" create "$DB" >/dev/null
"$BIN/polycyte-dbtool" --ini "$INI" seed "$DB" --patients 40 --exams 60 --doctors 4 --seed 21 >/dev/null

say "Iniciando o simulador do microscópio"
"$BIN/polycyte-instrument-sim" --link "$PORT" > "$WORK/sim.out" 2> "$WORK/sim.log" &
SIM_PID=$!
for _ in $(seq 50); do [ -e "$PORT" ] && break; sleep 0.1; done
[ -e "$PORT" ] || die "o simulador não criou a porta $PORT"

say "Desenhando as janelas"
# Run from the temporary folder, so the link's log lands there too.
# The pictures show the paths of a clinic's workstation, not this scratch folder.
(cd "$WORK" && QT_QPA_PLATFORM=offscreen "$BIN/polycyte-manual-pictures" --settings "$INI" \
  --shown-as "$DB=/var/opt/polycyte/Database/Polycyte.FDB" \
  --shown-as "simulador em $PORT=/dev/ttyUSB0" --shown-as "$PORT=/dev/ttyUSB0" \
  --shown-as "$WORK=/var/opt/polycyte" \
  --output "$ROOT/manual/pictures" "$@")
say "Figuras em $ROOT/manual/pictures"
