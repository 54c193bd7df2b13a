#!/usr/bin/env bash
# Builds the workstation's Debian package from a Release build: the program, its tools and the manual under
# /opt/polycyte, a menu entry with the program's icon, and the maintainer scripts that set the clinic's data up
# under /var/opt/polycyte (packaging/). Writes $BUILD/polycyte_<version>_<arch>.deb and prints its path.
# Usage: scripts/package.sh
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

PROGRAMS=(polycyte polycyte-dbtool polycyte-report polycyte-worklist polycyte-analyze polycyte-camera-preview)

install_packages
build "${PROGRAMS[@]}" manual

VERSION=$(sed -n 's/^project(Polycyte VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
ARCH=$(dpkg --print-architecture)
[ -n "$VERSION" ] || die "a versão do projeto não foi encontrada em CMakeLists.txt"
STAGE=$(mktemp -d /tmp/polycyte-package.XXXXXX)
trap 'rm -rf "$STAGE"' EXIT
PKG=$STAGE/root
say "Montando o pacote polycyte $VERSION ($ARCH)"

install -d -m 0755 "$PKG/opt/polycyte" "$PKG/DEBIAN" "$PKG/usr/share/applications" \
  "$PKG/usr/share/icons/hicolor/scalable/apps" "$PKG/usr/share/doc/polycyte" "$PKG/usr/share/lintian/overrides"
for program in "${PROGRAMS[@]}"; do
  install -m 0755 "$BIN/$program" "$PKG/opt/polycyte/$program"
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$PKG/opt/polycyte/$program"
done
cp -r "$BIN/manual" "$PKG/opt/polycyte/manual"
install -m 0644 "$ROOT/scripts/factory-polycyte.ini" "$PKG/opt/polycyte/factory-polycyte.ini"
install -m 0644 "$ROOT/packaging/polycyte.desktop" "$PKG/usr/share/applications/polycyte.desktop"
install -m 0644 "$ROOT/packaging/polycyte.svg" "$PKG/usr/share/icons/hicolor/scalable/apps/polycyte.svg"
install -m 0644 "$ROOT/packaging/copyright" "$PKG/usr/share/doc/polycyte/copyright"
sed -e "s/@VERSION@/$VERSION/" -e "s/@DATE@/$(LC_ALL=C date -R -u -d "@$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || date +%s)")/" \
  "$ROOT/packaging/changelog" | gzip -9n >"$PKG/usr/share/doc/polycyte/changelog.gz"
install -m 0644 "$ROOT/packaging/lintian-overrides" "$PKG/usr/share/lintian/overrides/polycyte"
find "$PKG" -type d -exec chmod 0755 {} +
find "$PKG/opt/polycyte/manual" -type f -exec chmod 0644 {} +

# The shared libraries the programs need, as the distribution names their packages.
mkdir -p "$STAGE/shlibs/debian"
printf 'Source: polycyte\n\nPackage: polycyte\nArchitecture: any\n' >"$STAGE/shlibs/debian/control"
SHLIBDEPS=$(cd "$STAGE/shlibs" && dpkg-shlibdeps -O "${PROGRAMS[@]/#/$PKG/opt/polycyte/}" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$SHLIBDEPS" ] || die "dpkg-shlibdeps não encontrou as bibliotecas dos programas"
SIZE=$(du -sk --exclude=DEBIAN "$PKG" | cut -f1)
sed -e "s/@VERSION@/$VERSION/" -e "s/@ARCH@/$ARCH/" -e "s/@SIZE@/$SIZE/" -e "s/@SHLIBDEPS@/$SHLIBDEPS/" \
  "$ROOT/packaging/control.in" >"$PKG/DEBIAN/control"
install -m 0755 "$ROOT/packaging/postinst" "$ROOT/packaging/postrm" "$PKG/DEBIAN/"
(cd "$PKG" && find opt usr -type f -exec md5sum {} + | sort -k2) >"$PKG/DEBIAN/md5sums"
chmod 0644 "$PKG/DEBIAN/md5sums" "$PKG/DEBIAN/control"

DEB=$BUILD/polycyte_${VERSION}_${ARCH}.deb
dpkg-deb --root-owner-group -Zxz --build "$PKG" "$DEB" >/dev/null
say "Pacote: $DEB"
printf '%s\n' "$DEB"
