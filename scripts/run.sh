#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and starts the Polycyte workstation.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_packages
build polycyte polycyte-dbtool
start_firebird
set_firebird_password
write_factory_settings
create_database
say "Iniciando o Polycyte"
cd "$BIN"
exec "$BIN/polycyte" "$@"
