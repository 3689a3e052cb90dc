#!/bin/sh
# Neovim's language client on xqscript lsp:  nvim_client.sh TOOL SCRIPT   (77: nvim is missing)
command -v nvim >/dev/null || { echo "nvim is missing: skipped"; exit 77; }
cd "$(dirname "$0")" || exit 1
expected=$(mktemp) || exit 1
trap 'rm -f "$expected"' EXIT
"$1" --no-progress check "$2" >"$expected"
timeout 60 nvim --headless -n -u NONE -i NONE -c "lua _G.arg = {'$1', '$2', '$expected'}" -c "luafile nvim_client.lua" </dev/null
