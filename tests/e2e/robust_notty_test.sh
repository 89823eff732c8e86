#!/usr/bin/env bash
# No terminal at all (no controlling terminal, standard streams not terminals,
# as under CI): a clear message on standard error and a non-zero status at
# once, never a hang; nothing is written into the folder.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
bin=$(realpath "$1")
src=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src/data/sltwheel.dat" "$src/data/reelix.doc" "$work/"
cd "$work"

for how in null pipe; do
  status=0
  if [[ $how == null ]]; then
    timeout 20 setsid -w "$bin" </dev/null >out.txt 2>err.txt || status=$?
  else
    printf 'n5\r1\r\x1be' | timeout 20 setsid -w "$bin" 2>err.txt | cat >out.txt || status=${PIPESTATUS[1]}
  fi
  if ((status == 124)); then
    echo "FAIL ($how): the game hung without a terminal" >&2
    exit 1
  fi
  if ((status == 0)); then
    echo "FAIL ($how): the game ended with status 0 without a terminal" >&2
    exit 1
  fi
  if ! grep -qi 'terminal' err.txt; then
    echo "FAIL ($how): no clear message on standard error:" >&2
    cat err.txt >&2
    exit 1
  fi
  if [[ -s out.txt ]]; then
    echo "FAIL ($how): the game wrote to standard output:" >&2
    od -c out.txt | head >&2
    exit 1
  fi
  if [[ -e smile.bat ]]; then
    echo "FAIL ($how): smile.bat was written" >&2
    exit 1
  fi
done
echo "no terminal: ok ($(head -1 err.txt))"
