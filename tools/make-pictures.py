#!/usr/bin/env python3
"""Draws the pop-up's pictures into res/ as 24-bit bitmaps, and the program's and its file types'
icons as .ico files with 16, 32 and 48 pixel images, and the folder library's five board icons into
folder/res/ with 16 and 32 pixel images (run from anywhere).

PreviewDecor_Top: black is transparent. MsgIcon_*: the bottom-left pixel's colour (magenta) is
transparent. Edges are smoothed against the title band colour that the icons sit on, so that the
colour-key transparency leaves no fringe."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.join(HERE, "..", "res")

KEY = (255, 0, 255)
BAND = (224, 224, 255)     # title band of the pop-up
BORDER = (128, 96, 144)    # pop-up border
SS = 4                     # supersampling per axis


def write_bmp(path, pixels):
    h = len(pixels)
    w = len(pixels[0])
    stride = (w * 3 + 3) // 4 * 4
    rows = b""
    for y in range(h - 1, -1, -1):
        row = b"".join(bytes((b, g, r)) for (r, g, b) in pixels[y])
        rows += row + b"\0" * (stride - w * 3)
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(rows), 0, 0, 54))
        f.write(header + rows)


def mix(a, b, t):
    return tuple(int(round(a[i] * (1 - t) + b[i] * t)) for i in range(3))


def render(w, h, layers, under):
    """layers: list of (inside(x, y) -> bool, colour(x, y) -> rgb), painted in order.
    Pixels no layer touches become KEY; partly covered ones blend with `under`."""
    out = []
    for py in range(h):
        row = []
        for px in range(w):
            acc = [0.0, 0.0, 0.0]
            covered = 0
            for sy in range(SS):
                for sx in range(SS):
                    x = px + (sx + 0.5) / SS
                    y = py + (sy + 0.5) / SS
                    colour = None
                    for inside, paint in layers:
                        if inside(x, y):
                            colour = paint(x, y)
                    if colour is not None:
                        covered += 1
                        for i in range(3):
                            acc[i] += colour[i]
            if covered == 0:
                row.append(KEY)
            else:
                c = tuple(acc[i] / covered for i in range(3))
                c = mix(under, c, covered / (SS * SS))
                row.append(tuple(max(0, min(255, int(round(v)))) for v in c))
        out.append(row)
    # The key colour stays exact and nothing else comes within one step of it.
    for row in out:
        for i, c in enumerate(row):
            if c != KEY and all(abs(c[k] - KEY[k]) <= 1 for k in range(3)):
                row[i] = (c[0] - 2, c[1] + 2, c[2] - 2)
    return out


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def round_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def solid(c):
    return lambda x, y: c


def vertical(top, bottom, y0, y1):
    return lambda x, y: mix(top, bottom, min(1, max(0, (y - y0) / (y1 - y0))))


def segment(ax, ay, bx, by, r):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= r * r
    return inside


def badge(light, dark, rim):
    return [
        (circle(12, 12, 11), solid(rim)),
        (circle(12, 12, 10), vertical(light, dark, 2, 22)),
    ]


def icon_info():
    layers = badge((120, 160, 240), (24, 64, 168), (16, 40, 112))
    white = solid((255, 255, 255))
    layers += [(circle(12, 7.2, 1.8), white),
               (round_rect(10.4, 10, 13.6, 18.5, 0.8), white),
               (rect(9, 17, 15, 18.6), white)]
    return render(24, 24, layers, BAND)


def icon_error():
    layers = badge((240, 120, 110), (176, 24, 24), (112, 16, 16))
    white = solid((255, 255, 255))
    layers += [(segment(8, 8, 16, 16, 1.7), white), (segment(16, 8, 8, 16, 1.7), white)]
    return render(24, 24, layers, BAND)


def icon_text():
    edge = (96, 96, 120)
    # A page whose top-right corner is folded down: the area beyond the fold's diagonal is cut.
    beyond_fold = lambda x, y: x - 14 > y - 1.5
    page_out = lambda x, y: round_rect(4, 1.5, 20, 22.5, 1.2)(x, y) and not beyond_fold(x, y)
    page_in = lambda x, y: round_rect(5, 2.5, 19, 21.5, 0.6)(x, y) and not (x - 13.4 > y - 2.5)
    fold = lambda x, y: x >= 14 and y <= 8 and x - 14 <= y - 2
    layers = [
        (page_out, solid(edge)),
        (page_in, vertical((255, 255, 255), (232, 236, 248), 2, 22)),
        (fold, solid((212, 216, 236))),
        (segment(14, 2, 14, 8, 0.55), solid(edge)),
        (segment(14, 8, 20, 8, 0.55), solid(edge)),
        (segment(14, 1.8, 20, 7.8, 0.6), solid(edge)),
    ]
    lines = [(5.5, 12), (9.5, 17), (12.5, 17), (15.5, 17)]
    for y, x1 in lines:
        layers.append((rect(7, y, x1, y + 1.2), solid((80, 96, 160))))
    layers.append((rect(7, 18.5, 14, 19.7), solid((80, 96, 160))))
    return render(24, 24, layers, BAND)


def icon_clip():
    board = (150, 104, 64)
    layers = [
        (round_rect(3.5, 3, 20.5, 23, 1.8), solid((104, 68, 40))),
        (round_rect(4.5, 4, 19.5, 22, 1.2), vertical((196, 144, 96), board, 4, 22)),
        (rect(6.5, 6.5, 17.5, 20), solid((255, 255, 255))),
        (round_rect(8, 1, 16, 7, 1.5), solid((88, 96, 112))),
        (round_rect(9, 2, 15, 6, 1), vertical((232, 236, 244), (160, 168, 184), 2, 6)),
        (circle(12, 3, 1.0), solid((88, 96, 112))),
    ]
    for i in range(3):
        y = 10 + i * 3
        layers.append((rect(8.5, y, 15.5 if i < 2 else 13, y + 1.2), solid((120, 128, 160))))
    return render(24, 24, layers, BAND)


def decoration():
    """A tab at the top-right edge behind the kind icon, opening into the title band."""
    w, h = 40, 11
    out = [[(0, 0, 0)] * w for _ in range(h)]
    tab = round_rect(4, 0, 40, 14, 4)
    inner = round_rect(5, 1, 39, 15, 3)
    for y in range(h):
        for x in range(w):
            cov_t = cov_i = 0
            for sy in range(SS):
                for sx in range(SS):
                    fx, fy = x + (sx + 0.5) / SS, y + (sy + 0.5) / SS
                    cov_t += tab(fx, fy)
                    cov_i += inner(fx, fy)
            t, i = cov_t / SS ** 2, cov_i / SS ** 2
            if t == 0:
                continue
            c = mix(BORDER, mix((240, 240, 255), BAND, y / 10), i)
            # Edges blend into the background colour of the window body so no dark fringe shows.
            c = mix((240, 240, 224), c, t) if t < 1 else c
            out[y][x] = c
    # Row 10 continues the window's top border line left of the tab and opens into the band.
    for x in range(w):
        out[10][x] = BORDER if x < 5 or x == w - 1 else BAND
    for row in out:
        for x, c in enumerate(row):
            if c != (0, 0, 0) and max(c) <= 1:
                row[x] = (2, 2, 2)
    return out


def render_rgba(size, layers, units=24.0):
    """Layers drawn in a square of `units` scaled to size; partly covered pixels get partial alpha."""
    scale = units / size
    out = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            covered = 0
            for sy in range(SS):
                for sx in range(SS):
                    x = (px + (sx + 0.5) / SS) * scale
                    y = (py + (sy + 0.5) / SS) * scale
                    colour = None
                    for inside, paint in layers:
                        if inside(x, y):
                            colour = paint(x, y)
                    if colour is not None:
                        covered += 1
                        for i in range(3):
                            acc[i] += colour[i]
            if covered == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(acc[i] / covered)) for i in range(3)) +
                           (int(round(255 * covered / (SS * SS))),))
        out.append(row)
    return out


def write_ico(path, layers, sizes=(16, 32, 48)):
    images = []
    for size in sizes:
        pixels = render_rgba(size, layers)
        xor = b""
        for y in range(size - 1, -1, -1):
            xor += b"".join(bytes((b, g, r, a)) for (r, g, b, a) in pixels[y])
        mask_stride = (size + 31) // 32 * 4
        mask = b""
        for y in range(size - 1, -1, -1):
            bits = bytearray(mask_stride)
            for x in range(size):
                if pixels[y][x][3] == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bytes(bits)
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask),
                             0, 0, 0, 0)
        images.append((size, header + xor + mask))
    offset = 6 + 16 * len(images)
    data = struct.pack("<HHH", 0, 1, len(images))
    for size, blob in images:
        data += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    with open(path, "wb") as f:
        f.write(data + b"".join(blob for _, blob in images))


def clipboard_layers(paper_top, paper_bottom):
    return [
        (round_rect(3, 2.5, 21, 23.5, 2), solid((92, 58, 32))),
        (round_rect(4, 3.5, 20, 22.5, 1.4), vertical((206, 152, 100), (150, 100, 58), 3, 23)),
        (rect(6, 6.5, 18, 21), vertical(paper_top, paper_bottom, 6, 21)),
        (round_rect(8, 1, 16, 7, 1.5), solid((72, 80, 96))),
        (round_rect(9, 2, 15, 6, 1), vertical((236, 240, 248), (150, 158, 176), 2, 6)),
    ]


def program_icon():
    """A clipboard with a blue quill laid across it."""
    layers = clipboard_layers((255, 255, 255), (226, 232, 246))
    for i, y in enumerate((10, 13, 16)):
        layers.append((rect(7.5, y, 16.5 - 3 * (i == 2), y + 1.3), solid((128, 136, 168))))
    vane = lambda x, y: segment(9, 21.5, 21.5, 6, 2.6)(x, y) and (x - 9) > -0.2
    layers += [
        (vane, vertical((110, 170, 250), (20, 70, 180), 6, 22)),
        (segment(7, 23, 21, 5.5, 0.55), solid((16, 36, 96))),
        (segment(5.5, 23.5, 8.5, 20, 0.8), solid((40, 40, 48))),
    ]
    return layers


def options_icon():
    """The options dialog: the program's clipboard with a steel cog on its lower right."""
    layers = clipboard_layers((255, 255, 255), (226, 232, 246))
    for i, y in enumerate((10, 13)):
        layers.append((rect(7.5, y, 16.5 - 4 * i, y + 1.3), solid((128, 136, 168))))
    cx, cy = 15.5, 16.5
    teeth = lambda x, y: (ring(cx, cy, 0, 7.2)(x, y) and
                          math.cos(8 * math.atan2(y - cy, x - cx)) > -0.1)
    layers += [
        (teeth, solid((52, 60, 76))),
        (circle(cx, cy, 5.6), solid((52, 60, 76))),
        (circle(cx, cy, 4.8), vertical((214, 222, 236), (120, 132, 156), cy - 5, cy + 5)),
        (circle(cx, cy, 2.0), solid((52, 60, 76))),
        (circle(cx, cy, 1.2), solid((255, 255, 255))),
    ]
    return layers


def records_icon():
    """Records: a small stack of ruled yellow note pages."""
    edge = (150, 120, 40)
    layers = []
    for dx, dy in ((4, 0), (2, 2), (0, 4)):
        layers.append((round_rect(2 + dx, 1.5 + dy, 18 + dx, 19.5 + dy, 1.2), solid(edge)))
        layers.append((round_rect(3 + dx, 2.5 + dy, 17 + dx, 18.5 + dy, 0.8),
                       vertical((255, 248, 190), (246, 222, 120), 2 + dy, 19 + dy)))
    for y in (10, 13, 16, 19):
        layers.append((rect(4.5, y, 15.5, y + 1.1), solid((200, 96, 64) if y == 10 else (120, 128, 176))))
    layers.append((rect(5.5, 6.5, 6.6, 22), solid((230, 120, 120))))
    return layers


def clip_icon():
    """A saved clip: a clipboard holding a picture and a line of text."""
    layers = clipboard_layers((255, 255, 255), (232, 240, 232))
    layers += [
        (rect(7.5, 9, 16.5, 15.5), vertical((150, 200, 255), (200, 230, 255), 9, 15.5)),
        (lambda x, y: rect(7.5, 9, 16.5, 15.5)(x, y) and y > 15.5 - (x - 7.5) * 0.6 - 1,
         solid((60, 150, 70))),
        (circle(14.3, 11, 1.2), solid((255, 210, 60))),
        (rect(7.5, 17, 16.5, 18.2), solid((128, 136, 168))),
    ]
    return layers


def on_grid32(layers):
    """The board icons are drawn on a 32-unit grid."""
    k = 32.0 / 24.0
    return [(lambda x, y, f=inside: f(x * k, y * k), lambda x, y, p=paint: p(x * k, y * k))
            for inside, paint in layers]


def sheet(x0, y0, x1, y1, paper, rim):
    return [(rect(x0, y0, x1, y1), solid(rim)), (rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1), solid(paper))]


def text_lines(x0, x1, ys, ink):
    return [(rect(x0, y, x1 - (i % 2) * 3, y + 1.6), solid(ink)) for i, y in enumerate(ys)]


def board_work():
    """A stack of clips: three sheets offset, the top one with lines."""
    rim = (40, 56, 96)
    layers = sheet(10, 3, 28, 21, (200, 212, 240), rim)
    layers += sheet(7, 7, 25, 25, (220, 228, 248), rim)
    layers += sheet(4, 11, 22, 29, (255, 255, 255), rim)
    layers += text_lines(7, 19, [15, 19, 23], (64, 96, 176))
    return layers


def board_picks():
    """Two sheets with a tick: chosen clips."""
    layers = sheet(4, 6, 22, 28, (255, 255, 240), (96, 80, 32))
    layers += text_lines(7, 19, [10, 14, 18], (160, 128, 48))
    layers += [(segment(15, 21, 19, 26, 2.2), solid((24, 144, 48))),
               (segment(19, 26, 28, 12, 2.2), solid((24, 144, 48)))]
    return layers


def board_pop():
    """A clipboard: brown board, metal clip, paper with lines."""
    layers = [(round_rect(5, 4, 27, 30, 2.5), vertical((176, 120, 64), (120, 72, 32), 4, 30))]
    layers += sheet(8, 8, 24, 27, (255, 255, 255), (150, 150, 150))
    layers += [(round_rect(11, 2, 21, 8, 1.5), solid((96, 96, 112))),
               (round_rect(12.5, 3.5, 19.5, 6.5, 1), solid((200, 200, 216)))]
    layers += text_lines(10.5, 21.5, [12, 16, 20, 23.5], (48, 80, 160))
    return layers


def board_archive():
    """A storage box with a lid."""
    layers = [(rect(4, 12, 28, 29), vertical((216, 184, 120), (168, 128, 72), 12, 29)),
              (rect(3, 7, 29, 13), solid((144, 104, 56))),
              (rect(12, 16, 20, 19), solid((96, 64, 32)))]
    return layers


def board_textstuff():
    """A page of text with a pen."""
    layers = sheet(5, 3, 24, 29, (255, 255, 255), (80, 80, 96))
    layers += text_lines(8, 21, [7, 11, 15, 19, 23], (32, 32, 32))
    layers += [(segment(27, 9, 17, 25, 2.4), solid((208, 64, 40))),
               (segment(17.6, 24, 15.5, 27.5, 1.2), solid((40, 40, 40)))]
    return layers


def board_icons():
    folder_res = os.path.join(HERE, "..", "folder", "res")
    os.makedirs(folder_res, exist_ok=True)
    icons = {
        "ICON000_WORK.ico": board_work(),
        "ICON001_PICKS.ico": board_picks(),
        "ICON002_POP.ico": board_pop(),
        "ICON003_ARCHIVE.ico": board_archive(),
        "ICON004_TEXTSTUFF.ico": board_textstuff(),
    }
    for name, layers in icons.items():
        write_ico(os.path.join(folder_res, name), on_grid32(layers), sizes=(16, 32))
        print(os.path.join("folder", "res", name))


def triangle(ax, ay, bx, by, cx, cy):
    def side(px, py, qx, qy, x, y):
        return (qx - px) * (y - py) - (qy - py) * (x - px)
    def inside(x, y):
        d1, d2, d3 = side(ax, ay, bx, by, x, y), side(bx, by, cx, cy, x, y), side(cx, cy, ax, ay, x, y)
        return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))
    return inside


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def tray_icon(kind):
    """The tray icon in its five states, on the program's clipboard; each state has its own
    colours and sign so that they tell apart at 16 x 16."""
    if kind == "Default":
        return program_icon()
    if kind == "Designer":
        layers = clipboard_layers((255, 255, 255), (236, 240, 236))
        layers += [
            (rect(6, 6.5, 18, 21), vertical((120, 190, 255), (190, 225, 255), 6.5, 21)),
            (triangle(5.5, 21, 12, 11, 18.5, 21), solid((40, 150, 60))),
            (circle(15, 10, 2.4), solid((255, 190, 30))),
        ]
        return layers
    if kind == "Coder":
        layers = clipboard_layers((44, 48, 60), (30, 34, 44))
        green = solid((80, 230, 110))
        layers += [
            (segment(10.5, 10, 7.5, 14, 1.1), green), (segment(7.5, 14, 10.5, 18, 1.1), green),
            (segment(13.5, 10, 16.5, 14, 1.1), green), (segment(16.5, 14, 13.5, 18, 1.1), green),
        ]
        return layers
    if kind == "PlaneTextMode":
        layers = clipboard_layers((255, 255, 255), (240, 240, 240))
        black = solid((20, 20, 20))
        layers += [(rect(7, 8.5, 17, 11.2), black), (rect(10.6, 8.5, 13.4, 20), black)]
        return layers
    # Paused: a grey clipboard with two orange bars.
    layers = [
        (round_rect(3, 2.5, 21, 23.5, 2), solid((80, 80, 80))),
        (round_rect(4, 3.5, 20, 22.5, 1.4), vertical((190, 190, 190), (140, 140, 140), 3, 23)),
        (rect(6, 6.5, 18, 21), solid((225, 225, 225))),
        (round_rect(8, 1, 16, 7, 1.5), solid((72, 72, 72))),
        (round_rect(7, 9, 11, 20, 0.8), solid((230, 110, 20))),
        (round_rect(13, 9, 17, 20, 0.8), solid((230, 110, 20))),
    ]
    return layers


def page(x0, y0, x1, y1, paper=(255, 255, 255), edge=(96, 96, 120)):
    return [(rect(x0, y0, x1, y1), solid(edge)), (rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1), solid(paper))]


def lines(x0, x1, ys, colours):
    return [(rect(x0, y, x1, y + 1), solid(colours[i % len(colours)])) for i, y in enumerate(ys)]


def menu_glyph(index):
    """16 x 16 images of the tray menu (MenuImages); unused indices stay empty."""
    blue, red, green = (40, 90, 200), (200, 40, 40), (30, 150, 50)
    plus = [(rect(10, 11.5, 16, 13.5), solid(green)), (rect(12, 9.5, 14, 15.5), solid(green))]
    clipboard = [(round_rect(2, 2, 14, 16, 1.5), solid((120, 80, 40))),
                 (rect(4, 4, 12, 14.5), solid((255, 255, 255))),
                 (round_rect(5, 1, 11, 4.5, 1), solid((80, 88, 104)))]
    landscape = [(rect(1.5, 2.5, 14.5, 13.5), solid((60, 60, 80))),
                 (rect(2.5, 3.5, 13.5, 12.5), solid((150, 200, 255))),
                 (triangle(2.5, 12.5, 7, 6.5, 11.5, 12.5), solid(green)),
                 (circle(11, 6, 1.6), solid((255, 200, 40)))]
    g = {
        1: page(3, 1, 14, 15, (255, 246, 180), (150, 120, 40)) + lines(5, 12, (4, 7, 10), [(120, 128, 176)]),
        3: clipboard + plus,
        4: page(3, 1, 13, 15, (255, 246, 180), (150, 120, 40)) + lines(5, 11, (4, 7, 10), [(120, 128, 176)]),
        12: [(ring(6.5, 6.5, 3.2, 5), solid((60, 60, 80))), (segment(10, 10, 14.5, 14.5, 1.4), solid((120, 80, 40)))],
        13: [(round_rect(1, 3, 7, 6, 1), solid((200, 150, 30))), (round_rect(1, 5, 15, 14, 1), solid((200, 150, 30))),
             (round_rect(2, 6, 14, 13, 0.8), solid((250, 210, 90)))],
        15: clipboard + lines(5, 11, (7, 10), [(120, 128, 176)]),
        20: clipboard + [(rect(7, 5, 9, 10), solid(blue)), (triangle(5, 9.5, 11, 9.5, 8, 13.5), solid(blue))],
        21: [(circle(8, 5, 3), solid((90, 110, 160))), (round_rect(2.5, 9, 13.5, 16, 3), solid((90, 110, 160)))],
        22: [(circle(8, 8, 7), solid(red)), (rect(4, 7, 12, 9), solid((255, 255, 255)))],
        23: [(rect(3.5, 2.5, 6.5, 13.5), solid(blue)), (rect(9.5, 2.5, 12.5, 13.5), solid(blue))],
        24: clipboard + [(ring(8, 9.5, 2, 3.4), solid(green)), (triangle(9, 4.5, 12.5, 6.5, 9, 8.5), solid(green))],
        25: [(segment(3, 3, 13, 13, 1.6), solid(red)), (segment(13, 3, 3, 13, 1.6), solid(red))],
        26: [(circle(8, 8, 6.5), solid((110, 110, 120))), (circle(8, 8, 2.4), lambda x, y: KEY)] +
            [(circle(8 + 6.6 * math.cos(a * math.pi / 4), 8 + 6.6 * math.sin(a * math.pi / 4), 1.4),
              solid((110, 110, 120))) for a in range(8)],
        27: [(circle(8, 8, 7.5), solid(blue)),
             (ring(8, 6, 1.6, 3.2), lambda x, y: (255, 255, 255)),
             (lambda x, y: ring(8, 6, 1.6, 3.2)(x, y) and x < 8 and y > 6, solid(blue)),
             (rect(7.2, 8.5, 8.8, 10.5), solid((255, 255, 255))), (circle(8, 12.4, 1.1), solid((255, 255, 255)))],
        28: [(rect(3, 3, 13, 4.5), solid((90, 90, 100))), (rect(6, 1.5, 10, 3), solid((90, 90, 100))),
             (round_rect(4, 5, 12, 15.5, 1), solid((90, 90, 100))), (rect(5, 6, 11, 14.5), solid((200, 200, 210)))] +
            [(rect(x, 7, x + 1, 13.5), solid((90, 90, 100))) for x in (6.5, 8, 9.5)],
        29: [(rect(2.5, 2, 13.5, 4.5), solid((20, 20, 20))), (rect(6.8, 2, 9.2, 14.5), solid((20, 20, 20)))],
        30: [(triangle(4, 2, 4, 14, 14, 8), solid(green))],
        31: page(3, 1, 13, 15) + plus,
        32: page(2, 1, 13, 15) + lines(4, 11, (4, 6.5, 9, 11.5), [(60, 80, 160)]),
        33: page(2, 1, 13, 15) + lines(4, 11, (4, 6.5, 9, 11.5), [(200, 40, 40), (30, 150, 50), (40, 90, 200)]),
        34: landscape,
        35: landscape + [(rect(7, 9, 16, 16), solid((96, 96, 120))), (rect(8, 10, 15, 15), solid((255, 255, 255)))] +
            lines(9, 14, (11, 13), [(60, 80, 160)]),
        36: [(circle(5.5, 12, 2.6), solid((120, 40, 160))), (rect(7, 2, 8.5, 12), solid((120, 40, 160))),
             (segment(8, 2.5, 12.5, 5, 1.2), solid((120, 40, 160)))],
        37: [(round_rect(2, 3, 14, 14, 1.5), solid((120, 120, 130))), (round_rect(3, 4, 13, 13, 1), solid((200, 200, 210)))],
        38: [(round_rect(1.5, 1.5, 14.5, 14.5, 2), solid((220, 120, 20))),
             (rect(7, 3.5, 9, 10), solid((255, 255, 255))), (rect(7, 11.5, 9, 13.5), solid((255, 255, 255)))],
        39: page(2, 1, 13, 15, (225, 225, 225), (130, 130, 130)) + [(segment(2, 14.5, 14, 2, 1.2), solid(red))],
    }
    layers = g.get(index, [])
    return render(16, 16, layers, (240, 240, 240))


def menu_strip():
    glyphs = [menu_glyph(i) for i in range(40)]
    return [sum((g[y] for g in glyphs), []) for y in range(16)]


# ---- Notes browser: window icon, button glyphs and the menu images ---------------------------

NB_FACE = (236, 233, 216)   # button face and menu background the glyphs are smoothed against
NB_NOTES_RES = os.path.join(HERE, "..", "notes", "res")


def nb_page(x0, y0, x1, y1, fill=(255, 255, 255), edge=(96, 96, 120), lines=(80, 96, 160), n=3):
    layers = [(rect(x0, y0, x1, y1), solid(edge)),
              (rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1), solid(fill))]
    for i in range(n):
        y = y0 + 3 + i * 2.5
        if y + 1 < y1 - 1:
            layers.append((rect(x0 + 2.5, y, x1 - 2.5, y + 1), solid(lines)))
    return layers


def nb_triangle(ax, ay, bx, by, cx, cy):
    def inside(x, y):
        d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
        d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
        d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
        neg = d1 < 0 or d2 < 0 or d3 < 0
        pos = d1 > 0 or d2 > 0 or d3 > 0
        return not (neg and pos)
    return inside


NB_BLUE = (40, 88, 184)
NB_RED = (200, 40, 32)
NB_GREEN = (40, 150, 60)


def nb_arrow(left):
    if left:
        return [(nb_triangle(3, 8, 10, 2, 10, 14), solid(NB_BLUE)), (rect(9, 6, 14, 10), solid(NB_BLUE))]
    return [(nb_triangle(13, 8, 6, 2, 6, 14), solid(NB_BLUE)), (rect(2, 6, 7, 10), solid(NB_BLUE))]


def nb_drop_arrow():
    return [(nb_triangle(4, 6, 10, 6, 7, 10), solid((0, 0, 0)))]


def nb_trash_can(rim=(88, 96, 112)):
    return [(rect(4, 3, 12, 4.5), solid(rim)), (rect(6.5, 1.5, 9.5, 3), solid(rim)),
            (rect(4.5, 5, 11.5, 15), solid(rim)), (rect(5.5, 5, 10.5, 14), solid((200, 204, 216))),
            (rect(6.8, 6, 7.6, 13), solid(rim)), (rect(8.4, 6, 9.2, 13), solid(rim))]


def nb_cross(cx, cy, r, colour=NB_RED, w=1.1):
    return [(segment(cx - r, cy - r, cx + r, cy + r, w), solid(colour)),
            (segment(cx + r, cy - r, cx - r, cy + r, w), solid(colour))]


def nb_clipboard_board():
    return [(round_rect(2.5, 2, 13.5, 15.5, 1), solid((120, 80, 44))),
            (rect(4, 4.5, 12, 14), solid((255, 255, 255))),
            (round_rect(5.5, 1, 10.5, 4.5, 1), solid((88, 96, 112)))]


def nb_glyph(layers):
    return render(16, 16, layers, NB_FACE)


def nb_button_glyphs():
    """Previous, Select, Next, New, Delete, Restore (narrow), Cut, Copy, Paste, Paste mode
    (narrow), Help: one nb_strip of 16 x 16 glyphs, magenta transparent."""
    g = []
    g.append(nb_glyph(nb_arrow(True)))
    g.append(nb_glyph(nb_page(2, 1, 13, 15) + [(rect(9, 9, 15, 15), solid(NB_BLUE)),
                                          (nb_triangle(10, 11, 14, 11, 12, 13.5), solid((255, 255, 255)))]))
    g.append(nb_glyph(nb_arrow(False)))
    g.append(nb_glyph(nb_page(2, 2, 12, 15) + [(circle(12, 4, 3.2), solid((250, 200, 40))),
                                          (rect(11.3, 1.5, 12.7, 6.5), solid((160, 96, 0))),
                                          (rect(9.5, 3.3, 14.5, 4.7), solid((160, 96, 0)))]))
    g.append(nb_glyph(nb_trash_can() + nb_cross(11.5, 11.5, 2.6)))
    g.append(nb_glyph(nb_drop_arrow()))
    g.append(nb_glyph([(circle(5, 12, 2.6), solid((40, 40, 40))), (circle(5, 12, 1.3), solid(NB_FACE)),
                    (circle(11, 12, 2.6), solid((40, 40, 40))), (circle(11, 12, 1.3), solid(NB_FACE)),
                    (segment(6, 10, 11, 1.5, 0.8), solid((96, 96, 120))),
                    (segment(10, 10, 5, 1.5, 0.8), solid((96, 96, 120)))]))
    g.append(nb_glyph(nb_page(1, 1, 10, 12, n=2) + nb_page(6, 5, 15, 15.5, n=3)))
    g.append(nb_glyph(nb_clipboard_board() + nb_page(7, 7, 15, 15.5, n=2)))
    g.append(nb_glyph(nb_drop_arrow()))
    g.append(nb_glyph([(circle(8, 8, 7), solid((16, 40, 112))), (circle(8, 8, 6), solid(NB_BLUE)),
                    (segment(6, 5.5, 8, 4, 1.0), solid((255, 255, 255))),
                    (segment(8, 4, 10, 5.5, 1.0), solid((255, 255, 255))),
                    (segment(10, 5.5, 8, 8.5, 1.0), solid((255, 255, 255))),
                    (segment(8, 8.5, 8, 9.5, 1.0), solid((255, 255, 255))),
                    (circle(8, 12, 1.1), solid((255, 255, 255)))]))
    return g


def nb_menu_images():
    """MenuImages: 0 record, 1 trashed record, 2 clear trash, 3 restore all, 4 template,
    5..11 clips of "New from clipboard": oversized, other, sound, picture with text, picture,
    rich text, text."""
    grey = (150, 150, 160)
    m = []
    m.append(nb_glyph(nb_page(3, 1, 13, 15)))
    m.append(nb_glyph(nb_page(3, 1, 13, 15, fill=(232, 232, 236), lines=grey) + nb_cross(11.5, 12, 2.3)))
    m.append(nb_glyph(nb_trash_can() + nb_cross(11.5, 11.5, 2.6)))
    m.append(nb_glyph(nb_trash_can() + [(nb_triangle(11.5, 3, 7.5, 8, 15.5, 8), solid(NB_GREEN)),
                                  (rect(10.3, 7, 12.7, 14), solid(NB_GREEN))]))
    m.append(nb_glyph(nb_page(3, 1, 13, 15, fill=(255, 250, 220))))
    m.append(nb_glyph(nb_clipboard_board() + nb_cross(8, 9.5, 2.8)))
    m.append(nb_glyph(nb_clipboard_board() + [(circle(8, 9.5, 2.3), solid(grey))]))
    m.append(nb_glyph(nb_clipboard_board() + [(rect(5.5, 8, 7.5, 11), solid((60, 60, 60))),
                                        (nb_triangle(7, 9.5, 10.5, 6, 10.5, 13), solid((60, 60, 60)))]))
    m.append(nb_glyph(nb_clipboard_board() + [(rect(5, 6, 11, 9), solid((80, 160, 80))),
                                        (rect(5, 10.5, 11, 11.5), solid(NB_BLUE)),
                                        (rect(5, 12.5, 9, 13.5), solid(NB_BLUE))]))
    m.append(nb_glyph(nb_clipboard_board() + [(rect(5, 6, 11, 13), solid((120, 180, 230))),
                                        (nb_triangle(5, 13, 8, 8.5, 11, 13), solid((60, 140, 60)))]))
    m.append(nb_glyph(nb_clipboard_board() + [(rect(5, 6.5, 11, 7.5), solid(NB_RED)),
                                        (rect(5, 9, 10, 10), solid(NB_BLUE)),
                                        (rect(5, 11.5, 11, 12.5), solid(NB_GREEN))]))
    m.append(nb_glyph(nb_clipboard_board() + [(rect(5, 6.5 + 2.5 * i, 11, 7.5 + 2.5 * i), solid(NB_BLUE))
                                        for i in range(3)]))
    return m


def nb_strip(glyphs):
    return [sum((g[y] for g in glyphs), []) for y in range(len(glyphs[0]))]


def nb_window_icon(size):
    k = size / 32.0
    s = lambda *v: [c * k for c in v]
    layers = [(round_rect(*s(4, 2, 26, 30), 1.5 * k), solid((72, 72, 96))),
              (rect(*s(5, 3, 25, 29)), vertical((255, 255, 240), (236, 232, 200), 3 * k, 29 * k))]
    for i in range(5):
        y = 8 + i * 4
        layers.append((rect(*s(8, y, 22 if i % 2 == 0 else 19, y + 1.6)), solid((80, 96, 160))))
    layers += [(segment(*s(29, 5, 17, 24), 2.2 * k), solid((200, 120, 40))),
               (segment(*s(29, 5, 17, 24), 1.2 * k), solid((250, 190, 80))),
               (nb_triangle(*s(15.5, 27, 16.4, 22.7, 19.2, 24.4)), solid((40, 40, 40)))]
    return render(size, size, layers, (255, 255, 255))


def nb_write_notes_ico(path, images):
    """24-bit icon; KEY pixels go to the AND mask."""
    head = struct.pack("<HHH", 0, 1, len(images))
    blobs = []
    for pixels in images:
        n = len(pixels)
        stride = (n * 3 + 3) // 4 * 4
        xor = b""
        mask = b""
        mstride = (n + 31) // 32 * 4
        for y in range(n - 1, -1, -1):
            row = pixels[y]
            xor += b"".join(bytes((0, 0, 0)) if c == KEY else bytes((c[2], c[1], c[0])) for c in row)
            xor += b"\0" * (stride - n * 3)
            bits = 0
            mrow = bytearray(mstride)
            for x, c in enumerate(row):
                if c == KEY:
                    mrow[x // 8] |= 0x80 >> (x % 8)
            mask += bytes(mrow)
        bih = struct.pack("<IiiHHIIiiII", 40, n, n * 2, 1, 24, 0, len(xor) + len(mask), 0, 0, 0, 0)
        blobs.append((n, bih + xor + mask))
    offset = 6 + 16 * len(blobs)
    entries = b""
    for n, blob in blobs:
        entries += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 24, len(blob), offset)
        offset += len(blob)
    with open(path, "wb") as f:
        f.write(head + entries + b"".join(b for _, b in blobs))


def notes_pictures():
    os.makedirs(NB_NOTES_RES, exist_ok=True)
    for name, pixels in (("NotesButtons.bmp", nb_strip(nb_button_glyphs())),
                         ("NotesMenuImages.bmp", nb_strip(nb_menu_images()))):
        write_bmp(os.path.join(NB_NOTES_RES, name), pixels)
        print(os.path.join("notes", "res", name))
    nb_write_notes_ico(os.path.join(NB_NOTES_RES, "NotesWindow.ico"), [nb_window_icon(32), nb_window_icon(16)])
    print(os.path.join("notes", "res", "NotesWindow.ico"))


# ---- Board view of the folder library: tool bar, clip icons, close glyph, error icon -----------

FOLDER_RES = os.path.join(HERE, "..", "folder", "res")


def bv_toolbar_glyphs():
    """ImageList_ToolBar: 0 copy (text board), 1 stop, 2 pause, 3 run, 4 plain text, 5 delete,
    6 copy to clipboard, 7 help, 8 load, 9 save. 16 x 16, magenta transparent."""
    nb = nb_button_glyphs()
    floppy = [(round_rect(1.5, 1.5, 14.5, 14.5, 1), solid((40, 70, 140))),
              (rect(4, 2, 12, 7), solid((235, 235, 240))), (rect(9, 3, 11, 6), solid((40, 70, 140))),
              (rect(3.5, 9, 12.5, 14.5), solid((250, 250, 250)))] + \
        lines(5, 11, (10.5, 12.5), [(120, 128, 176)])
    stop = [(round_rect(2.5, 2.5, 13.5, 13.5, 1.5), solid((190, 30, 30))),
            (round_rect(4, 4, 12, 12, 1), solid((230, 70, 60)))]
    return [nb[7], render(16, 16, stop, NB_FACE), menu_glyph(23), menu_glyph(30), menu_glyph(29),
            menu_glyph(25), menu_glyph(20), nb[10], menu_glyph(13), render(16, 16, floppy, NB_FACE)]


def bv_clip_icons():
    """ImageList_ClipsIcons16x16: 0 nothing, 1 text, 2 picture, 3 picture with text, 4 rich text
    or HTML, 5 sound, 6 oversized, 7 skipped."""
    return [menu_glyph(i) for i in (37, 32, 34, 35, 33, 36, 38, 39)]


def bv_close_glyph():
    """ImageList_ClosePaneGliph: 11 x 10."""
    ink = (60, 60, 70)
    return render(11, 10, [(segment(2.5, 2, 8.5, 8, 0.9), solid(ink)),
                           (segment(8.5, 2, 2.5, 8, 0.9), solid(ink))], NB_FACE)


def bv_error_icon():
    return render(16, 16, [(circle(8, 8, 7.2), solid((200, 30, 30))),
                           (segment(5, 5, 11, 11, 1.2), solid((255, 255, 255))),
                           (segment(11, 5, 5, 11, 1.2), solid((255, 255, 255)))], (255, 255, 255))


def board_view_pictures():
    os.makedirs(FOLDER_RES, exist_ok=True)
    for name, pixels in (("BoardToolbar.bmp", nb_strip(bv_toolbar_glyphs())),
                         ("BoardClipIcons.bmp", nb_strip(bv_clip_icons())),
                         ("BoardCloseGlyph.bmp", bv_close_glyph()),
                         ("BoardErrorIcon.bmp", bv_error_icon())):
        write_bmp(os.path.join(FOLDER_RES, name), pixels)
        print(os.path.join("folder", "res", name))


# ---- Drag cursors of the folder library: an arrow with what is dragged -----------------------

def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit
    return inside


def render_pixels_rgba(size, layers):
    """Layers in pixel units; partly covered pixels get partial alpha."""
    return render_rgba(size, layers, units=size)


def write_cur(path, layers, hotspot=(0, 0), size=32):
    """A cursor file: an .ico with type 2 and the hot spot where the planes and bit count go."""
    pixels = render_pixels_rgba(size, layers)
    xor = b""
    for y in range(size - 1, -1, -1):
        xor += b"".join(bytes((b, g, r, a)) for (r, g, b, a) in pixels[y])
    mask_stride = (size + 31) // 32 * 4
    mask = b""
    for y in range(size - 1, -1, -1):
        bits = bytearray(mask_stride)
        for x in range(size):
            if pixels[y][x][3] < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    blob = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    blob += xor + mask
    data = struct.pack("<HHH", 0, 2, 1)
    data += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, hotspot[0], hotspot[1], len(blob), 22)
    with open(path, "wb") as f:
        f.write(data + blob)


ARROW = [(1, 1), (1, 18), (5, 14.2), (8.2, 21), (11, 19.8), (7.9, 13), (13.2, 13)]


def dc_arrow():
    layers = [(polygon(ARROW), solid((255, 255, 255)))]
    for i in range(len(ARROW)):
        (ax, ay), (bx, by) = ARROW[i], ARROW[(i + 1) % len(ARROW)]
        layers.append((segment(ax, ay, bx, by, 0.75), solid((0, 0, 0))))
    return layers


def dc_page(x0, y0, x1, y1, fold):
    ink = (40, 48, 72)
    paper = (255, 255, 250)
    if fold:
        shape = [(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)]
    else:
        shape = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    layers = [(polygon(shape), solid(paper))]
    for i in range(len(shape)):
        (ax, ay), (bx, by) = shape[i], shape[(i + 1) % len(shape)]
        layers.append((segment(ax, ay, bx, by, 0.6), solid(ink)))
    if fold:
        layers.append((polygon([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)]), solid((210, 214, 228))))
        layers.append((segment(x1 - fold, y0, x1 - fold, y0 + fold, 0.5), solid(ink)))
        layers.append((segment(x1 - fold, y0 + fold, x1, y0 + fold, 0.5), solid(ink)))
    return layers


def dc_letter_t(cx, top, height, colour):
    return [(segment(cx - height * 0.42, top, cx + height * 0.42, top, 0.95), solid(colour)),
            (segment(cx, top, cx, top + height, 0.95), solid(colour))]


def dc_plus():
    return [(circle(26.5, 26.5, 5), solid((0, 0, 0))), (circle(26.5, 26.5, 4.2), solid((40, 150, 60))),
            (segment(24, 26.5, 29, 26.5, 0.8), solid((255, 255, 255))),
            (segment(26.5, 24, 26.5, 29, 0.8), solid((255, 255, 255)))]


def drag_cursor(kind):
    """DragDropCursor_PlainText: a page with a big T. _asFile: a clip file with a folded corner and
    the clip's lines. _PlainText_asFile: the clip file holding the T. Each with the copy sign."""
    layers = dc_arrow()
    blue = (30, 70, 170)
    if kind == "PlainText":
        layers += dc_page(12, 13, 24, 29, 0)
        layers += dc_letter_t(18, 16.5, 9, blue)
    else:
        layers += dc_page(11, 12, 25, 30, 4.5)
        if kind == "asFile":
            for y in (19, 22, 25):
                layers.append((segment(14, y, 22, y, 0.55), solid((120, 128, 176))))
            layers.append((round_rect(13.5, 14.5, 18.5, 17.5, 0.8), solid((200, 120, 40))))
        else:
            layers += dc_letter_t(17.5, 17, 9, blue)
    layers += dc_plus()
    return layers


def drag_cursors():
    os.makedirs(FOLDER_RES, exist_ok=True)
    for kind in ("PlainText", "asFile", "PlainText_asFile"):
        name = "DragDropCursor_%s.cur" % kind
        write_cur(os.path.join(FOLDER_RES, name), drag_cursor(kind), hotspot=(1, 1))
        print(os.path.join("folder", "res", name))


def main():
    board_icons()
    os.makedirs(RES, exist_ok=True)
    pictures = {
        "PreviewDecor_Top.bmp": decoration(),
        "MsgIcon_Info.bmp": icon_info(),
        "MsgIcon_Text.bmp": icon_text(),
        "MsgIcon_Clip.bmp": icon_clip(),
        "MsgIcon_Error.bmp": icon_error(),
        "TrayMenuImages.bmp": menu_strip(),
    }
    for name, pixels in pictures.items():
        write_bmp(os.path.join(RES, name), pixels)
        print(os.path.join("res", name))
    icons = {
        "Quillory.ico": program_icon(),
        "ClipsLib.ico": records_icon(),
        "TheClip.ico": clip_icon(),
        "Options.ico": options_icon(),
    }
    for name, layers in icons.items():
        write_ico(os.path.join(RES, name), layers)
        print(os.path.join("res", name))
    for kind in ("Default", "Designer", "Coder", "PlaneTextMode", "Paused"):
        name = "TrayIcon_%s.ico" % kind
        write_ico(os.path.join(RES, name), tray_icon(kind), sizes=(16, 32))
        print(os.path.join("res", name))
    notes_pictures()
    board_view_pictures()
    drag_cursors()


if __name__ == "__main__":
    main()
