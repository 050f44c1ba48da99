#!/usr/bin/env bash
# Memory stays the same whatever the model's size: a million-triangle model
# (350 MB of OBJ and MTL text) converts with a peak of less than 32 MiB and
# under an address-space limit of 48 MiB, and a header that promises a billion
# triangles costs no more than the records the file really holds.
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
