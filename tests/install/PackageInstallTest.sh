#!/usr/bin/env bash
# The workstation's Debian package on this machine, as a clinic's IT person installs it: built by
# scripts/package.sh from the build folder given, free of lintian errors, installed with apt-get (the data set up
# under /var/opt/polycyte with a Firebird login of the installation's own, under a name no other login on the server
# has, and no password of the repository; that login's password for root alone, none in the settings nor anywhere a
# clinic user reads; each account a login of its own, whose one-time password root alone reads, and whose role the
# server enforces), started, then removed and purged with the data left in place; reinstalled over settings of an
# earlier installation, whose password is moved out; purged again once the data is gone, which drops the
# installation's logins and no other. Needs root; skipped (77) otherwise, and whenever the machine has a Polycyte
# installation of its own, which is never touched. What the test made is taken away at the end.
set -euo pipefail
ROOT=$1
BUILD=$2
DATA=/var/opt/polycyte
PROGRAM=/opt/polycyte
LOGIN_RECORD=/var/lib/polycyte/firebird-login
ACCOUNTS_RECORD=/var/lib/polycyte/firebird-accounts
ONE_TIME_PASSWORDS=/var/lib/polycyte/senhas-provisorias
OWNER_FILE=/etc/polycyte/database-owner
ADMIN_FILE=/etc/firebird/3.0/SYSDBA.password
# A person of the clinic: a system user in the group polycyte, made by the test.
CLINIC_USER=polycyte-teste-$$

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FALHOU: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "instalar um pacote precisa de root"
command -v apt-get >/dev/null && command -v dpkg-deb >/dev/null || skip "sem apt-get/dpkg-deb"
if dpkg-query -W -f='${Status}' polycyte 2>/dev/null | grep -q installed || [ -e "$DATA" ] || [ -e "$PROGRAM" ] ||
  [ -e "$LOGIN_RECORD" ] || [ -e "$OWNER_FILE" ]; then
  skip "esta máquina já tem uma instalação do Polycyte"
fi
[ -r "$ADMIN_FILE" ] || skip "sem a senha do administrador do Firebird em $ADMIN_FILE"

# Statements run by the server's administrator; the password goes through the environment.
as_admin() {
  (
    . "$ADMIN_FILE"
    export ISC_USER=SYSDBA ISC_PASSWORD
    isql-fb -q "$@"
  )
}
# A database of the test's own, to try logins on.
TRY_DB=/tmp/polycyte-install-test-$$.fdb
# True when the login opens a database with that password.
opens() { ISC_USER=$1 ISC_PASSWORD=$2 isql-fb -q "localhost:$TRY_DB" </dev/null >/dev/null 2>&1; }
# A value the owner's file gives.
owner_value() { (. "$OWNER_FILE" && eval "printf %s \"\$$1\""); }
# Runs a command as the database's owner, its credentials through the environment.
as_owner() { (. "$OWNER_FILE" && export ISC_USER ISC_PASSWORD && "$@"); }
setting() { sed -n "/^\[DATABASE\]/,/^\[/ s/^$1=//p" "$DATA/polycyte.ini"; }

# Logins of other installations sharing the server, made by the test before the package comes: the name the first
# packages gave their login, and the one this package tries first on this machine. A name already on the server is
# not the test's to make.
MACHINE_LOGIN=POLYCYTE_$({ cat /etc/machine-id 2>/dev/null || hostname; } | sha1sum | cut -c1-8 | tr a-f A-F)
OTHERS=()
declare -A OTHER_PASSWORD
OWN_LOGIN=

cleanup() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq polycyte >/dev/null 2>&1 || true
  [ -n "$OWN_LOGIN" ] || OWN_LOGIN=$(head -n 1 "$LOGIN_RECORD" 2>/dev/null || true)
  accounts=$(cat "$ACCOUNTS_RECORD" 2>/dev/null || true)
  rm -rf "$DATA" "$PROGRAM" /var/lib/polycyte /etc/polycyte
  {
    echo "connect 'localhost:$TRY_DB';"
    for login in "${OTHERS[@]}" $OWN_LOGIN $accounts; do printf 'drop user "%s";\ncommit;\n' "$login"; done
    echo "drop database;"
  } | as_admin >/dev/null 2>&1 || true
  rm -f "$TRY_DB"
  userdel "$CLINIC_USER" >/dev/null 2>&1 || true
  delgroup --quiet --system polycyte >/dev/null 2>&1 || true
}
trap cleanup EXIT

printf "create database 'localhost:%s';\ncommit;\n" "$TRY_DB" | as_admin >/dev/null || fail "o Firebird não criou o banco de teste"
for login in POLYCYTE "$MACHINE_LOGIN"; do
  password=$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)
  if printf "connect 'localhost:%s';\nset bail on;\ncreate user %s password '%s';\ncommit;\n" "$TRY_DB" "$login" \
    "$password" | as_admin >/dev/null 2>&1; then
    OTHERS+=("$login")
    OTHER_PASSWORD[$login]=$password
  fi
done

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
[ "$(mode "$DATA/Database")" = "710 firebird:polycyte" ] || fail "banco: $(mode "$DATA/Database")"
[ "$(mode "$DATA/Database/Polycyte.FDB")" = "660 firebird:firebird" ] ||
  fail "arquivo do banco: $(mode "$DATA/Database/Polycyte.FDB")"
[ -f "$DATA/Database/Polycyte.FDB" ] || fail "o banco de dados não foi criado"
version=$(as_owner "$PROGRAM/polycyte-dbtool" version "$DATA/Database/Polycyte.FDB")
expected=$(sed -n "s/.*kCurrentVersion = \"\(.*\)\";/\1/p" "$ROOT/persistence/SchemaUpgrade.h")
[ "$version" = "$expected" ] || fail "versão do banco: $version (esperada $expected)"

echo "== usuário e senha próprios, só para o root"
[ "$(mode "$OWNER_FILE")" = "600 root:root" ] || fail "arquivo do dono do banco: $(mode "$OWNER_FILE")"
[ -z "$(setting password)" ] && [ -z "$(setting user)" ] || fail "a configuração guarda o usuário ou a senha do banco"
grep -qx 'password=' "$DATA/polycyte.ini" && grep -qx 'user=' "$DATA/polycyte.ini" ||
  fail "a configuração perdeu as chaves user e password"
OWN_LOGIN=$(owner_value ISC_USER)
grep -Eqx 'POLYCYTE_[0-9A-F]{8}' <<<"$OWN_LOGIN" || fail "o banco não é de um usuário próprio do Firebird: $OWN_LOGIN"
[ "$(cat "$LOGIN_RECORD")" = "$OWN_LOGIN" ] || fail "o pacote não registrou o usuário que criou"
password=$(owner_value ISC_PASSWORD)
opens "$OWN_LOGIN" "$password" || fail "o dono do banco não entra com a senha do seu arquivo"
# The logins other installations had on the server keep their names and passwords.
for login in "${OTHERS[@]}"; do
  [ "$login" != "$OWN_LOGIN" ] || fail "o pacote tomou o usuário $login, que já existia"
  opens "$login" "${OTHER_PASSWORD[$login]}" || fail "a instalação mudou a senha do usuário $login, que não criou"
done
[ ${#OTHERS[@]} -eq 0 ] || echo "usuários de outras instalações intactos: ${OTHERS[*]}"
[ ${#password} -ge 20 ] || fail "a senha gerada é curta demais"
# No password written in the repository is the program's, nor opens the program's login.
while IFS= read -r known; do
  [ -n "$known" ] || continue
  [ "$known" != "$password" ] || fail "a senha do programa é uma senha do repositório"
  if ISC_USER=$OWN_LOGIN ISC_PASSWORD=$known isql-fb -q "localhost:$DATA/Database/Polycyte.FDB" </dev/null >/dev/null 2>&1; then
    fail "uma senha do repositório abre o banco"
  fi
done < <({
  # The passwords this repository has carried, and the server's well-known factory one.
  printf '%s\n' masterkey gravodune
  git -C "$ROOT" grep -h -o -E 'password=[^[:space:]]+' -- '*.ini' '*.sh' '*.md' | sed 's/^password=//'
} | sort -u)

echo "== contas com usuário próprio no servidor"
[ "$(mode "$ONE_TIME_PASSWORDS")" = "600 root:root" ] || fail "senhas provisórias: $(mode "$ONE_TIME_PASSWORDS")"
ADMIN_PASSWORD=$(awk '$1 == "admin" { print $2 }' "$ONE_TIME_PASSWORDS" | tail -n 1)
[ -n "$ADMIN_PASSWORD" ] || fail "as senhas provisórias não têm a linha do admin"
grep -qx ADMIN "$ACCOUNTS_RECORD" || fail "o pacote não registrou o usuário ADMIN que criou"
opens ADMIN "$ADMIN_PASSWORD" || fail "o admin não entra no servidor com a senha provisória"
# Not even the program's administrator, with the server's own tool and the program's role, changes the trail.
refused=$(printf 'update AUDITORIA set AUD_DETALHE = AUD_DETALHE;\ncommit;\n' |
  ISC_USER=ADMIN ISC_PASSWORD=$ADMIN_PASSWORD isql-fb -q -b -role POLYCYTE_ADMINISTRADOR \
    "localhost:$DATA/Database/Polycyte.FDB" 2>&1) && fail "o admin alterou a trilha de auditoria com o isql"
grep -qi 'no permission' <<<"$refused" || fail "a alteração da trilha falhou por outro motivo: $refused"

echo "== nenhuma senha do banco onde uma pessoa da clínica lê"
useradd --system --no-create-home --shell /usr/sbin/nologin --groups polycyte "$CLINIC_USER"
! runuser -u "$CLINIC_USER" -- cat "$OWNER_FILE" >/dev/null 2>&1 || fail "uma pessoa da clínica lê $OWNER_FILE"
! runuser -u "$CLINIC_USER" -- cat "$ONE_TIME_PASSWORDS" >/dev/null 2>&1 || fail "uma pessoa da clínica lê $ONE_TIME_PASSWORDS"
# The database file is the server's: a copy read or written past it would be past every right too.
! runuser -u "$CLINIC_USER" -- test -r "$DATA/Database/Polycyte.FDB" || fail "uma pessoa da clínica lê o arquivo do banco"
! runuser -u "$CLINIC_USER" -- test -w "$DATA/Database/Polycyte.FDB" || fail "uma pessoa da clínica grava no arquivo do banco"
runuser -u "$CLINIC_USER" -- test -e "$DATA/Database/Polycyte.FDB" || fail "uma pessoa da clínica não vê que o banco existe"
for secret in "$password" "$ADMIN_PASSWORD"; do
  found=$(runuser -u "$CLINIC_USER" -- grep -rlsF -e "$secret" "$DATA" "$PROGRAM/polycyte.ini" /etc/polycyte \
    /var/lib/polycyte || true)
  [ -z "$found" ] || fail "uma pessoa da clínica lê uma senha do banco em: $found"
done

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

# The rows that say whose the data is, as the owner reads them.
database_rows() {
  printf 'select * from DB_INFO;\nselect USU_ID, USU_LOGIN, USU_PERFIL from USUARIO order by USU_ID;\n' |
    as_owner isql-fb -q "localhost:$DATA/Database/Polycyte.FDB"
}

echo "== reinstalação sobre os dados"
before=$(sha256sum "$DATA/polycyte.ini"; stat -c %i "$DATA/Database/Polycyte.FDB"; database_rows)
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$DEB" >/dev/null || fail "a reinstalação falhou"
[ "$(sha256sum "$DATA/polycyte.ini"; stat -c %i "$DATA/Database/Polycyte.FDB"; database_rows)" = "$before" ] ||
  fail "a reinstalação mexeu nos dados"
opens "$OWN_LOGIN" "$password" || fail "a reinstalação mudou o usuário do programa"
[ "$(awk '$1 == "admin"' "$ONE_TIME_PASSWORDS" | wc -l)" -eq 1 ] || fail "a reinstalação fez outra senha para o admin"

echo "== atualização de uma instalação que guardava a senha na configuração"
# As earlier packages left it: the owner's login and password in the settings, and no file of the owner's.
sed -i -e "/^\[DATABASE\]/,/^\[/ s|^user=.*|user=$OWN_LOGIN|" \
  -e "/^\[DATABASE\]/,/^\[/ s|^password=.*|password=$password|" "$DATA/polycyte.ini"
rm -f "$OWNER_FILE"
settings_mode=$(mode "$DATA/polycyte.ini")
DEBIAN_FRONTEND=noninteractive apt-get install --reinstall -y -qq "$DEB" >/dev/null || fail "a atualização falhou"
[ -z "$(setting password)" ] && [ -z "$(setting user)" ] || fail "a atualização deixou a senha na configuração"
[ "$(mode "$DATA/polycyte.ini")" = "$settings_mode" ] || fail "configuração depois da atualização: $(mode "$DATA/polycyte.ini")"
[ "$(mode "$OWNER_FILE")" = "600 root:root" ] || fail "arquivo do dono do banco: $(mode "$OWNER_FILE")"
[ "$(owner_value ISC_USER)" = "$OWN_LOGIN" ] && [ "$(owner_value ISC_PASSWORD)" = "$password" ] ||
  fail "a senha que saiu da configuração não está no arquivo do dono do banco"

echo "== expurgo depois de apagar os dados"
rm -rf "$DATA"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq polycyte >/dev/null || fail "o expurgo falhou"
! opens "$OWN_LOGIN" "$password" || fail "o usuário $OWN_LOGIN ficou no servidor sem os dados que eram dele"
! opens ADMIN "$ADMIN_PASSWORD" || fail "o usuário ADMIN ficou no servidor sem o banco que era dele"
[ ! -e "$LOGIN_RECORD" ] && [ ! -e "$ACCOUNTS_RECORD" ] || fail "o registro dos usuários ficou"
[ ! -e "$OWNER_FILE" ] && [ ! -e "$ONE_TIME_PASSWORDS" ] || fail "as senhas de usuários removidos ficaram"
for login in "${OTHERS[@]}"; do
  opens "$login" "${OTHER_PASSWORD[$login]}" || fail "o expurgo mexeu no usuário $login, que o pacote não criou"
done
echo "OK"
