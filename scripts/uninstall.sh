#!/bin/sh
# Removes what an install put in place: every file of its manifest (CMake's install_manifest.txt:
# the paths under the prefix, one a line, the last without a newline) below DESTDIR, the one of
# that install, then the directories of kvt's own (share/doc/kvt, etc/kvt) that are left empty.
# Directories shared with other programs (bin, share/man/man1) stay.
#   [DESTDIR=DIR] scripts/uninstall.sh build/installed_files.txt
set -eu
manifest=$1
if [ ! -f "$manifest" ]; then
  echo "uninstall: $manifest is missing: nothing was installed from this build" >&2
  exit 1
fi
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  file=${DESTDIR:-}$file
  if [ -e "$file" ] || [ -L "$file" ]; then
    echo "-- Removing: $file"
    rm -f -- "$file"
  fi
done <"$manifest"
# kvt's own directories: the last one named kvt on each path and those below it, deepest first.
{ cat "$manifest"; echo; } | grep '/kvt/' | sed 's|\(.*/kvt\)/.*|\1|' | sort -u | while IFS= read -r top; do
  top=${DESTDIR:-}$top
  [ -d "$top" ] && find "$top" -depth -type d -empty -delete
done
exit 0
