#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything with the tests and runs them all.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_packages
build
start_firebird
set_firebird_password
write_factory_settings
create_database
say "Executando os testes"
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" "$@"
