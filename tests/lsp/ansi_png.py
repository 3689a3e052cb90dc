#!/usr/bin/env python3
"""Renders a terminal screen captured with `tmux capture-pane -e -p` (text with SGR colour
sequences) to a PNG, one cell per character in DejaVu Sans Mono:
    ansi_png.py SCREEN.ans OUT.png COLUMNS ROWS"""
import re
import sys
import unicodedata

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
CELL_W, CELL_H, SIZE = 9, 19, 15
BASE16 = [(0x1d, 0x1f, 0x21), (0xcc, 0x66, 0x66), (0xb5, 0xbd, 0x68), (0xf0, 0xc6, 0x74), (0x81, 0xa2, 0xbe),
          (0xb2, 0x94, 0xbb), (0x8a, 0xbe, 0xb7), (0xc5, 0xc8, 0xc6), (0x96, 0x98, 0x96), (0xff, 0x33, 0x34),
          (0x9e, 0xc4, 0x00), (0xe7, 0xc5, 0x47), (0x7a, 0xa6, 0xda), (0xb7, 0x7e, 0xe0), (0x54, 0xce, 0xd6),
          (0xff, 0xff, 0xff)]
DEFAULT_FG, DEFAULT_BG = (0xd0, 0xd0, 0xd0), (0x1d, 0x1f, 0x21)
# The SGR codes that set one attribute of the pen to a fixed value.
SET_ATTRIBUTE = {1: ("bold", True), 22: ("bold", False), 4: ("underline", True), 24: ("underline", False),
                 7: ("reverse", True), 27: ("reverse", False), 39: ("fg", None), 49: ("bg", None)}


def xterm256(n):
    if n < 16:
        return BASE16[n]
    if n < 232:
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return (steps[n // 36], steps[(n // 6) % 6], steps[n % 6])
    v = 8 + 10 * (n - 232)
    return (v, v, v)


class Pen:
    def __init__(self):
        self.reset()

    def reset(self):
        self.fg, self.bg, self.bold, self.reverse, self.underline = None, None, False, False, False

    def apply(self, params):
        codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                self.reset()
            elif c in SET_ATTRIBUTE:
                setattr(self, *SET_ATTRIBUTE[c])
            elif 30 <= c <= 37 or 90 <= c <= 97:
                self.fg = BASE16[c - 30 if c < 90 else c - 90 + 8]
            elif 40 <= c <= 47 or 100 <= c <= 107:
                self.bg = BASE16[c - 40 if c < 100 else c - 100 + 8]
            elif c in (38, 48) and i + 1 < len(codes):
                if codes[i + 1] == 5 and i + 2 < len(codes):
                    color, i = xterm256(codes[i + 2]), i + 2
                elif codes[i + 1] == 2 and i + 4 < len(codes):
                    color, i = tuple(codes[i + 2:i + 5]), i + 4
                else:
                    color = None
                if c == 38:
                    self.fg = color
                else:
                    self.bg = color
            i += 1

    def colors(self):
        fg, bg = self.fg or DEFAULT_FG, self.bg or DEFAULT_BG
        return (bg, fg) if self.reverse else (fg, bg)


def main():
    screen, out, cols, rows = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    image = Image.new("RGB", (cols * CELL_W, rows * CELL_H), DEFAULT_BG)
    draw = ImageDraw.Draw(image)
    fonts = {False: ImageFont.truetype(FONT, SIZE), True: ImageFont.truetype(BOLD, SIZE)}
    pen = Pen()
    with open(screen, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    for row, line in enumerate(lines[:rows]):
        col = 0
        for token in re.split(r"(\x1b\[[0-9;]*m)", line):
            if token.startswith("\x1b["):
                pen.apply(token[2:-1])
                continue
            for ch in token:
                width = 2 if unicodedata.east_asian_width(ch) in "WF" else 1
                if col + width > cols:
                    break
                fg, bg = pen.colors()
                x, y = col * CELL_W, row * CELL_H
                draw.rectangle([x, y, x + width * CELL_W - 1, y + CELL_H - 1], fill=bg)
                if ch != " ":
                    draw.text((x, y), ch, font=fonts[pen.bold], fill=fg)
                if pen.underline:
                    draw.line([x, y + CELL_H - 2, x + width * CELL_W - 1, y + CELL_H - 2], fill=fg)
                col += width
        # tmux carries the attributes over to the next line and leaves out trailing blanks, which
        # keep the default background here.
    image.save(out, optimize=True)


if __name__ == "__main__":
    main()
