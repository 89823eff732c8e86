#!/usr/bin/env bash
# No terminal at all (no controlling terminal, standard streams not terminals,
# as under CI): a clear message on standard error and a non-zero status at
# once, never a hang; nothing is written into the folder.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init notty "$1" "$2"
copy_data
cd "$work"

for how in null pipe; do
  status=0
  if [[ $how == null ]]; then
    timeout 20 setsid -w "$bin" </dev/null >out.txt 2>err.txt || status=$?
  else
    printf 'n5\r1\r\x1be' | timeout 20 setsid -w "$bin" 2>err.txt | cat >out.txt || status=${PIPESTATUS[1]}
  fi
  ((status != 124)) || fail "($how): the game hung without a terminal"
  ((status != 0)) || fail "($how): the game ended with status 0 without a terminal"
  grep -qi 'terminal' err.txt || fail "($how): no clear message on standard error: $(cat err.txt)"
  [[ ! -s out.txt ]] || fail "($how): the game wrote to standard output: $(od -c out.txt | head)"
  [[ ! -e smile.bat ]] || fail "($how): smile.bat was written"
done
echo "no terminal: ok ($(head -1 err.txt))"
