#!/usr/bin/env bash
# The Debian package as a user gets it: built by cpack from this build folder, checked by
# lintian, unpacked into a clean directory tree, and the installed programs run from there:
# pressel-cli --help, the main job on the installed waybill example, and the manual pages.
set -u
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
check() {
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else fails=$((fails + 1)); echo "FAILED: $what"; fi
}

if ! (cd "$build" && cpack -G DEB -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1); then
    cat "$tmp/cpack.log"
    echo "FAILED: cpack -G DEB"
    exit 1
fi
deb=$(ls "$tmp"/pkg/pressel_*.deb)
echo "package: $(basename "$deb")"

check "the package depends on the libraries the programs link against" \
    bash -c "dpkg-deb -f '$deb' Depends | grep -q libqt6widgets6 && dpkg-deb -f '$deb' Depends | grep -q libcups2"

if command -v lintian >/dev/null; then
    lintian_check() {
        lintian --fail-on error "$deb" >"$tmp/lintian.log" 2>&1
        local rc=$?
        grep -v "running with root privileges" "$tmp/lintian.log"
        [ $rc -eq 0 ] && ! grep -q '^E:' "$tmp/lintian.log"
    }
    check "lintian reports no errors" lintian_check
else
    echo "SKIPPED: lintian is not installed"
fi

root=$tmp/root
dpkg-deb -x "$deb" "$root"
installed() {
    local f
    for f in usr/bin/pressel usr/bin/pressel-cli usr/share/applications/pressel.desktop \
        usr/share/mime/packages/pressel.xml usr/share/icons/hicolor/scalable/apps/pressel.svg \
        usr/share/icons/hicolor/scalable/mimetypes/application-x-korvan-form-text.svg \
        usr/share/pressel/help/contents.htm usr/share/pressel/examples/waybill/waybill.kpt \
        usr/share/man/man1/pressel.1.gz usr/share/man/man1/pressel-cli.1.gz \
        usr/share/doc/pressel/copyright; do
        [ -e "$root/$f" ] || { echo "missing: /$f"; return 1; }
    done
}
check "programs, desktop entry, file types, icons, manual, examples and man pages are installed" installed

cli=$root/usr/bin/pressel-cli
check "the installed pressel-cli answers --help" bash -c "'$cli' --help | grep -q 'pressel-cli batch'"

main_job() {
    local ex=$root/usr/share/pressel/examples/waybill out=$tmp/out
    mkdir -p "$out"
    "$cli" batch "$ex/waybill.kpt" "$ex/waybill.txt" --template "$ex/waybill.sft" \
        --pdf "$out/waybills.pdf" --log-dir "$out/logs" || return 1
    local pages
    pages=$(pdfinfo "$out/waybills.pdf" | awk '/^Pages:/ {print $2}')
    echo "installed main job printed $pages pages"
    [ "$pages" -eq "$(wc -l <"$ex/waybill.txt")" ]
}
check "the main job runs from the installed files" main_job

manpages() {
    local m out
    for m in pressel pressel-cli; do
        out=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$m.1.gz" 2>&1 >/dev/null)
        [ -z "$out" ] || { echo "$m.1: $out"; return 1; }
        MANWIDTH=80 man -l "$root/usr/share/man/man1/$m.1.gz" 2>/dev/null | grep -q "^NAME" || return 1
    done
}
if command -v man >/dev/null; then
    check "the manual pages format without warnings" manpages
else
    echo "SKIPPED: man is not installed"
fi

[ "$fails" -eq 0 ]
