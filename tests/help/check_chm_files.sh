#!/usr/bin/env bash
# Reads the two compiled help files with chmlib's own tools, not with the program's code:
# every page and picture is listed, and a page extracted from each file is windows-1251 text
# that says so in its header; the pictures come out as they went in.
set -euo pipefail
enum="$1"
extract="$2"
folder="$3"
sources="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0

check() {
    local file="$1" phrase="$2" picture="$3"
    shift 3
    local path="$folder/$file"
    if [ ! -s "$path" ]; then
        echo "FAIL: $path is missing or empty"
        status=1
        return
    fi
    local listing
    listing="$("$enum" "$path" | awk 'NR > 3 { print $NF }')"
    for object in "$@" /toc.hhc /index.hhk /#SYSTEM; do
        if ! grep -qxF "$object" <<<"$listing"; then
            echo "FAIL: $file has no $object"
            status=1
        fi
    done
    local out="$work/${file%.chm}"
    "$extract" "$path" "$out" >/dev/null
    local page="$out/index.htm"
    if ! grep -qF 'charset=windows-1251' "$page"; then
        echo "FAIL: $file: index.htm declares no windows-1251"
        status=1
    fi
    if ! iconv -f WINDOWS-1251 -t UTF-8 "$page" | grep -qF "$phrase"; then
        echo "FAIL: $file: index.htm does not read \"$phrase\" as windows-1251"
        status=1
    fi
    if ! cmp -s "$out/$(basename "$picture")" "$sources/$picture"; then
        echo "FAIL: $file: the picture differs from $picture"
        status=1
    fi
    if iconv -f UTF-8 -t UTF-8 "$page" >/dev/null 2>&1; then
        echo "FAIL: $file: index.htm is UTF-8, not windows-1251"
        status=1
    fi
}

check Chemarin.chm "довідка для вчителя" chemarin/indykator.png \
    /index.htm /vkhid.htm /test.htm /ocinka.htm /vybir.htm /admin.htm /vidpovidi.htm \
    /rezultaty.htm /indykator.png
check puple.chm "довідка для учня" puple/mova.png \
    /index.htm /vkhid.htm /vidpovid.htm /klavishi.htm /ocinka.htm /mova.png

[ "$status" -eq 0 ] && echo "Both help files read with chmlib's tools."
exit "$status"
