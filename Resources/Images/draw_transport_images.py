#!/usr/bin/env python3
"""Draws the transport strip's and the small buttons' images into this folder: python3 draw_transport_images.py.

Plain Python (zlib only): each picture is a few filled shapes, antialiased by 4x4 supersampling."""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SUB = 4


def write_png(name, width, height, pixels):
    rows = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(os.path.join(HERE, name + ".png"), "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                  chunk(b"IEND", b""))


def render(width, height, shapes):
    """shapes: (inside(x, y) -> bool, (r, g, b, a)) painted in order, source-over."""
    pixels = [0] * (width * height * 4)
    for y in range(height):
        for x in range(width):
            r = g = b = a = 0.0
            for inside, colour in shapes:
                cover = sum(inside(x + (i + 0.5) / SUB, y + (j + 0.5) / SUB)
                            for i in range(SUB) for j in range(SUB)) / (SUB * SUB)
                if cover == 0:
                    continue
                sa = colour[3] / 255.0 * cover
                out_a = sa + a * (1 - sa)
                if out_a > 0:
                    r = (colour[0] * sa + r * a * (1 - sa)) / out_a
                    g = (colour[1] * sa + g * a * (1 - sa)) / out_a
                    b = (colour[2] * sa + b * a * (1 - sa)) / out_a
                a = out_a
            index = (y * width + x) * 4
            pixels[index:index + 4] = [int(round(r)), int(round(g)), int(round(b)), int(round(a * 255))]
    return pixels


def rounded(x0, y0, x1, y1, radius):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def circle(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def ring(cx, cy, outer, inner):
    return lambda x, y: inner ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= outer ** 2


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def triangle(p, q, r):
    def side(a, b, x, y):
        return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])

    def inside(x, y):
        s = [side(p, q, x, y), side(q, r, x, y), side(r, p, x, y)]
        return all(v >= 0 for v in s) or all(v <= 0 for v in s)
    return inside


def union(*parts):
    return lambda x, y: any(part(x, y) for part in parts)


def minus(part, hole):
    return lambda x, y: part(x, y) and not hole(x, y)


BUTTON = 24
FACE = {"up": (70, 74, 80, 255), "down": (40, 43, 48, 255), "off": (90, 92, 96, 140)}
MARK = {"up": (235, 238, 242, 255), "down": (130, 200, 255, 255), "off": (170, 172, 176, 160)}


def button(name, mark, look):
    shapes = [(rounded(1, 1, BUTTON - 1, BUTTON - 1, 5), FACE[look]), (mark, MARK[look])]
    write_png(name, BUTTON, BUTTON, render(BUTTON, BUTTON, shapes))


def button_set(base, mark, inactive=True):
    button(base + "Active", mark, "up")
    button(base + "ActiveDown", mark, "down")
    if inactive:
        button(base + "Inactive", mark, "off")


PLAY = triangle((8, 6), (18, 12), (8, 18))
PAUSE = union(rect(7.5, 6, 10.5, 18), rect(13.5, 6, 16.5, 18))
FWD = union(triangle((5, 7), (12, 12), (5, 17)), triangle((12, 7), (19, 12), (12, 17)))
REW = union(triangle((19, 7), (12, 12), (19, 17)), triangle((12, 7), (5, 12), (12, 17)))
LOOP_RING = union(minus(ring(12, 12, 7, 5), rect(4, 11, 8, 13)), triangle((3, 10), (9, 10), (6, 14)))
LOOP_ALL = union(LOOP_RING, circle(12, 12, 2))
LOOP_ONE = union(LOOP_RING, rect(11, 9, 13, 15))
PLUS = union(rect(7, 11, 17, 13), rect(11, 7, 13, 17))
MINUS = rect(7, 11, 17, 13)
TAG = union(triangle((5, 12), (10, 6), (10, 18)), rect(10, 6, 19, 18))
NEW_SET = union(minus(rect(5, 5, 15, 15), rect(7, 7, 13, 13)), rect(15, 9, 20, 11), rect(16.5, 7.5, 18.5, 12.5))
EDIT = union(*[rect(4 + 3 * i, 12 - h, 5.5 + 3 * i, 12 + h) for i, h in enumerate([2, 5, 7, 4, 6, 3])])


def main():
    button_set("PlayButton", PLAY)
    button_set("PauseButton", PAUSE, inactive=False)
    button_set("FwdButton", FWD)
    button_set("RewButton", REW)
    button("LoopButtonActiveOff", LOOP_RING, "up")
    button("LoopButtonActiveOffDown", LOOP_RING, "down")
    for base, mark in (("LoopButtonActiveAll", LOOP_ALL), ("LoopButtonActiveOne", LOOP_ONE)):
        button(base, mark, "up")
        button(base + "Down", mark, "down")
    button_set("TagButton", minus(TAG, PLUS))
    button_set("UntagButton", minus(TAG, MINUS))
    button_set("CreateSetButton", NEW_SET)
    button_set("EditButton", EDIT)

    # The slider's and the knob's track, drawn at 62 points: the travel of the centre runs from 83 to 209.
    track_width, height = 154, 14
    track = [(rounded(14, 5, 140, 9, 2), (20, 22, 26, 255)), (rect(15, 6, 139, 6.8), (0, 0, 0, 120)),
             (rect(15, 8.2, 139, 9), (255, 255, 255, 60))]
    for name in ("PlayControlBG", "VolumeControlBG"):
        write_png(name, track_width, height, render(track_width, height, track))
    tab = 12
    write_png("PlayControlTabActive", tab, height,
              render(tab, height, [(rounded(1, 1, 11, 13, 3), (225, 228, 232, 255)),
                                   (rect(5.5, 4, 6.5, 10), (90, 95, 100, 255))]))
    write_png("PlayControlTabInactive", tab, height,
              render(tab, height, [(rounded(1, 1, 11, 13, 3), (120, 122, 126, 200))]))
    write_png("VolumeControlKnob", tab, height,
              render(tab, height, [(circle(6, 7, 5.5), (225, 228, 232, 255)), (circle(6, 7, 1.5), (90, 95, 100, 255))]))
    write_png("VolumeControlKnobMute", tab, height,
              render(tab, height, [(circle(6, 7, 5.5), (150, 152, 156, 255)),
                                   (rect(3, 6.2, 9, 7.8), (200, 60, 60, 255))]))


if __name__ == "__main__":
    main()
