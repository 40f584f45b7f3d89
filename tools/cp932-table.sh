#!/usr/bin/env bash
# Prints table entries of src/mail/cp932.h for the characters given as arguments (UTF-8), using glibc's
# iconv as the reference converter:  tools/cp932-table.sh 読 込
set -euo pipefail
for ch in "$@"; do
  hex=$(printf '%s' "$ch" | iconv -f UTF-8 -t CP932 | od -An -tx1 | tr -d ' \n' | tr a-f A-F)
  printf "{U'%s', 0x%s}, " "$ch" "$hex"
done
echo
