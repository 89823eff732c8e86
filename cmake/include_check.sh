#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The compiler launcher of every compile (cmake/rooms.cmake):
#   include_check.sh <source tree> <rules file> <compiler> <arguments...>
# Runs the compile, then reads the headers it opened (the dependency file of
# -MD) and stops the build with one line for each header its file may not
# include: a header of a room that the file's room does not name in DEPENDS
# (or, for a program outside src/, a room that it does not link), or a header
# under src/ outside every room. A compile that fails because a header is not
# found, where that header is a room's, gets the same line beside the
# compiler's own message.
set -uo pipefail
tree="$1" rules="$2"
shift 2

object="" depfile="" source=""
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[i]}" in
    -o) object="${args[i + 1]}" ;;
    -MF) depfile="${args[i + 1]}" ;;
    -c) source="${args[i + 1]}" ;;
  esac
done
# The object's folder names its target: .../CMakeFiles/<target>.dir/...
target=$(sed -n 's#.*CMakeFiles/\([^/]*\)\.dir/.*#\1#p' <<<"$object")
case "$target" in cmTC_*) exec "$@" ;; esac

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
"$@" 2>"$errors"
status=$?
cat "$errors" >&2
[ -n "$source" ] || exit "$status"
if [ ! -f "$rules" ]; then
  echo "include_check: no rules at $rules (configure again)" >&2
  exit 1
fi

# What to read: the dependency file after a compile, the compiler's messages
# after a failed one (the headers it names on its way, and the one not found).
if [ "$status" -eq 0 ]; then
  [ -n "$depfile" ] && [ -f "$depfile" ] || exit 0
  mode=opened input="$depfile"
else
  mode=missing input="$errors"
fi

faults=$(awk -v tree="$tree" -v rooms="$(dirname "$rules")" -v cwd="$PWD" \
  -v source="$source" -v target="$target" -v mode="$mode" -v build="$(dirname "$(dirname "$rules")")" '
function norm(p,    n, i, parts, out, k) {
  if (p !~ /^\//) p = cwd "/" p
  n = split(p, parts, "/"); k = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "" || parts[i] == ".") continue
    if (parts[i] == "..") { if (k > 0) k--; continue }
    out[++k] = parts[i]
  }
  p = ""
  for (i = 1; i <= k; i++) p = p "/" out[i]
  # A room'"'"'s include root holds links to the room'"'"'s own headers.
  if (index(p, rooms "/") == 1) {
    p = substr(p, length(rooms) + 2); sub(/^[^\/]*\//, "", p)
    p = tree "/src/" p
  }
  return p
}
function dir_of(p) { if (p !~ /\//) return ""; sub(/\/[^\/]*$/, "", p); return p }
function shown(p) { return index(p, tree "/") == 1 ? substr(p, length(tree) + 2) : p }
# The verdict on one header under src/ opened by the file being compiled.
function judge(includer, header,    rel, dir) {
  rel = substr(header, length(tree) + 6)
  dir = dir_of(rel)
  if (!(dir in room_of_path)) {
    fault(includer, shown(header), "a header outside every room (a room is a folder of src/ whose CMakeLists.txt calls reelix_room)")
    return
  }
  if (allowed[dir]) return
  fault(includer, shown(header), rule)
}
function fault(includer, header, why) {
  if (said[header]++) return
  printf "%s: includes %s: %s\n", shown(includer), header, why
}
FNR == NR {
  if ($1 == "room") {
    room_of_path[$3] = $2; roomdirs[$2] = $3
    for (i = 3; i <= NF; i++) reach[$2] = reach[$2] " " $i
  } else if ($1 == "names") {
    for (i = 3; i <= NF; i++) names[$2] = names[$2] " " $i
  } else if ($1 == "target") {
    for (i = 3; i <= NF; i++) treach[$2] = treach[$2] " " $i
  }
  next
}
FNR == 1 {
  # Whose rule applies: the room of the file compiled, if it is in one; else
  # the rooms its target links.
  src = norm(source)
  myroom = ""
  if (index(src, tree "/src/") == 1) {
    d = dir_of(substr(src, length(tree) + 6))
    if (d in room_of_path) myroom = room_of_path[d]
  }
  if (myroom != "") {
    list = reach[myroom]
    n = split(names[myroom], nm, " ")
    deps = ""
    for (i = 1; i <= n; i++) deps = deps (i > 1 ? ", " : "") nm[i]
    if (deps == "") deps = "nothing"
    rule = "the room " myroom " includes only its own headers and those of the rooms in its DEPENDS (" deps "; src/" roomdirs[myroom] "/CMakeLists.txt)"
  } else {
    list = treach[target]
    rule = "the program " target " includes only the headers of the rooms it links"
  }
  n = split(list, ok, " ")
  for (i = 1; i <= n; i++) allowed[ok[i]] = 1
  inside = (myroom != "")
  # A file of src/ that is in no room.
  if (!inside && index(src, tree "/src/") == 1)
    fault(src, shown(src), "a source folder of src/ that is no room (a room is a folder of src/ whose CMakeLists.txt calls reelix_room)")
}
mode == "opened" {
  gsub(/\\$/, "")
  for (i = 1; i <= NF; i++) {
    if ($i ~ /:$/ && i == 1 && FNR == 1) continue
    p = norm($i)
    if (p == src) continue
    if (index(p, tree "/src/") == 1) judge(src, p)
    else if (inside && index(p, tree "/") == 1 && index(p, build "/") != 1)
      # A room includes nothing of the tests, tools or benchmarks.
      fault(src, shown(p), "a header outside every room: a room includes only the headers of rooms")
  }
}
# The headers a failed compile names on its way (those it had opened).
mode == "missing" && match($0, /^(In file included from |  *from )?\/[^:]*:[0-9]+/) {
  p = substr($0, RSTART, RLENGTH); sub(/^(In file included from |  *from )/, "", p); sub(/:[0-9]+$/, "", p)
  p = norm(p)
  if (p != src && index(p, tree "/src/") == 1) judge(src, p)
}
mode == "missing" && /fatal error: .*: No such file or directory/ {
  includer = $0; sub(/:[0-9]+:[0-9]+: fatal error: .*/, "", includer)
  name = $0; sub(/.*fatal error: /, "", name); sub(/: No such file or directory.*/, "", name)
  while (name ~ /^\.\.?\//) sub(/^\.\.?\//, "", name)
  header = tree "/src/" name
  inc = norm(includer); irel = substr(inc, length(tree) + 6); idir = dir_of(irel)
  # A header that its own room may include is the fault of whoever opened it.
  if (index(inc, tree "/src/") == 1 && (idir in room_of_path) && \
      index(reach[room_of_path[idir]] " ", " " dir_of(name) " ") > 0) next
  if (dir_of(name) in room_of_path && (getline line < header) > 0) {
    close(header)
    # The includer is judged by the room it is in, as the compiled file is.
    fault(norm(includer), "src/" name, rule)
  }
}
' "$rules" "$input")

if [ -n "$faults" ]; then
  printf '%s\n' "$faults" >&2
  [ -n "$object" ] && rm -f "$object"
  exit 1
fi
exit "$status"
