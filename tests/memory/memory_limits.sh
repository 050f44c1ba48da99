#!/usr/bin/env bash
# Memory stays the same whatever the model's size: a million-triangle model
# (350 MB of OBJ and MTL text) converts with a peak of less than 32 MiB and
# under an address-space limit of 48 MiB, a header that promises a billion
# triangles costs no more than the records the file really holds, and texture
# names of any length cost no more than the limit on one line.
set -euo pipefail
tool=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

"$tool" generate "$folder/big.mod" 1000000
result=$(prlimit --as=$(( 48 * 1024 * 1024 )) "$tool" convert "$folder/big.mod" "$folder/big.obj" "$folder/big.mtl")
echo "$result"
grep -q "^converted 1000000 " <<<"$result"
peak=$(sed -n 's/.* peak_kib //p' <<<"$result")
[[ $peak -lt 32768 ]] || { echo "peak $peak KiB is more than 32 MiB"; exit 1; }

# 1,073,741,823 triangles promised, 10 present.
head -c $(( 52 + 10 * 232 )) "$folder/big.mod" > "$folder/liar.mod"
printf '\xff\xff\xff\x3f' | dd of="$folder/liar.mod" bs=1 seek=8 conv=notrunc status=none
result=$("$tool" convert "$folder/liar.mod" "$folder/liar.obj" "$folder/liar.mtl" || true)
echo "$result"
grep -q "error Read beyond end of file" <<<"$result"
peak=$(sed -n 's/^peak_kib //p' <<<"$result")
[[ $peak -lt 8192 ]] || { echo "peak $peak KiB is more than 8 MiB"; exit 1; }
[[ ! -e "$folder/liar.obj" && ! -e "$folder/liar.mtl" ]]

# Three text triangles whose texture names are 15 MiB each: refused at the
# first, within the line reader's own bound.
name() { head -c "$1" /dev/zero | tr '\0' "$2"; }
{
    printf '# Colobot text model\n### HEAD\nversion 2\ntotal_triangles 3\n### TRIANGLES\n'
    for letter in a b c; do
        for corner in p1 p2 p3; do printf '%s c 0 0 0 n 0 0 1 t1 0 0 t2 0 0\n' "$corner"; done
        printf 'mat dif 1 1 1 1 amb 1 1 1 1 spc 1 1 1 1\ntex1 '
        name $(( 15 << 20 )) "$letter"
        printf '\ntex2 \nvar_tex2 N\nstate 0\n'
    done
} > "$folder/names.txt"
result=$(prlimit --as=$(( 96 * 1024 * 1024 )) "$tool" convert "$folder/names.txt" "$folder/names.obj" "$folder/names.mtl" || true)
echo "$result"
grep -q "^error Line 10: texture name longer than 4096 bytes" <<<"$result"
peak=$(sed -n 's/^peak_kib //p' <<<"$result")
[[ $peak -lt 49152 ]] || { echo "peak $peak KiB is more than 48 MiB"; exit 1; }
[[ ! -e "$folder/names.obj" && ! -e "$folder/names.mtl" ]]
