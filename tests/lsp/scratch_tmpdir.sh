#!/bin/sh
# Runs a test command with $TMPDIR (a directory of the test's own in the build tree, set by
# CTest) emptied first, and fails when the command leaves anything in it: servers ended as they
# should remove their scratch directories before they exit.
#   scratch_tmpdir.sh COMMAND ARGS...       (the command's status; 1 when something is left)
set -u
dir=${TMPDIR:?scratch_tmpdir.sh: TMPDIR is not set}
rm -rf "$dir" && mkdir -p "$dir" || exit 1
"$@"
status=$?
left=$(ls -A "$dir")
[ -z "$left" ] && exit $status
echo "left behind in $dir:" $left >&2
[ $status -eq 0 ] || [ $status -eq 77 ] && status=1
exit $status
