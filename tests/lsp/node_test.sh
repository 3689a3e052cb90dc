#!/bin/sh
# Runs test_NAME.js with node's test runner, once node and the npm package PACKAGE (from the
# lock file here) are there:  node_test.sh NAME PACKAGE      (77: node is missing)
command -v node >/dev/null || { echo "node is missing: skipped"; exit 77; }
cd "$(dirname "$0")" || exit 1
[ -d "node_modules/$2" ] || { echo "run tools/bootstrap --deps (npm ci in tests/lsp)"; exit 1; }
exec node --test "test_$1.js"
