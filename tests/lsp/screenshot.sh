#!/bin/sh
# The README's screenshot, taken in a real terminal editor: Neovim in tmux with the installed
# syntax and xqscript lsp on a script with faults, its diagnostics and a hover shown; the
# screen (captured with its colours) is checked and rendered to OUT.png. With COMMITTED.png,
# the render must equal it: the picture the README shows stays what the editor shows.
#   screenshot.sh TOOL SITE OUT.png [COMMITTED.png]    (77: tmux, nvim or python3-pil missing)
set -u
tool=$1 site=$2 out=$3 committed=${4:-}
for p in tmux nvim; do command -v $p >/dev/null || { echo "$p is missing: skipped"; exit 77; }; done
# Debian's Python, which python3-pil extends, whatever else stands first on PATH.
py=/usr/bin/python3
[ -x $py ] || py=python3
$py -c "import PIL" 2>/dev/null || { echo "python3-pil is missing: skipped"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d) || exit 1
session="xqshot$$"
trap 'tmux -L "$session" kill-server 2>/dev/null; [ -n "${XQ_KEEP_SCREEN:-}" ] && cp "$work/screen.ans" "$XQ_KEEP_SCREEN"; rm -rf "$work"' EXIT
cp "$here/data/NEData_65540_ne-edit-04.txt" "$work/"
cols=120 rows=18
cat >"$work/init.lua" <<LUA
_G.xq = { site = '$site', tool = '$tool', line = 8, col = 55 }
dofile('$here/screenshot_init.lua')
LUA
# A server of its own (-L), a fixed size, 256 colours.
tmux -L "$session" -f /dev/null new-session -d -x $cols -y $rows -s shot \
  "cd '$work' && TERM=tmux-256color nvim -n -u init.lua -i NONE NEData_65540_ne-edit-04.txt"
tmux -L "$session" set-option -g default-terminal tmux-256color >/dev/null
for _ in $(seq 1 150); do
  tmux -L "$session" capture-pane -p -t shot >"$work/screen.txt" 2>/dev/null
  grep -q "converts to\|is not a text" "$work/screen.txt" && break
  sleep 0.1
done
sleep 0.3
tmux -L "$session" capture-pane -e -p -t shot >"$work/screen.ans"
tmux -L "$session" capture-pane -p -t shot >"$work/screen.txt"
cat "$work/screen.txt"
# Out of the editor as a user leaves it; its exit ends the server (screenshot_init.lua) and the
# session, awaited so that nothing is left running.
tmux -L "$session" send-keys -t shot Escape ':qa!' Enter
for _ in $(seq 1 100); do
  tmux -L "$session" has-session 2>/dev/null || break
  sleep 0.1
done
fail=0
for want in 'unexpected "loopback", expected' '"unlocked" is not a text' 'is not a text of parameter admstate in the enumeration table' 'allowed: `unlock` (0)'; do
  grep -qF "$want" "$work/screen.txt" || { echo "screenshot: the screen lacks: $want" >&2; fail=1; }
done
[ $fail -eq 0 ] || exit 1
$py "$here/ansi_png.py" "$work/screen.ans" "$out" $cols $rows || exit 1
[ -z "$committed" ] || cmp -s "$out" "$committed" || {
  echo "screenshot: $committed differs from the editor's screen, rendered to $out;" >&2
  echo "  refresh it with: cmake --build --preset default --target lsp-screenshot" >&2
  exit 1
}
