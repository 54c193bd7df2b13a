# Shared set-up of the run and test commands, sourced by them: packages, build, Firebird server, factory
# settings file and database beside the program. Works on a fresh Debian 12 machine, as root or with sudo.

set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${POLYCYTE_BUILD_DIR:-$ROOT/build}
BIN=$BUILD/bin
INI=$BIN/polycyte.ini
# The instrument simulator's port as the run command links it: in the checkout's own build folder, which only its
# owner writes, so no other user of the machine can put a port of their own in its place.
SIM_LINK=$BIN/instrument-sim.tty
# Where the checkouts linked it before, in a folder anyone may write in; a settings file that still names it is
# moved to SIM_LINK.
OLD_SIM_LINK=/tmp/polycyte-instrument-sim.tty
FB_PASSWORD_FILE=/etc/firebird/3.0/SYSDBA.password

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi

say() { printf '== %s\n' "$*"; }
die() { printf 'ERRO: %s\n' "$*" >&2; exit 1; }

PACKAGES=(cmake ninja-build ccache g++ pkg-config
  qt6-base-dev libqt6sql6-ibase qt6-charts-dev libqt6opengl6-dev qt6-serialport-dev libv4l-dev libsimpleini-dev
  fonts-liberation fonts-dejavu-core poppler-utils libdcmtk-dev dcmtk
  firebird3.0-server firebird3.0-utils firebird-dev
  libgtest-dev libgmock-dev libbenchmark-dev libopencv-dev acl cmark
  libsodium-dev libpoppler-qt6-dev libnss3-dev libnss3-tools openssl
  orthanc dicom3tools qt6-translations-l10n dpkg-dev lintian)

# A value of the settings file beside the program, or the factory value when there is no file yet.
setting() {
  local section=$1 key=$2 file=$INI
  [ -f "$file" ] || file=$ROOT/scripts/factory-polycyte.ini
  awk -F= -v s="[$section]" -v k="$key" '
    /^\[/ { in_s = ($0 == s) } in_s && $1 == k { sub(/^[^=]*=/, ""); print; exit }' "$file"
}

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  say "Instalando pacotes: ${missing[*]}"
  # The server's installer is asked nothing: it gives its administrator a password of its own, generated on this
  # machine and kept in $FB_PASSWORD_FILE.
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

build() {
  say "Compilando ($*)"
  # Paths relative to the checkout, so a second checkout (another clone, continuous integration) reuses what
  # ccache already compiled.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  ninja -C "$BUILD" "$@"
}

firebird_listening() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

start_firebird() {
  if ! firebird_listening; then
    say "Iniciando o servidor Firebird"
    # No service manager here: the package's own script starts the guardian as a background daemon.
    "${SUDO[@]}" /etc/init.d/firebird3.0 start >/dev/null
    for _ in $(seq 50); do firebird_listening && break; sleep 0.2; done
    firebird_listening || die "o servidor Firebird não respondeu na porta 3050"
  fi
}

# The server administrator's password, as its installer keeps it (root only).
firebird_admin_password() {
  "${SUDO[@]}" sh -c ". $FB_PASSWORD_FILE && printf %s \"\$ISC_PASSWORD\"" 2>/dev/null
}

# The program's own login on the server for the database of this checkout: a name of its own (several checkouts and
# the installed program may share one server), holding only the right to create its database, which it then owns.
own_login_name() { printf 'POLYCYTE_%s' "$(printf %s "$BIN" | sha1sum | cut -c1-12 | tr a-f A-F)"; }

# Creates (or gives a new password to) the program's login, with a random password generated here; prints the
# password. The server administrator runs the statements on a throw-away database of their own.
create_own_login() {
  local login=$1 password admin scratch
  password=$(head -c 64 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)
  admin=$(firebird_admin_password) || die "não foi possível ler a senha do administrador do Firebird em $FB_PASSWORD_FILE"
  scratch=/tmp/polycyte-setup-$$.fdb
  "${SUDO[@]}" rm -f "$scratch"
  # The administrator's password goes through the environment, never a command line others can read.
  ISC_USER=SYSDBA ISC_PASSWORD=$admin isql-fb -q >/dev/null <<SQL || die "não foi possível criar o usuário $login no Firebird"
set bail on;
create database 'localhost:$scratch';
create or alter user $login password '$password';
commit;
grant create database to user $login;
commit;
drop database;
SQL
  "${SUDO[@]}" rm -f "$scratch"
  printf %s "$password"
}

# A new settings file: the factory values in demonstration mode (the instrument simulator on SIM_LINK and the
# synthetic cameras), with a login of the program's own on the server and its password, generated on this machine
# and written only here. An existing settings file is left as it is, but for the simulator's old port in /tmp.
write_factory_settings() {
  if [ -f "$INI" ]; then
    if [ "$(setting HARDWARE comPort)" = "$OLD_SIM_LINK" ]; then
      say "O simulador do instrumento passa de $OLD_SIM_LINK para $SIM_LINK"
      sed -i -e "/^\[HARDWARE\]/,/^\[/ s|^comPort=.*|comPort=$SIM_LINK|" "$INI"
    fi
    return 0
  fi
  say "Criando $INI com os valores de fábrica, em modo de demonstração, e um usuário próprio no Firebird"
  mkdir -p "$BIN"
  local login password
  login=$(own_login_name)
  password=$(create_own_login "$login")
  [ -n "$password" ] || die "o usuário $login não foi criado no Firebird"
  # It holds the database password: readable by its owner only.
  (umask 077 && sed -e "/^\[DATABASE\]/,/^\[/ s/^user=.*/user=$login/" \
    -e "/^\[DATABASE\]/,/^\[/ s/^password=.*/password=$password/" \
    -e "/^\[HARDWARE\]/,/^\[/ s|^comPort=.*|comPort=$SIM_LINK|" \
    -e "/^\[CAMERA\]/,/^\[/ s|^source=.*|source=synthetic|" \
    "$ROOT/scripts/factory-polycyte.ini" >"$INI.new" && mv "$INI.new" "$INI")
}

# The server process runs as the firebird user: the folder of a database it creates must be reachable and
# writable for that user.
give_firebird_folder() {
  local dir=$1 d
  "${SUDO[@]}" chown firebird:firebird "$dir"
  d=$dir
  while [ "$d" != / ]; do
    d=$(dirname "$d")
    "${SUDO[@]}" runuser -u firebird -- test -x "$d" 2>/dev/null || "${SUDO[@]}" setfacl -m u:firebird:x "$d"
  done
}

create_database() {
  local host path
  host=$(setting DATABASE host)
  path=$(setting DATABASE path)
  [ -z "$path" ] || return 0 # a database elsewhere is the administrator's to create
  path=$BIN/Database/Polycyte.FDB
  if [ ! -f "$path" ]; then
    say "Criando o banco de dados $path"
    mkdir -p "$BIN/Database/DBimages"
    [ -z "$host" ] || give_firebird_folder "$BIN/Database"
    "$BIN/polycyte-dbtool" create "$path"
  fi
}
