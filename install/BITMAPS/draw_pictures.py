#!/usr/bin/env python3
"""Draws the program's pictograms as PNG files beside this script, with ImageMagick.

Toolbar and menu pictures are 24 x 24, the add/edit dialog's picture 48 x 48. Run it again after
changing a drawing; the PNG files are kept in the repository.
"""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
IM = "/usr/bin/convert"

INK = "#4a5a6a"
LINE = "#8da0b3"
BLUE, BLUE_DARK = "#2a62b8", "#1b437f"
GREEN, GREEN_DARK = "#2e9d3a", "#1c6b25"
RED, RED_DARK = "#d8453b", "#8e2019"
YELLOW, YELLOW_DARK = "#f2c14e", "#9c7410"


def d(fill, stroke, *shapes, width=1):
    """ImageMagick arguments drawing `shapes` with one fill, stroke and stroke width."""
    args = ["-fill", fill, "-stroke", stroke, "-strokewidth", str(width)]
    for s in shapes:
        args += ["-draw", s]
    return args


def pic(name, *parts, size=24):
    args = [IM, "-size", f"{size}x{size}", "xc:none"]
    for p in parts:
        args += p
    args += ["-define", "png:exclude-chunks=date,time", os.path.join(HERE, name + ".png")]
    subprocess.run(args, check=True)


PAGE = [d("white", INK, "polygon 5,2 15,2 20,7 20,22 5,22"), d("#d8dde2", INK, "polygon 15,2 15,7 20,7")]


def rows(marks, fill=BLUE):
    """A list of three rows; `marks` says which rows carry a mark."""
    parts = [d("white", INK, "rectangle 1,1 22,22")]
    for i, marked in enumerate(marks):
        y = 4 + 6 * i
        parts.append(d(fill if marked else "white", INK, f"rectangle 4,{y} 8,{y + 4}"))
        parts.append(d("none", LINE, f"line 11,{y + 2} 19,{y + 2}"))
    return parts


def checkbox(checked, ink=INK, tick=GREEN_DARK, face="white"):
    parts = [d(face, ink, "rectangle 4,4 19,19")]
    if checked:
        parts.append(d("none", tick, "polyline 7,11 10,15 16,7", width=3))
    return parts


# Form toolbar
pic("new", *PAGE, d(GREEN, GREEN_DARK, "rectangle 11,10 14,21", "rectangle 7,14 18,17"))
pic("copy", d("white", INK, "rectangle 3,2 14,16", "rectangle 9,7 20,22"),
    d("none", LINE, "line 11,11 18,11", "line 11,14 18,14", "line 11,17 18,17"))
pic("refresh", d("none", GREEN, "arc 4,4 20,20 -60,200", width=3), d(GREEN, GREEN_DARK, "polygon 13,1 22,3 17,10"))
pic("print", d("white", INK, "rectangle 7,2 17,10"), d("#9aa6b2", INK, "roundrectangle 2,9 22,18 2,2"),
    d("white", INK, "rectangle 7,15 17,22"), d("none", LINE, "line 9,18 15,18", "line 9,20 15,20"),
    d("#3ec14a", "none", "rectangle 18,11 20,12"))
pic("frsrec_s", d(BLUE, BLUE_DARK, "rectangle 4,5 7,19", "polygon 20,5 20,19 9,12"))
pic("prvrec_s", d(BLUE, BLUE_DARK, "polygon 17,5 17,19 6,12"))
pic("nxtrec_s", d(BLUE, BLUE_DARK, "polygon 7,5 7,19 18,12"))
pic("lstrec_s", d(BLUE, BLUE_DARK, "polygon 4,5 4,19 15,12", "rectangle 17,5 20,19"))
pic("sauver5", *PAGE, d("#d27b12", "#8f520a", "polygon 9,12 15,12 15,8 22,15 15,22 15,18 9,18"))
pic("open5", d(YELLOW, YELLOW_DARK, "polygon 2,6 9,6 11,8 21,8 21,20 2,20"),
    d(BLUE, BLUE_DARK, "polygon 7,11 13,11 13,8 19,14 13,20 13,17 7,17"))
pic("wzedit", *PAGE, d(YELLOW, "#6b4e0b", "polygon 9,18 18,9 21,12 12,21 8,22"), d("#e0736a", "#6b4e0b", "polygon 18,9 20,7 23,10 21,12"))
pic("close", d(RED, RED_DARK, "roundrectangle 3,3 21,21 3,3"), d("none", "white", "line 8,8 16,16", "line 16,8 8,16", width=3))
pic("nouvea2", d("none", GREEN, "polyline 4,12 10,18 20,6", width=4))
pic("delete", d("#b8c2cc", INK, "rectangle 6,7 18,22", "rectangle 4,4 20,7", "rectangle 10,2 14,4"),
    d("none", INK, "line 9,10 9,19", "line 12,10 12,19", "line 15,10 15,19"))

# Marking strip: mark one, mark all, unmark all, invert
pic("clip1", *rows([False, True, False]), d("none", RED, "rectangle 2,9 21,15"))
pic("clip2", *rows([True, True, True]))
pic("clip3", *rows([False, False, False]))
pic("clip4", *rows([True, False, True]), d("none", RED_DARK, "line 13,9 13,15"), d(RED, RED_DARK, "polygon 11,9 15,9 13,6", "polygon 11,15 15,15 13,18"))

# Check-list box items: unchecked, checked, checked and not to be changed
pic("box", *checkbox(False))
pic("checkbx", *checkbox(True))
pic("boxz", *checkbox(True, ink="#9aa6b2", tick="#7f8c99", face="#e4e8ec"))

# Background menu of every window
pic("watch", d("white", INK, "circle 12,12 12,2", width=2), d("none", INK, "line 12,12 12,5", "line 12,12 17,14", width=2))
pic("coloruser", d(RED, INK, "rectangle 2,2 11,11"), d(GREEN, INK, "rectangle 13,2 22,11"),
    d(BLUE, INK, "rectangle 2,13 11,22"), d(YELLOW, INK, "rectangle 13,13 22,22"))
pic("colorsystem", d("#d4d0c8", INK, "rectangle 2,2 22,22"), d("#a9a59d", INK, "rectangle 6,6 18,18"))
pic("center", d("white", INK, "rectangle 2,3 22,21"), d("#9ec3f0", BLUE_DARK, "rectangle 8,8 16,16"),
    d("none", RED, "line 12,4 12,20", "line 3,12 21,12"))
pic("formsize", d("white", INK, "rectangle 2,2 22,22"), d(BLUE, BLUE, "rectangle 2,2 22,5"),
    d(GREEN, GREEN_DARK, "polygon 8,8 14,8 12,10 17,15 15,17 10,12 8,14"), d(GREEN, GREEN_DARK, "polygon 20,20 14,20 16,18 12,14 14,12 18,16 20,14"))

# Window icons and the add/edit dialog's picture
pic("catalog", d("white", INK, "rectangle 2,3 22,21"), d(BLUE, BLUE, "rectangle 2,3 22,7"),
    d("none", LINE, "line 3,11 21,11", "line 3,15 21,15", "line 9,8 9,20"))
pic("edit", d("white", INK, "polygon 10,4 30,4 40,14 40,44 10,44", width=2), d("#d8dde2", INK, "polygon 30,4 30,14 40,14", width=2),
    d("none", LINE, "line 15,20 34,20", "line 15,26 34,26", "line 15,32 28,32", width=2),
    d(YELLOW, "#6b4e0b", "polygon 20,38 36,22 41,27 25,43 18,45", width=2), d("#e0736a", "#6b4e0b", "polygon 36,22 39,19 44,24 41,27", width=2),
    size=48)

# The lookup field's book button
pic("sprbook", d(BLUE, BLUE_DARK, "polygon 4,3 17,3 20,6 20,21 7,21 4,18"), d("white", INK, "polygon 7,6 20,6 20,21 7,21"),
    d("none", LINE, "line 10,10 17,10", "line 10,13 17,13", "line 10,16 15,16"))
