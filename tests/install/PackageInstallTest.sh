#!/usr/bin/env bash
# The workstation's Debian package on this machine, as a clinic's IT person installs it: built by
# scripts/package.sh from the build folder given, free of lintian errors, installed with apt-get (the data set up
# under /var/opt/polycyte with the program's own Firebird login and no password of the repository), started, then
# removed and purged with the data left in place. Needs root; skipped (77) otherwise, and whenever the machine has a
# Polycyte installation of its own, which is never touched. What the test made is taken away at the end.
set -euo pipefail
ROOT=$1
BUILD=$2
DATA=/var/opt/polycyte
PROGRAM=/opt/polycyte

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FALHOU: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "instalar um pacote precisa de root"
command -v apt-get >/dev/null && command -v dpkg-deb >/dev/null || skip "sem apt-get/dpkg-deb"
if dpkg-query -W -f='${Status}' polycyte 2>/dev/null | grep -q installed || [ -e "$DATA" ] || [ -e "$PROGRAM" ]; then
  skip "esta máquina já tem uma instalação do Polycyte"
fi

cleanup() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq polycyte >/dev/null 2>&1 || true
  rm -rf "$DATA" "$PROGRAM"
  if [ -r /etc/firebird/3.0/SYSDBA.password ]; then
    (
      . /etc/firebird/3.0/SYSDBA.password
      export ISC_USER=SYSDBA ISC_PASSWORD
      scratch=/tmp/polycyte-install-test-$$.fdb
      isql-fb -q >/dev/null 2>&1 <<SQL || true
create database 'localhost:$scratch';
drop user POLYCYTE;
commit;
drop database;
SQL
      rm -f "$scratch"
    )
  fi
  delgroup --quiet --system polycyte >/dev/null 2>&1 || true
}
trap cleanup EXIT

DEB=$(POLYCYTE_BUILD_DIR=$BUILD "$ROOT/scripts/package.sh" | tail -n 1)
[ -f "$DEB" ] || fail "scripts/package.sh não gerou o pacote"

echo "== lintian"
lintian_out=$(lintian "$DEB" 2>&1 || true)
echo "$lintian_out"
! grep -q '^E:' <<<"$lintian_out" || fail "lintian encontrou erros"

echo "== apt-get install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$DEB" || fail "a instalação falhou"
for program in polycyte polycyte-dbtool polycyte-report polycyte-worklist; do
  [ -x "$PROGRAM/$program" ] || fail "$PROGRAM/$program não foi instalado"
done
[ -f "$PROGRAM/manual/index.html" ] || fail "o manual não foi instalado"
[ -f /usr/share/applications/polycyte.desktop ] || fail "sem o item de menu"
[ -f /usr/share/icons/hicolor/scalable/apps/polycyte.svg ] || fail "sem o ícone"
[ "$(readlink "$PROGRAM/polycyte.ini")" = "$DATA/polycyte.ini" ] || fail "a configuração ao lado do programa não leva a $DATA"

mode() { stat -c '%a %U:%G' "$1"; }
[ "$(mode "$DATA/polycyte.ini")" = "660 root:polycyte" ] || fail "configuração: $(mode "$DATA/polycyte.ini")"
[ "$(mode "$DATA/Imagens")" = "2770 root:polycyte" ] || fail "imagens: $(mode "$DATA/Imagens")"
[ "$(mode "$DATA/Database")" = "2750 firebird:polycyte" ] || fail "banco: $(mode "$DATA/Database")"
[ -f "$DATA/Database/Polycyte.FDB" ] || fail "o banco de dados não foi criado"
version=$("$PROGRAM/polycyte-dbtool" version "$DATA/Database/Polycyte.FDB")
expected=$(sed -n "s/.*kCurrentVersion = \"\(.*\)\";/\1/p" "$ROOT/persistence/SchemaUpgrade.h")
[ "$version" = "$expected" ] || fail "versão do banco: $version (esperada $expected)"

echo "== senha própria"
grep -qx 'user=POLYCYTE' "$DATA/polycyte.ini" || fail "o programa não usa o seu próprio usuário do Firebird"
password=$(sed -n '/^\[DATABASE\]/,/^\[/ s/^password=//p' "$DATA/polycyte.ini")
[ ${#password} -ge 20 ] || fail "a senha gerada é curta demais"
# No password written in the repository is the program's, nor opens the program's login.
while IFS= read -r known; do
  [ -n "$known" ] || continue
  [ "$known" != "$password" ] || fail "a senha do programa é uma senha do repositório"
  if ISC_USER=POLYCYTE ISC_PASSWORD=$known isql-fb -q "localhost:$DATA/Database/Polycyte.FDB" </dev/null >/dev/null 2>&1; then
    fail "uma senha do repositório abre o banco"
  fi
done < <({
  # The passwords this repository has carried, and the server's well-known factory one.
  printf '%s\n' masterkey gravodune
  git -C "$ROOT" grep -h -o -E 'password=[^[:space:]]+' -- '*.ini' '*.sh' '*.md' | sed 's/^password=//'
} | sort -u)

echo "== primeira execução"
set +e
(cd "$PROGRAM" && QT_QPA_PLATFORM=offscreen timeout 15 ./polycyte >/dev/null 2>&1)
status=$?
set -e
[ $status -eq 124 ] || fail "o programa terminou com o código $status em vez de continuar aberto"

echo "== remoção e expurgo"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq polycyte >/dev/null || fail "a remoção falhou"
[ ! -e "$PROGRAM/polycyte" ] || fail "o programa ficou depois da remoção"
[ -f "$DATA/Database/Polycyte.FDB" ] && [ -f "$DATA/polycyte.ini" ] || fail "a remoção apagou dados"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq polycyte >/dev/null || fail "o expurgo falhou"
[ -f "$DATA/Database/Polycyte.FDB" ] && [ -f "$DATA/polycyte.ini" ] && [ -d "$DATA/Imagens" ] ||
  fail "o expurgo apagou dados"

echo "== reinstalação sobre os dados"
before=$(sha256sum "$DATA/polycyte.ini" "$DATA/Database/Polycyte.FDB")
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$DEB" >/dev/null || fail "a reinstalação falhou"
[ "$(sha256sum "$DATA/polycyte.ini" "$DATA/Database/Polycyte.FDB")" = "$before" ] || fail "a reinstalação mexeu nos dados"
echo "OK"
