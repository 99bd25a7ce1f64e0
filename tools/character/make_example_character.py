#!/usr/bin/env python3
"""Writes the demo's example 2D character: a round creature with eyes that blink,
a body that bounces and a look that turns, in the character model and motion
formats (docs/character-format.md), and its texture.

    tools/character/make_example_character.py OUTPUT_DIR

writes Slime.model.bytes, Slime.motion.bytes and Slime.png into OUTPUT_DIR.
The output is deterministic; the demo ships the files it wrote.
"""
import math
import struct
import sys
import zlib
from pathlib import Path

CANVAS = 512.0
TEX = 64  # texture side; four 32x32 cells: body, eye white, pupil, mouth


def name(s):
    b = s.encode("utf-8")
    return struct.pack("<B", len(b)) + b


def png(width, height, rgba_rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def texture():
    rows = []
    for y in range(TEX):
        row = []
        for x in range(TEX):
            cx, cy = x // 32, y // 32
            lx, ly = (x % 32) / 31.0, (y % 32) / 31.0
            if (cx, cy) == (0, 0):  # body: green, lighter towards the top
                row += [int(70 + 60 * (1 - ly)), int(190 + 50 * (1 - ly)), int(90 + 40 * (1 - ly)), 255]
            elif (cx, cy) == (1, 0):  # eye white
                row += [250, 250, 245, 255]
            elif (cx, cy) == (0, 1):  # pupil
                row += [30, 30, 50, 255]
            else:  # mouth
                row += [200, 60, 70, 255]
        rows.append(row)
    return png(TEX, TEX, rows)


def cell_uv(cell, u, v):
    """(u, v) in 0..1 inside a texture cell, to texture coordinates (v up)."""
    cx, cy = cell
    x = (cx * 32 + 1 + u * 30) / TEX
    y = (cy * 32 + 1 + v * 30) / TEX
    return x, 1.0 - y


def ellipse(cx, cy, rx, ry, segments, cell):
    """A triangle fan: centre, then the rim."""
    pos = [(cx, cy)]
    uv = [cell_uv(cell, 0.5, 0.5)]
    for i in range(segments):
        a = 2 * math.pi * i / segments
        pos.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
        uv.append(cell_uv(cell, 0.5 + 0.5 * math.cos(a), 0.5 + 0.5 * math.sin(a)))
    idx = []
    for i in range(segments):
        idx += [0, 1 + i, 1 + (i + 1) % segments]
    return pos, uv, idx


PARAMS = [("BodyBounce", 0.0, 1.0, 0.0), ("EyeOpen", 0.0, 1.0, 1.0), ("LookX", -1.0, 1.0, 0.0)]
P_BOUNCE, P_EYE, P_LOOK = 0, 1, 2


def mesh(mname, draw_order, pos, uv, idx, deformers):
    out = name(mname) + struct.pack("<HifHI", 0, draw_order, 1.0, len(pos), len(idx))
    out += b"".join(struct.pack("<ff", *p) for p in pos)
    out += b"".join(struct.pack("<ff", *t) for t in uv)
    out += b"".join(struct.pack("<H", i) for i in idx)
    out += struct.pack("<H", len(deformers))
    for param, keys in deformers:
        out += struct.pack("<HH", param, len(keys))
        for value, opacity, offsets in keys:
            out += struct.pack("<ff", value, opacity)
            out += b"".join(struct.pack("<ff", *o) for o in offsets)
    return out



def model():
    body_c, body_r = (256.0, 300.0), 170.0
    base_y = body_c[1] + body_r  # the ground line under the body
    meshes = []

    def bounce_offsets(pos):
        # Squashed: wider and lower (y grows downwards on the canvas).
        return [((x - body_c[0]) * 0.14, (base_y - y) * 0.16) for x, y in pos]

    pos, uv, idx = ellipse(body_c[0], body_c[1], body_r, body_r * 0.92, 32, (0, 0))
    meshes.append(mesh("Body", 0, pos, uv, idx,
                       [(P_BOUNCE, [(0.0, 1.0, [(0, 0)] * len(pos)), (1.0, 1.0, bounce_offsets(pos))])]))
    for side, ex in (("Left", 190.0), ("Right", 322.0)):
        ey = 260.0
        for part, rx, ry, cell, order in (("Eye", 34.0, 40.0, (1, 0), 1), ("Pupil", 15.0, 18.0, (0, 1), 2)):
            pos, uv, idx = ellipse(ex, ey + (6.0 if part == "Pupil" else 0.0), rx, ry, 20, cell)
            closed = [(0.0, (ey - y) * 0.9) for x, y in pos]  # lids meet on the middle line
            look = [(14.0 if part == "Pupil" else 4.0, 0.0)] * len(pos)
            look_left = [(-o[0], 0.0) for o in look]
            bounce = bounce_offsets(pos)
            bounce = [(bx * 0.6, by) for bx, by in bounce]
            meshes.append(mesh(side + part, order, pos, uv, idx, [
                (P_EYE, [(0.0, 1.0 if part == "Eye" else 0.0, closed), (1.0, 1.0, [(0, 0)] * len(pos))]),
                (P_LOOK, [(-1.0, 1.0, look_left), (1.0, 1.0, look)]),
                (P_BOUNCE, [(0.0, 1.0, [(0, 0)] * len(pos)), (1.0, 1.0, bounce)]),
            ]))
    pos, uv, idx = ellipse(256.0, 370.0, 40.0, 16.0, 16, (1, 1))
    wide = [((x - 256.0) * 0.3, (y - 370.0) * 0.8) for x, y in pos]
    meshes.append(mesh("Mouth", 1, pos, uv, idx, [
        (P_BOUNCE, [(0.0, 1.0, [(0, 0)] * len(pos)), (1.0, 1.0, [(a + b[0], c + b[1]) for (a, c), b in zip(wide, bounce_offsets(pos))])]),
        (P_LOOK, [(-1.0, 1.0, [(-8.0, 0.0)] * len(pos)), (1.0, 1.0, [(8.0, 0.0)] * len(pos))]),
    ]))

    out = b"VCM1" + struct.pack("<ffH", CANVAS, CANVAS, 1)
    out += struct.pack("<H", len(PARAMS))
    for pname, lo, hi, default in PARAMS:
        out += name(pname) + struct.pack("<fff", lo, hi, default)
    out += struct.pack("<H", len(meshes)) + b"".join(meshes)
    return out


def motion():
    duration = 2.0
    LINEAR, STEPPED, BEZIER = 0, 1, 2

    def curve(pname, t0, v0, segments):
        out = name(pname) + struct.pack("<ffH", t0, v0, len(segments))
        for seg in segments:
            out += struct.pack("<B", seg[0])
            out += b"".join(struct.pack("<f", v) for v in seg[1:])
        return out

    curves = [
        # Down and up twice a run, eased at both ends (control points at a third).
        curve("BodyBounce", 0.0, 0.0, [(BEZIER, 0.25, 0.0, 0.25, 1.0, 0.5, 1.0),
                                       (BEZIER, 0.75, 1.0, 0.75, 0.0, 1.0, 0.0),
                                       (BEZIER, 1.25, 0.0, 1.25, 1.0, 1.5, 1.0),
                                       (BEZIER, 1.75, 1.0, 1.75, 0.0, 2.0, 0.0)]),
        # A blink at 1.2 s.
        curve("EyeOpen", 0.0, 1.0, [(STEPPED, 1.2, 1.0), (LINEAR, 1.3, 0.0), (LINEAR, 1.4, 1.0), (LINEAR, 2.0, 1.0)]),
        # A look to the right and back.
        curve("LookX", 0.0, -0.6, [(LINEAR, 1.0, 0.6), (LINEAR, 2.0, -0.6)]),
    ]
    return b"VCO1" + struct.pack("<fBH", duration, 0, len(curves)) + b"".join(curves)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    (out / "Slime.model.bytes").write_bytes(model())
    (out / "Slime.motion.bytes").write_bytes(motion())
    (out / "Slime.png").write_bytes(texture())
    return 0


if __name__ == "__main__":
    sys.exit(main())
