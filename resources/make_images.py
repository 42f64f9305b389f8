#!/usr/bin/env python3
"""Makes the program's images from the Tango icon theme (Debian package tango-icon-theme, public
domain): the icons (icons/<name>.png, 32 x 32), the toolbar strip (bitmaps/RIBBON16X16.png,
16 x 16 images side by side, image 1 at the left) and the larger pictures of the dialogs
(bitmaps/<name>.png), painted in the colours of the Tango palette around Tango's pictures.

The generated files are kept in the repository, so the build never needs the icon package; run
this script again after changing a table below (apt-get install tango-icon-theme first):

    python3 resources/make_images.py            rewrites the images
    python3 resources/make_images.py --table    prints the tables for resources/DECISIONS.md

Tango's hand-drawn 16 x 16 and 32 x 32 pictures are used as they are. Where the set has no
picture of the meaning, one is derived from its pictures: a small badge in a corner, a new hue or
a tint. The dialog pictures are scenes: a sky of Tango colours, soft light, ridges of hills and
Tango's 32 x 32 pictures laid on them. Python's standard library only."""
import colorsys
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TANGO = os.environ.get('TANGO_ICONS', '/usr/share/icons/Tango')
SIGNATURE = b'\x89PNG\r\n\x1a\n'

# Colour turns (hue from, hue to, lightening): Tango's sky blue to green, red or brown, and its
# chameleon green to yellow or red.
BLUE_TO_GREEN, BLUE_TO_RED, BLUE_TO_BROWN = (213, 92, 0), (213, 0, 0), (213, 32, 0)
GREEN_TO_YELLOW, GREEN_TO_RED = (92, 54, 0.25), (92, 0, 0)

# The toolbar strip: image number -> (what the buttons with this image do, Tango picture, changes).
# The numbers are those the menus' toolbar tables name; numbers not listed stay transparent.
RIBBON = {
    1: ("close the window, exit", 'actions/system-log-out', []),
    2: ("top of list, collapse", 'actions/go-top', []),
    3: ("page up, move up", 'actions/go-up', []),
    4: ("page down, move down", 'actions/go-down', []),
    5: ("bottom of list, expand", 'actions/go-bottom', []),
    6: ("add new, create", 'actions/document-new', []),
    7: ("delete", 'actions/edit-delete', []),
    8: ("notes panel (toggle)", 'apps/preferences-system-windows', []),
    9: ("outliner", 'actions/format-indent-more', []),
    10: ("query view", 'actions/system-search', []),
    12: ("help", 'apps/help-browser', []),
    13: ("print, output", 'actions/document-print', []),
    16: ("cancel changes", 'actions/edit-undo', []),
    19: ("suggestion box (mail)", 'actions/mail-forward', []),
    22: ("clear filter", 'actions/edit-clear', []),
    23: ("set filter", 'places/folder-saved-search', []),
    25: ("quick lists, write to file, rename", 'apps/accessories-text-editor', []),
    33: ("note detail window", 'mimetypes/x-office-document', []),
    38: ("font size", 'apps/preferences-desktop-font', []),
    39: ("save changes", 'actions/document-save', []),
    41: ("copy to duplicate", 'actions/edit-copy', []),
    43: ("toolkit", 'categories/preferences-system', []),
    60: ("zoom window", 'actions/view-fullscreen', []),
    63: ("import, export", 'actions/mail-send-receive', []),
    64: ("tag all", 'actions/bookmark-new', [('badge', ('actions/list-add', BLUE_TO_GREEN))]),
    65: ("report", 'mimetypes/x-office-presentation', []),
    68: ("untag all", 'actions/bookmark-new', [('badge', ('actions/list-remove', BLUE_TO_RED))]),
    70: ("sort", 'actions/format-justify-left', [('badge', ('actions/go-down', None))]),
    88: ("web", 'apps/internet-web-browser', []),
    101: ("insert (open notes into the project)", 'actions/edit-paste', []),
    104: ("projects, activate a project", 'devices/video-display', []),
    107: ("add a sub-item", 'actions/folder-new', []),
    108: ("tag (toggle), view tagged", 'actions/bookmark-new', []),
    110: ("topics", 'mimetypes/x-office-address-book', []),
    111: ("encrypt", 'actions/system-lock-screen', []),
    115: ("launch a file or web address", 'actions/go-jump', []),
    123: ("search, search and replace", 'actions/edit-find', []),
}
RIBBON_SIZE = 123

# Icons by resource name (the file names the code and the layouts load) -> (use, picture, changes).
PAPER_YELLOW = (255, 244, 160)
ICONS = {
    'Icon_App': ("the application; default message box", 'apps/accessories-text-editor', []),
    'Icon_Delete': ("record delete confirmations", 'status/user-trash-full', []),
    'Icon_ErrorBox': ("error boxes", 'status/dialog-error', []),
    'Icon_KEL': ("debug boxes, grid browser", 'categories/applications-system', []),
    'Icon_HelpBox': ("help boxes", 'status/dialog-information', []),
    'Icon_NetBox': ("network message boxes", 'status/network-error', []),
    'Icon_Paper': ("file questions, option dialogs, main window", 'mimetypes/text-x-generic', []),
    'Icon_PersonWave': ("exit and backup dialog", 'actions/system-log-out', []),
    'Icon_Printer': ("printing questions", 'devices/printer', []),
    'Icon_SmallX': ("tag mark in grid columns", 'emblems/emblem-unreadable', []),
    'Icon_Touch': ("note detail picture (date stamp)", 'actions/appointment-new', []),
    'Icon_Floppy': ("backup options of the exit dialog", 'devices/media-floppy', []),
    'ARROWRED': ("button that removes assigned topics", 'actions/go-next', [('hue', GREEN_TO_RED)]),
    'ARROWYELLOW': ("button that assigns topics", 'actions/go-previous', [('hue', GREEN_TO_YELLOW)]),
    'BOOK': ("category check box: book; launching a file", 'mimetypes/x-office-address-book', []),
    'BOOKCLOSED': ("outline tree: book item", 'mimetypes/x-office-address-book', [('hue', BLUE_TO_BROWN)]),
    'BOOKOPEN': ("outline tree: book item selected", 'actions/address-book-new', [('hue', BLUE_TO_BROWN)]),
    'CARDFILE': ("notes library window; database functions", 'apps/system-file-manager', []),
    'FOLDERCLOSED': ("tree: branch", 'places/folder', []),
    'FOLDEROPEN': ("tree: branch selected", 'status/folder-open', []),
    'ITEMARROW': ("help dialogs' pointer", 'actions/go-next', []),
    'LIBRARYSHELF': ("outline tree: the library root", 'places/user-home', []),
    'NOTECARDYELLOW': ("notes in trees and lists; note windows", 'mimetypes/text-x-generic',
                       [('tint', PAPER_YELLOW)]),
    'POSTPIN': ("quick lists window", 'status/mail-attachment', []),
    'QUESTIONMARK': ("question mark", 'apps/help-browser', []),
    'ICON_ALERT': ("tree state: alert", 'status/software-update-urgent', []),
    'ICON_WARNING': ("tree state: warning", 'status/dialog-warning', []),
    'ICON_PASSWORD': ("password dialogs", 'actions/system-lock-screen', []),
    'ICON_REQUIRED': ("required entries", 'emblems/emblem-important', []),
    'PERSON': ("category check box: person", 'apps/system-users', []),
    'INTERNET': ("category check box: internet; launching a web address",
                 'apps/internet-web-browser', []),
    'UNKNOWN': ("category check box: other", 'categories/applications-other', []),
    'ICON_SEARCHREPLACE': ("search and replace dialog", 'actions/edit-find-replace', []),
    'ICON_EXPDATE': ("expiry date", 'mimetypes/x-office-calendar', []),
    'ICON_MAGNIFY': ("help dialog", 'actions/system-search', []),
    'ICON_TOOLKIT': ("toolkit utilities", 'categories/preferences-system', []),
    'ICON_TUTOR': ("tutorial, help options", 'emotes/face-glasses', []),
    'Icon_IndexCards': ("projects window", 'actions/edit-copy', []),
    'ICONSM': ("projects window icon", 'devices/video-display', []),
}


# The dialog pictures: name -> (where it is shown, (width, height) in pixels, layers from the
# back to the front). Both stand down the left side of their dialog, 99 x 126 dialog units, which
# is 148 x 189 pixels at the dialogs' 8-point font. Layers:
#   ('sky', [(share of the height, colour), ...])   a vertical gradient through the colours
#   ('light', (x, y), radius, colour, strength)     a soft round light
#   ('picture', Tango picture, (x, y))              a 32 x 32 picture, top left at (x, y)
#   ('ridge', colour, [(x, y), ...])                everything below the line through the points
TANGO_COLOURS = {
    'butter': (252, 233, 79), 'orange light': (252, 175, 62), 'orange dark': (206, 92, 0),
    'sky blue light': (114, 159, 207), 'sky blue': (52, 101, 164), 'sky blue dark': (32, 74, 135),
    'plum light': (173, 127, 168), 'plum': (117, 80, 123), 'plum dark': (92, 53, 102),
    'aluminium light': (238, 238, 236), 'aluminium darkest': (46, 52, 54),
}
BITMAPS = {
    'BMP_MTSUNSET': ("welcome screen: a sunset over mountains", (148, 189), [
        ('sky', [(0.0, 'plum dark'), (0.32, 'plum'), (0.56, 'orange dark'), (0.66, 'orange light'),
                 (0.72, 'butter')]),
        ('light', (74, 108), 56, 'butter', 0.55),
        ('picture', 'status/weather-clear', (58, 90)),
        ('ridge', 'plum light', [(0, 128), (20, 112), (38, 122), (62, 97), (84, 117), (104, 103),
                                 (126, 119), (148, 109)]),
        ('ridge', 'plum', [(0, 150), (30, 136), (55, 150), (92, 130), (120, 146), (148, 138)]),
        ('ridge', 'aluminium darkest', [(0, 172), (40, 164), (84, 176), (118, 166), (148, 170)]),
    ]),
    'BMP_INSTALL': ("set-up dialog of the installation: the package goes into its folder", (148, 189), [
        ('sky', [(0.0, 'sky blue dark'), (0.55, 'sky blue'), (1.0, 'sky blue light')]),
        ('light', (74, 50), 58, 'aluminium light', 0.35),
        ('picture', 'apps/system-installer', (58, 34)),
        ('picture', 'actions/go-down', (58, 80)),
        ('picture', 'places/folder', (58, 126)),
        ('ridge', 'sky blue dark', [(0, 176), (50, 168), (100, 174), (148, 166)]),
    ]),
}


class Image:
    """Straight (not premultiplied) RGBA pixels, rows of (r, g, b, a) tuples."""

    def __init__(self, w, h, rows=None):
        self.w, self.h = w, h
        self.rows = rows or [[(0, 0, 0, 0)] * w for _ in range(h)]

    def over(self, src, x0, y0):
        """Lays src on this image with its top left at (x0, y0)."""
        for y in range(src.h):
            for x in range(src.w):
                tx, ty = x0 + x, y0 + y
                if not (0 <= tx < self.w and 0 <= ty < self.h):
                    continue
                sr, sg, sb, sa = src.rows[y][x]
                if sa == 0:
                    continue
                dr, dg, db, da = self.rows[ty][tx]
                a = sa + da * (255 - sa) / 255
                mix = lambda s, d: round((s * sa + d * da * (255 - sa) / 255) / a)
                self.rows[ty][tx] = (mix(sr, dr), mix(sg, dg), mix(sb, db), round(a))

    def half(self):
        """Half the size, each pixel the alpha-weighted mean of four."""
        out = Image(self.w // 2, self.h // 2)
        for y in range(out.h):
            for x in range(out.w):
                quad = [self.rows[2 * y + j][2 * x + i] for j in (0, 1) for i in (0, 1)]
                alpha = sum(p[3] for p in quad)
                if alpha == 0:
                    continue
                out.rows[y][x] = tuple(round(sum(p[c] * p[3] for p in quad) / alpha) for c in range(3)) \
                    + (round(alpha / 4),)
        return out

    def map(self, f):
        self.rows = [[f(p) if p[3] else p for p in row] for row in self.rows]


def read_png(path):
    """An 8-bit RGB or RGBA PNG without interlacing, as Tango's pictures are."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != SIGNATURE:
        raise SystemExit(f'{path}: not a PNG file')
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat.append(body)
        elif kind == b'IEND':
            break
    w, h, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise SystemExit(f'{path}: only 8-bit RGB(A) pictures without interlacing are read')
    n = 4 if colour == 6 else 3
    raw, stride = zlib.decompress(b''.join(idat)), w * n
    prev, rows, i = bytearray(stride), [], 0
    for _ in range(h):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - n] if x >= n else 0
            b = prev[x]
            c = prev[x - n] if x >= n else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * n:x * n + n]) + ((255,) if n == 3 else ()) for x in range(w)])
        prev = line
    return Image(w, h, rows)


def write_png(image, path):
    raw = b''.join(b'\x00' + b''.join(struct.pack('BBBB', *p) for p in row) for row in image.rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, 'wb') as f:
        f.write(SIGNATURE)
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', image.w, image.h, 8, 6, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        f.write(chunk(b'IEND', b''))


def tango(name, size):
    path = os.path.join(TANGO, f'{size}x{size}', name + '.png')
    if not os.path.exists(path):
        raise SystemExit(f'{path} is missing: apt-get install tango-icon-theme '
                         '(or point TANGO_ICONS at the theme folder)')
    return read_png(os.path.realpath(path))


def recolour(turn):
    """Turns the hue of the pixels near one hue (from, to, lighten): outlines, greys, highlights
    and the other colours of the picture stay as they are."""
    source, target, lighten = turn

    def f(p):
        h, l, s = colorsys.rgb_to_hls(*(c / 255 for c in p[:3]))
        distance = abs((h * 360 - source + 180) % 360 - 180)
        if s < 0.15 or distance > 50:
            return p
        l = l + (1 - l) * lighten
        r, g, b = colorsys.hls_to_rgb((h + (target - source) / 360) % 1.0, l, s)
        return (round(r * 255), round(g * 255), round(b * 255), p[3])
    return f


def tint(colour):
    return lambda p: tuple(round(c * t / 255) for c, t in zip(p[:3], colour)) + (p[3],)


def picture(name, size, changes):
    image = tango(name, size)
    for change, arg in changes:
        if change == 'hue':
            image.map(recolour(arg))
        elif change == 'tint':
            image.map(tint(arg))
        elif change == 'badge':  # another picture at half size in the bottom right corner
            badge_name, badge_hue = arg
            badge = tango(badge_name, size).half()
            if badge_hue:
                badge.map(recolour(badge_hue))
            image.over(badge, size // 2, size // 2)
    return image


def ridge_height(points, x):
    """The y of the line through the points at x (points sorted by x)."""
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        if x0 <= x <= x1:
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    return points[0][1] if x < points[0][0] else points[-1][1]


def scene(size, layers):
    w, h = size
    image = Image(w, h)
    for layer in layers:
        kind = layer[0]
        if kind == 'sky':
            stops = [(share * (h - 1), TANGO_COLOURS[c]) for share, c in layer[1]]
            for y in range(h):
                below = [s for s in stops if s[0] <= y][-1]
                above = next((s for s in stops if s[0] > y), below)
                t = 0 if above is below else (y - below[0]) / (above[0] - below[0])
                colour = tuple(round(a + (b - a) * t) for a, b in zip(below[1], above[1]))
                image.rows[y] = [colour + (255,)] * w
        elif kind == 'light':
            (cx, cy), radius, colour, strength = layer[1:]
            glow = Image(w, h)
            for y in range(h):
                for x in range(w):
                    d = math.hypot(x - cx, y - cy) / radius
                    if d < 1:
                        glow.rows[y][x] = TANGO_COLOURS[colour] + (round(255 * strength * (1 - d) ** 2),)
            image.over(glow, 0, 0)
        elif kind == 'picture':
            image.over(tango(layer[1], 32), *layer[2])
        elif kind == 'ridge':
            colour, points = TANGO_COLOURS[layer[1]], layer[2]
            fill = Image(w, h)
            n = 4  # samples a pixel side: the ridge's edge is smoothed
            for x in range(w):
                tops = [ridge_height(points, x + (i + 0.5) / n) for i in range(n)]
                for y in range(int(min(tops)), h):
                    inside = sum(1 for top in tops for j in range(n) if y + (j + 0.5) / n >= top)
                    if inside:
                        fill.rows[y][x] = colour + (round(255 * inside / (n * n)),)
            image.over(fill, 0, 0)
        else:
            raise SystemExit(f'unknown layer {kind}')
    return image


def make_icons():
    os.makedirs(os.path.join(HERE, 'icons'), exist_ok=True)
    for name, (_, source, changes) in ICONS.items():
        write_png(picture(source, 32, changes), os.path.join(HERE, 'icons', name + '.png'))


def make_ribbon():
    os.makedirs(os.path.join(HERE, 'bitmaps'), exist_ok=True)
    strip = Image(16 * RIBBON_SIZE, 16)
    for n, (_, source, changes) in RIBBON.items():
        strip.over(picture(source, 16, changes), (n - 1) * 16, 0)
    write_png(strip, os.path.join(HERE, 'bitmaps', 'RIBBON16X16.png'))


def make_bitmaps():
    os.makedirs(os.path.join(HERE, 'bitmaps'), exist_ok=True)
    for name, (_, size, layers) in BITMAPS.items():
        write_png(scene(size, layers), os.path.join(HERE, 'bitmaps', name + '.png'))


def source_text(source, changes):
    words = {'hue': 'hue turned', 'tint': 'tinted', 'badge': 'with the badge'}
    hue = lambda a: f'{a[0]} to {a[1]} degrees' + (f', lightened {a[2]}' if a[2] else '')
    shown = {'hue': hue, 'tint': lambda a: '#%02x%02x%02x' % a,
             'badge': lambda a: a[0] + (f' (hue {hue(a[1])})' if a[1] else '')}
    extra = [f'{words[c]} {shown[c](a)}' for c, a in changes]
    return ', '.join([source] + extra)


def print_tables():
    print('| Image | Buttons | Tango picture (16 x 16) |\n|---|---|---|')
    for n, (use, source, changes) in sorted(RIBBON.items()):
        print(f'| {n} | {use} | {source_text(source, changes)} |')
    print('\n| Icon | Used for | Tango picture (32 x 32) |\n|---|---|---|')
    for name, (use, source, changes) in ICONS.items():
        print(f'| {name} | {use} | {source_text(source, changes)} |')
    print('\n| Picture | Shown in | Size | Made of |\n|---|---|---|---|')
    for name, (use, (w, h), layers) in BITMAPS.items():
        pictures = [layer[1] for layer in layers if layer[0] == 'picture']
        colours = []
        for layer in layers:
            names = [c for _, c in layer[1]] if layer[0] == 'sky' else \
                [layer[3]] if layer[0] == 'light' else [layer[1]] if layer[0] == 'ridge' else []
            colours += [c for c in names if c not in colours]
        print(f'| {name} | {use} | {w} x {h} | {", ".join(pictures)} on the Tango colours '
              f'{", ".join(colours)} |')


if __name__ == '__main__':
    if sys.argv[1:] == ['--table']:
        print_tables()
    else:
        make_icons()
        make_ribbon()
        make_bitmaps()
