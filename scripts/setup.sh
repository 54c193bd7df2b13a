# Shared set-up of the run and test commands, sourced by them: packages, build, Firebird server, factory
# settings file and database beside the program. Works on a fresh Debian 12 machine, as root or with sudo.

set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${POLYCYTE_BUILD_DIR:-$ROOT/build}
BIN=$BUILD/bin
INI=$BIN/polycyte.ini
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
  orthanc dicom3tools)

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
  FIREBIRD_JUST_INSTALLED=0
  [ ${#missing[@]} -eq 0 ] && return
  say "Instalando pacotes: ${missing[*]}"
  if printf '%s\n' "${missing[@]}" | grep -qx firebird3.0-server; then
    FIREBIRD_JUST_INSTALLED=1
    # The server's installer asks for the administrator password: give it the configured one.
    echo "firebird3.0-server shared/firebird/sysdba_password/first_install password $(setting DATABASE password)" \
      | "${SUDO[@]}" debconf-set-selections
  fi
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

# A server installed just now gets the configured administrator password, in case its installer ignored
# the answer given to it. An existing server's password is never touched.
set_firebird_password() {
  [ "${FIREBIRD_JUST_INSTALLED:-0}" -eq 1 ] || return 0
  local wanted current=""
  wanted=$(setting DATABASE password)
  current=$("${SUDO[@]}" sh -c ". $FB_PASSWORD_FILE && printf %s \"\$ISC_PASSWORD\"" 2>/dev/null || true)
  [ "$current" = "$wanted" ] && return 0
  say "Ajustando a senha do administrador do Firebird"
  "${SUDO[@]}" /etc/init.d/firebird3.0 stop >/dev/null
  printf "create or alter user sysdba password '%s';\n" "${wanted//\'/\'\'}" \
    | "${SUDO[@]}" isql-fb -q -user sysdba /var/lib/firebird/3.0/system/security3.fdb
  "${SUDO[@]}" chown -R firebird:firebird /var/lib/firebird/3.0/system /tmp/firebird 2>/dev/null || true
  "${SUDO[@]}" sed -i "s/^ *ISC_PASSWORD=.*/ISC_PASSWORD=\"$(printf '%s' "$wanted" | sed 's/[\/&]/\\&/g')\"/" "$FB_PASSWORD_FILE"
  start_firebird
}

write_factory_settings() {
  if [ ! -f "$INI" ]; then
    say "Criando $INI com os valores de fábrica"
    mkdir -p "$BIN"
    # It holds the database password: readable by its owner only.
    (umask 077 && cp "$ROOT/scripts/factory-polycyte.ini" "$INI")
  fi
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
