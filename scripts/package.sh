#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# `make package`: the Debian package of debian/, built by dpkg-buildpackage from
# a copy of the source tree in OUT/reelix-VERSION, so that the tree itself stays
# clean; the .deb, .changes and .buildinfo land in OUT.
#
# A package names who answers for it. This one names who built it: MAINTAINER
# ("Name <address>"), else DEBFULLNAME and DEBEMAIL, else git's user.name and
# user.email, else debian/control's maintainer. JOBS sets how many compilers run at once (default: one a core).
#
#   scripts/package.sh OUT [MAINTAINER]
set -euo pipefail
src=$(cd "${BASH_SOURCE[0]%/*}/.." && pwd)
out=${1:?usage: $0 OUT [MAINTAINER]}
maintainer=${2:-}

if [[ -z $maintainer && ${DEBEMAIL:-} == *"<"* ]]; then
  # DEBEMAIL may hold the whole "Name <address>", as dch takes it.
  maintainer=$DEBEMAIL
elif [[ -z $maintainer && -n ${DEBFULLNAME:-} && -n ${DEBEMAIL:-} ]]; then
  maintainer="$DEBFULLNAME <$DEBEMAIL>"
fi
if [[ -z $maintainer ]] && command -v git >/dev/null 2>&1; then
  name=$(git -C "$src" config user.name 2>/dev/null || true)
  email=$(git -C "$src" config user.email 2>/dev/null || true)
  [[ -n $name && -n $email ]] && maintainer="$name <$email>"
fi
if [[ -z $maintainer ]]; then
  # A machine with no identity set builds it too, as debian/control's
  # maintainer.
  maintainer=$(sed -n 's/^Maintainer: *//p' "$src/debian/control")
  echo "make package: no MAINTAINER, DEBFULLNAME and DEBEMAIL or git identity: the package names debian/control's maintainer, $maintainer" >&2
fi
if [[ ! $maintainer =~ ^[^\<\>@]*[^\<\>@\ ]\ \<[^\<\>@\ ]+@[^\<\>@\ ]+\>$ ]]; then
  echo "make package: the maintainer must read 'Name <address>', not '$maintainer'" >&2
  exit 1
fi

mkdir -p "$out"
out=$(cd "$out" && pwd)
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
tree="$out/reelix-$version"
rm -rf "$tree"
mkdir -p "$tree"
# The source files: what git tracks or would track, or else all but the builds.
if git -C "$src" rev-parse --show-toplevel 2>/dev/null | grep -qxF "$src"; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf -) | tar -C "$tree" -xf -
else
  tar -C "$src" --exclude=./.git --exclude='./build*' --exclude=node_modules -cf - . |
    tar -C "$tree" -xf -
fi

echo "Building the package as $maintainer in $tree"
(cd "$tree" && REELIX_MAINTAINER="$maintainer" dpkg-buildpackage -us -uc -b -J"${JOBS:-auto}" -m"$maintainer") \
  >"$out/build.log" 2>&1 || { tail -n 40 "$out/build.log" >&2; echo "make package: the build failed (all of it in $out/build.log)" >&2; exit 1; }
ls "$out"/reelix_"$version"_*.deb
