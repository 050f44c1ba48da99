#!/usr/bin/env bash
# Memory stays bounded: a million-triangle model converts under an address-space
# limit of 1.3 x its output size + 64 MB, and a header that promises a billion
# triangles costs no more than the records the file really holds.
set -euo pipefail
tool=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

"$tool" generate "$folder/big.mod" 1000000
"$tool" convert "$folder/big.mod" "$folder/big.obj" "$folder/big.mtl" >/dev/null
output_bytes=$(( $(stat -c %s "$folder/big.obj") + $(stat -c %s "$folder/big.mtl") ))
limit=$(( output_bytes * 13 / 10 + 64 * 1024 * 1024 ))
rm "$folder/big.obj" "$folder/big.mtl"
echo "output $output_bytes bytes, address-space limit $limit bytes"
prlimit --as="$limit" "$tool" convert "$folder/big.mod" "$folder/big.obj" "$folder/big.mtl"

# 1,073,741,823 triangles promised, 10 present.
head -c $(( 52 + 10 * 232 )) "$folder/big.mod" > "$folder/liar.mod"
printf '\xff\xff\xff\x3f' | dd of="$folder/liar.mod" bs=1 seek=8 conv=notrunc status=none
result=$("$tool" convert "$folder/liar.mod" "$folder/liar.obj" "$folder/liar.mtl" || true)
echo "$result"
grep -q "error Read beyond end of file" <<<"$result"
peak=$(sed -n 's/^peak_kib //p' <<<"$result")
[[ $peak -lt 8192 ]] || { echo "peak $peak KiB is more than 8 MiB"; exit 1; }
[[ ! -e "$folder/liar.obj" && ! -e "$folder/liar.mtl" ]]
