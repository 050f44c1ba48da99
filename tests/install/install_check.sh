#!/usr/bin/env bash
# Installs the build into a temporary prefix, as a package or a user would,
# and checks what arrived: exactly the expected files, a desktop entry and
# metainfo that the desktop's own validators accept and that name each other,
# the icon in every size, man pages that render without a warning and carry a
# date, and programs that run from there.
# Usage: install_check.sh CMAKE BUILD_DIR VERSION APP_ID
set -euo pipefail
cmake=$1 build=$2 version=$3 id=$4

for tool in desktop-file-validate appstreamcli man gzip; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() { echo "install check failed: $*" >&2; failures=$((failures + 1)); }

# The default component alone: a full install would replace the manifest of
# the user's own install in the build folder.
"$cmake" --install "$build" --prefix "$prefix" --component velmora >"$work/install.log" ||
    { cat "$work/install.log" >&2; exit 1; }

expected=(
    bin/velmora
    bin/velmora-cli
    share/applications/$id.desktop
    share/bash-completion/completions/velmora-cli
    share/doc/velmora/changelog.gz
    share/doc/velmora/copyright
    share/icons/hicolor/scalable/apps/$id.svg
    share/man/man1/velmora-cli.1.gz
    share/man/man1/velmora.1.gz
    share/metainfo/$id.metainfo.xml
)
for size in 16 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x$size/apps/$id.png"); done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -printf '%P\n' | sort) >"$work/files.diff" ||
    fail "installed files differ from the expected ones (< missing, > unexpected):
$(cat "$work/files.diff")"

desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $id.desktop"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli rejects the metainfo: $(cat "$work/appstream.log")"

# The desktop entry, its icon, the metainfo and the window all go by the id.
entry() { sed -n "s/^$1=//p" "$desktop"; }
[[ "$(entry Icon)" == "$id" ]] || fail "the desktop entry's icon is \"$(entry Icon)\", not \"$id\""
[[ -x "$prefix/bin/$(entry Exec)" ]] || fail "the desktop entry starts \"$(entry Exec)\", which is not installed"
tag() { sed -n "s:.*<$1[^>]*>\(.*\)</$1>.*:\1:p" "$metainfo"; }
[[ "$(tag id)" == "$id" ]] || fail "the metainfo's id is \"$(tag id)\""
[[ "$(tag launchable)" == "$id.desktop" ]] || fail "the metainfo launches \"$(tag launchable)\""
for binary in $(tag binary); do
    [[ -x "$prefix/bin/$binary" ]] || fail "the metainfo provides $binary, which is not installed"
done
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\"" "$metainfo" ||
    fail "the metainfo has no dated release $version"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in 16 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/$id.png
    [[ -f "$icon" ]] || continue
    read -r width height < <(od -An -tu1 -j16 -N8 "$icon" |
        awk '{print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8}')
    [[ "$width x $height" == "$size x $size" ]] || fail "the ${size}x$size icon is $width x $height"
done

# man's own check, as lintian runs it: any troff warning is a fault.
for page in velmora velmora-cli; do
    file=$prefix/share/man/man1/$page.1.gz
    [[ -f "$file" ]] || continue
    gzip -t "$file" || fail "$page.1.gz is not gzip data"
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>"$work/man.log" >/dev/null
    [[ ! -s "$work/man.log" ]] || fail "$page.1 renders with warnings: $(cat "$work/man.log")"
    gzip -dc "$file" | head -n 1 | grep -q "^\.TH [A-Z-]* 1 \"[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\" \"velmora $version\"" ||
        fail "$page.1 has no date and version $version in its title line: $(gzip -dc "$file" | head -n 1)"
done

doc=$prefix/share/doc/velmora
gzip -dc "$doc/changelog.gz" | head -n 1 | grep -q "^velmora ($version) " ||
    fail "the changelog does not start with version $version"
grep -q '^License: Expat$' "$doc/copyright" && grep -q '^ Permission is hereby granted' "$doc/copyright" ||
    fail "the copyright file does not carry the licence's terms"

# The completion offers the options and the kinds of models.
completion=$prefix/share/bash-completion/completions/velmora-cli
bash -c 'source "$1"; COMP_WORDS=(velmora-cli --model-f); COMP_CWORD=1; _velmora_cli
         [[ "${COMPREPLY[*]}" == --model-format ]]' _ "$completion" ||
    fail "the bash completion does not complete --model-format"
[[ "$("$prefix/bin/velmora-cli" --version 2>&1)" == *"$version"* ]] ||
    fail "the installed velmora-cli does not run or report version $version"

((failures == 0)) || exit 1
echo "install check passed: ${#expected[@]} files in place and valid"
