#!/bin/sh
# Runs nvim_syntax.lua in a headless Neovim with the runtime directory SITE first:
#   nvim_syntax.sh SITE EXAMPLES      (exit 77 when nvim is missing)
command -v nvim >/dev/null || { echo "nvim is missing: skipped"; exit 77; }
cd "$(dirname "$0")" || exit 1
exec timeout 50 nvim --headless -n -u NONE -i NONE --cmd "set rtp^=$1" -c "filetype on" -c "syntax on" \
  -c "lua _G.arg = {'$2'}" -c "luafile nvim_syntax.lua" </dev/null
