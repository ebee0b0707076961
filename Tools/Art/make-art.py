#!/usr/bin/env python3
"""Draws the artwork of the three bundles as SVG files, one per image name.

    python3 Tools/Art/make-art.py            # rewrites every drawing in place

The application's theme images go to Pellora/Resources/Theme/ in both backgrounds: the dark
drawing under the plain name and the light one under "<name>_white". The agent's menu and
status images go to PerchApp/Resources/images/ (its menus are light), the data source's
settings-window images to T20/Resources/ (a light window). The sizes are the sizes the
windows are laid out for; the drawings are flat: solid faces, one-pixel edges, round strokes.
"""
import math
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

BLUE = "#2f7ad8"
RED = "#c8463c"

DARK = dict(
    background="#313236", background_scan="#3d3e43", background_left="#27282b", band="#45464c",
    bar="#2a2b2f", face_grey="#595a60", face_grey_sel="#48494e", face_black="#1e1f22",
    face_black_sel="#141517", edge="#121315", focus="#8cc0ff", glyph="#e8e8ea", input="#3a3b40",
    input_black="#18191b", track="#18191b", knob="#9a9ba0", hud="#26272a", hud_edge="#55565b",
    plate="#4a4b51", light=False,
)
LIGHT = dict(
    background="#e6e7ea", background_scan="#d4d5d9", background_left="#f3f3f5", band="#cdced3",
    bar="#d9dadd", face_grey="#f7f7f8", face_grey_sel="#dcdde1", face_black="#bbbcc1",
    face_black_sel="#a6a7ad", edge="#8c8d92", focus="#3d8ae6", glyph="#38393d", input="#ffffff",
    input_black="#e9e9ec", track="#909196", knob="#fafafa", hud="#f2f2f3", hud_edge="#a3a4a8",
    plate="#c9cace", light=True,
)


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n{body}</svg>\n')


def rect(x, y, w, h, fill, rx=0, stroke=None, sw=1.0, opacity=None):
    s = f'<rect x="{x:g}" y="{y:g}" width="{w:g}" height="{h:g}"'
    if rx:
        s += f' rx="{rx:g}" ry="{rx:g}"'
    s += f' fill="{fill}"'
    if stroke:
        s += f' stroke="{stroke}" stroke-width="{sw:g}"'
    if opacity is not None:
        s += f' opacity="{opacity:g}"'
    return s + '/>\n'


def circle(cx, cy, r, fill, stroke=None, sw=1.0, opacity=None):
    s = f'<circle cx="{cx:g}" cy="{cy:g}" r="{r:g}" fill="{fill}"'
    if stroke:
        s += f' stroke="{stroke}" stroke-width="{sw:g}"'
    if opacity is not None:
        s += f' opacity="{opacity:g}"'
    return s + '/>\n'


def path(d, stroke=None, fill="none", sw=1.5, opacity=None, dash=None):
    s = f'<path d="{d}" fill="{fill}"'
    if stroke:
        s += f' stroke="{stroke}" stroke-width="{sw:g}" stroke-linecap="round" stroke-linejoin="round"'
    if dash:
        s += f' stroke-dasharray="{dash}"'
    if opacity is not None:
        s += f' opacity="{opacity:g}"'
    return s + '/>\n'


def group(body, dx=0.0, dy=0.0, k=1.0):
    return f'<g transform="translate({dx:g},{dy:g}) scale({k:g})">\n{body}</g>\n'


def gradient(ident, start, end, x2, y2, start_opacity=1.0, end_opacity=1.0):
    return (f'<defs><linearGradient id="{ident}" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="{x2}" y2="{y2}">'
            f'<stop offset="0" stop-color="{start}" stop-opacity="{start_opacity:g}"/>'
            f'<stop offset="1" stop-color="{end}" stop-opacity="{end_opacity:g}"/>'
            f'</linearGradient></defs>\n')


def vgradient(ident, top, bottom, h, top_opacity=1.0, bottom_opacity=1.0):
    return gradient(ident, top, bottom, 0, h, top_opacity, bottom_opacity)


def arc_arrow(cx, cy, r, a0, a1, c, sw=1.5):
    """An arc from angle a0 to a1 (degrees, y down, clockwise positive) with a head at a1."""
    def pt(a):
        return cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))
    x0, y0 = pt(a0)
    x1, y1 = pt(a1)
    sweep = 1 if a1 > a0 else 0
    large = 1 if abs(a1 - a0) > 180 else 0
    d = f"M{x0:.2f} {y0:.2f}A{r:g} {r:g} 0 {large} {sweep} {x1:.2f} {y1:.2f}"
    direction = 1 if sweep else -1
    tangent = math.radians(a1 + 90 * direction)
    tx, ty = math.cos(tangent), math.sin(tangent)
    head = 2.6
    for side in (-1, 1):
        bx = x1 - head * tx + side * head * 0.8 * -ty
        by = y1 - head * ty + side * head * 0.8 * tx
        d += f"M{x1:.2f} {y1:.2f}L{bx:.2f} {by:.2f}"
    return path(d, c, sw=sw)


def gear(c, cx=8.0, cy=8.0, outer=6.0, inner=4.6, teeth=8, hole=1.9):
    points = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        r = outer if (i % 4) in (0, 1) else inner
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    d = "M" + "L".join(f"{x:.2f} {y:.2f}" for x, y in points) + "Z"
    return path(d, c, sw=1.3) + circle(cx, cy, hole, "none", c, 1.3)


PAGE = "M4 2.5H9.5L12.5 5.5V13.5H4Z"
PAGE_FOLD = "M9.5 2.5V5.5H12.5"
DOC_EDGE = "#8a8b90"


def glyph(name, c):
    """A glyph on a 16-unit grid in colour c."""
    has = lambda k: k in name
    if has("zoom_in") or has("ZoomIn"):
        return circle(7, 7, 4.4, "none", c, 1.5) + path("M10.3 10.3L13.6 13.6M5 7H9M7 5V9", c)
    if has("zoom_out") or has("ZoomOut"):
        return circle(7, 7, 4.4, "none", c, 1.5) + path("M10.3 10.3L13.6 13.6M5 7H9", c)
    if has("fit_screen"):
        return (path("M2.5 5.5V2.5H5.5M10.5 2.5H13.5V5.5M13.5 10.5V13.5H10.5M5.5 13.5H2.5V10.5", c)
                + rect(5.5, 5.5, 5, 5, c, 0.8, opacity=0.55))
    if has("rotate_-90"):
        return arc_arrow(8, 8.5, 4.8, 30, -240, c)
    if has("rotate_+90"):
        return arc_arrow(8, 8.5, 4.8, 150, 420, c)
    if has("rotate_180"):
        return path("M3.2 12.5V8.5A4.8 4.8 0 0 1 12.8 8.5V12.5M10.6 10.3L12.8 12.5L15 10.3", c)
    if has("cancel_scan"):
        return circle(8, 8, 6, "none", c, 1.5) + path("M5.6 5.6L10.4 10.4M10.4 5.6L5.6 10.4", c)
    if has("cancel") or has("error"):
        return path("M4.5 4.5L11.5 11.5M11.5 4.5L4.5 11.5", c, sw=1.8)
    if has("continue_scan"):
        return path(PAGE + PAGE_FOLD, c) + path("M8.2 7.5V12M6 9.75H10.4", c)
    if has("save_to") or has("save_scan"):
        return path("M8 2.5V9.5M5 6.8L8 9.8L11 6.8M3 10.5V13.5H13V10.5", c)
    if has("themes"):
        return circle(8, 8, 5.6, "none", c, 1.5) + path("M8 2.4A5.6 5.6 0 0 1 8 13.6Z", fill=c)
    if has("general") or has("pref"):
        return gear(c)
    if has("email") or has("attach"):
        return rect(2.5, 4, 11, 8.5, "none", 1.2, c, 1.5) + path("M3 4.8L8 8.8L13 4.8", c)
    if has("print_option"):
        return (path("M4.5 6V2.5H11.5V6", c) + rect(2.5, 6, 11, 5, "none", 1.2, c, 1.5)
                + circle(5.5, 13.5, 0.9, c) + circle(8, 13.5, 0.9, c) + circle(10.5, 13.5, 0.9, c))
    if has("print"):
        return (path("M4.5 6V2.5H11.5V6", c) + rect(2.5, 6, 11, 5.5, "none", 1.2, c, 1.5)
                + path("M4.8 9.5H11.2V13.5H4.8Z", c, fill="none") + circle(11.3, 7.9, 0.7, c))
    if has("open_by_app"):
        return (rect(2.5, 3, 11, 10, "none", 1.5, c, 1.5) + path("M2.8 5.8H13.2", c, sw=1.2)
                + path("M6.2 11L10 7.3M7.2 7.3H10V10.1", c))
    if has("open_menu"):
        return path("M4.5 6.5L8 10L11.5 6.5", c, sw=1.6)
    if has("_add"):
        return path("M8 3.5V12.5M3.5 8H12.5", c, sw=1.8)
    if has("back"):
        return path("M10 3.5L5.5 8L10 12.5", c, sw=1.8)
    if has("device_button"):
        return (rect(2, 6.5, 12, 6, "none", 1.3, c, 1.5) + path("M4 4.5H12", c)
                + circle(11, 9.5, 1.2, c))
    if has("no_button"):
        return circle(8, 8, 5.3, "none", c, 1.5) + path("M4.3 11.7L11.7 4.3", c)
    if has("first_scan"):
        return circle(8, 8, 6, "none", c, 1.5) + path("M6.5 5.2L11 8L6.5 10.8Z", fill=c)
    if has("save_as_file"):
        return path(PAGE + PAGE_FOLD, c) + path("M8.2 6.8V11.6M6.3 9.8L8.2 11.7L10.1 9.8", c)
    if has("output_settings"):
        return path("M3.5 2.5H9L11.5 5V8M3.5 2.5V13.5H8", c) + path("M9.5 11.5H14.5M12.3 9.3L14.5 11.5L12.3 13.7", c)
    if has("scanner_setting"):
        return (rect(2, 7.5, 12, 5.5, "none", 1.3, c, 1.5) + path("M3.5 5.5L12.5 3.5", c)
                + path("M4.5 10.2H8.5", c) + circle(11, 10.2, 1.1, c))
    if has("usb"):
        return (path("M8 2.2V12.3M8 9.3L4.6 7.1V5.3M8 7.6L11.4 5.9V4.4M6.6 3.8L8 2.2L9.4 3.8", c, sw=1.3)
                + circle(8, 13, 1.5, c) + circle(4.6, 4.8, 1.1, c) + rect(10.5, 3.1, 1.8, 1.8, c))
    if has("success"):
        return path("M4 8.4L6.9 11.2L12 5.2", c, sw=1.9)
    if has("attention"):
        return path("M8 4V9.2", c, sw=1.9) + circle(8, 11.9, 1.1, c)
    return circle(8, 8, 5, "none", c, 1.5)


def document(band):
    return (path(PAGE, DOC_EDGE, fill="#ffffff", sw=1.0) + path(PAGE_FOLD, DOC_EDGE, sw=1.0)
            + rect(2.5, 8.5, 8.5, 4, band, 0.8))


def badge(name, t):
    """The menus' round marks: the scanner key a job is bound to, and the free scan."""
    body = circle(8, 8, 7, BLUE)
    if "device_button" in name:
        return body + rect(3.5, 6.5, 9, 5, "none", 1.2, "#ffffff", 1.3) + circle(10.2, 9, 1, "#ffffff") + path("M5 4.8H11", "#ffffff", sw=1.2)
    return body + path("M6.3 4.8L11.2 8L6.3 11.2Z", fill="#ffffff")


def mode_icon(name, t):
    """The 24-point colour-mode, size and page-side icons, on a 16 grid."""
    e = t["glyph"]
    if name == "ZQV_Mode_C_E":
        return (circle(6.2, 6.5, 3.6, "#e0483e", opacity=0.9) + circle(9.8, 6.5, 3.6, "#3aa85c", opacity=0.9)
                + circle(8, 9.8, 3.6, "#2f7ad8", opacity=0.9))
    if name == "ZQV_Mode_G_E":
        return (rect(2.5, 3, 3.7, 10, "#3c3d41") + rect(6.2, 3, 3.6, 10, "#85868b") + rect(9.8, 3, 3.7, 10, "#cfd0d4")
                + rect(2.5, 3, 11, 10, "none", 1.2, e, 1.0))
    if name == "ZQV_Mode_B_E":
        return (rect(2.5, 3, 11, 10, "#ffffff", 1.2) + path("M8 3H12.3A1.2 1.2 0 0 1 13.5 4.2V11.8A1.2 1.2 0 0 1 12.3 13H8Z", fill="#1b1c1f")
                + rect(2.5, 3, 11, 10, "none", 1.2, e, 1.0))
    if name == "ZQV_Mode_A_E":
        return (rect(2.5, 3, 11, 10, "#bfc0c4", 1.2) + path("M2.5 4.2A1.2 1.2 0 0 1 3.7 3H13.5L2.5 13Z", fill="#2f7ad8")
                + path("M2.5 7.5L7.3 3H10L2.5 9.9Z", fill="#e0483e") + rect(2.5, 3, 11, 10, "none", 1.2, e, 1.0))
    if name == "ZQV_SIZE_VH_E":
        return (rect(3.5, 2.5, 9, 11, "none", 1, e, 1.2)
                + path("M5.5 8H10.5M6.7 6.8L5.5 8L6.7 9.2M9.3 6.8L10.5 8L9.3 9.2M8 4.8V11.2M6.8 6L8 4.8L9.2 6M6.8 10L8 11.2L9.2 10", e, sw=1.1))
    if name == "RDV_READ_Skip_E":
        return (path(PAGE, e, sw=1.2) + path("M5.5 7H10.5M5.5 9.5H9", e, sw=1.0, opacity=0.5)
                + path("M3 13.8L13.4 3.2", "#e0483e", sw=1.6))
    if name == "RDV_READ_Simplex_E":
        return path(PAGE + PAGE_FOLD, e, sw=1.2) + path("M5.8 7.5H10.5M5.8 9.5H10.5M5.8 11.5H9", e, sw=1.0)
    if name == "RDV_READ_Duplex_E":
        return (path("M2.5 4.5V12.5H8.5", e, sw=1.2)
                + path("M5 1.5H10.5L13.5 4.5V11H5Z", e, fill=t["background"], sw=1.2)
                + path("M7 5.5H11.5M7 7.5H11.5M7 9.5H10", e, sw=1.0))
    return None


PREFS_PLATES = {"general": "#6b7686", "email": BLUE, "themes": "#8a5cc7"}


def prefs_icon(name, t):
    """The preferences window's tool-bar pictures: a coloured plate with a white glyph, which
    reads on the window's light tool bar and on the dark background alike."""
    kind = next(k for k in PREFS_PLATES if "32pix_" + k in name)
    plate = PREFS_PLATES[kind]
    if "_selected" in name:
        plate = {"#6b7686": "#4f5866", BLUE: "#245fa8", "#8a5cc7": "#6c45a1"}[plate]
    body = rect(2, 2, 28, 28, plate, 7)
    if "_focus" in name:
        body += rect(1, 1, 30, 30, "none", 8, t["focus"], 2)
    return svg(32, 32, body + group(glyph(kind, "#ffffff"), 5, 5, 1.375))


def icon(size, name, t):
    """A square tool icon with its focus and selected looks."""
    if any(name.startswith("32pix_" + k) for k in PREFS_PLATES):
        return prefs_icon(name, t)
    focus = "_focus" in name
    selected = "_selected" in name
    c = t["focus"] if focus else t["glyph"]
    body = ""
    if selected:
        body += rect(1, 1, size - 2, size - 2, t["glyph"], 5 if size > 20 else 3, opacity=0.2)
    special = mode_icon(name, t)
    formats = {"16pix_pdf": "#d9463b", "16pix_tif": "#3a9a5b", "16pix_jpg": "#e39a2b"}
    if name in formats:
        special = document(formats[name])
    if name.startswith("16pix_device_button") or name.startswith("16pix_first_scan"):
        special = badge(name, t)
    grid = special if special is not None else glyph(name, c)
    if size == 16:
        body += grid
    else:
        k = {24: 1.25, 32: 1.5}.get(size, size / 16 * 0.75)
        off = (size - 16 * k) / 2
        body += group(grid, off, off, k)
    return svg(size, size, body)


def alert(name):
    size = 48
    if name == "attention":
        plate = path("M24 5.5L44 41.5H4Z", fill="#e8a427", stroke="#e8a427", sw=5)
        mark = group(glyph("attention", "#ffffff"), 8, 9, 2.0)
    elif name == "error":
        plate = circle(24, 24, 21, "#d64545")
        mark = group(glyph("error", "#ffffff"), 8, 8, 2.0)
    else:
        plate = circle(24, 24, 21, "#3aa45c")
        mark = group(glyph("success", "#ffffff"), 8, 8, 2.0)
    return svg(size, size, plate + mark)


def accent_of(name):
    if "red" in name:
        return RED
    if "blue" in name:
        return BLUE
    return None


def three_slice(name, t, end, mid, h, radius, face, edge, right=None, y=1.5):
    right = end if right is None else right
    piece = 0 if "left" in name else 2 if "right" in name else 1
    width = end if piece == 0 else right if piece == 2 else mid
    pad = 40
    x = 0.5 if piece == 0 else -pad
    x2 = width - 0.5 if piece == 2 else width + pad
    sw = 1.5 if "_focus" in name else 1.0
    # Symmetric top to bottom: the engine tiles middle pieces upside down.
    return svg(width, h, rect(x, y, x2 - x, h - 2 * y, face, radius, edge, sw))


def control_look(name, t):
    accent = accent_of(name)
    black = "black" in name
    sel = "selected" in name or "_sel" in name
    if accent:
        face = accent
    elif black:
        face = t["face_black_sel"] if sel else t["face_black"]
    else:
        face = t["face_grey_sel"] if sel else t["face_grey"]
    # Black controls stand on the HUD's dark panel: their rim is the panel's own edge tone,
    # or they would not show at all.
    edge = t["focus"] if "_focus" in name else (t["hud_edge"] if black else t["edge"])
    return face, edge


def spinner(index, t):
    base = "#303134" if t["light"] else "#f0f0f2"
    body = ""
    for i in range(12):
        age = (index - i + 12) % 12
        a = math.radians(i * 30 - 90)
        x0, y0 = 16 + 7 * math.cos(a), 16 + 7 * math.sin(a)
        x1, y1 = 16 + 13 * math.cos(a), 16 + 13 * math.sin(a)
        body += path(f"M{x0:.2f} {y0:.2f}L{x1:.2f} {y1:.2f}", base, sw=2.5, opacity=round((255 - age * 18) / 255, 3))
    return svg(32, 32, body)


def theme_image(name, t):
    """The drawing of one theme image under background t (name without "_white")."""
    starts = name.startswith
    light = t["light"]
    if name in ("background", "background_scan", "background_left_column"):
        key = {"background": "background", "background_scan": "background_scan",
               "background_left_column": "background_left"}[name]
        return svg(32, 32, rect(0, 0, 32, 32, t[key]))
    if name == "shadow_right":
        return svg(6, 32, gradient("s", "#000000", "#000000", 6, 0, 0.05, 0.35) + rect(0, 0, 6, 32, "url(#s)"))
    if starts("band_bkd_option_"):
        band = t["band"]
        if name.endswith("arrow"):
            return svg(20, 10, path("M0 10L10 0L20 10Z", fill=band))
        h = 8 if name.endswith("mid") else 12
        body = rect(0, 0, 32, h, band)
        if name.endswith("top"):
            body += rect(0, 0, 32, 1, "#ffffff", opacity=0.3 if light else 0.1)
        if name.endswith("bottom"):
            body += rect(0, h - 1, 32, 1, "#000000", opacity=0.2)
        return svg(32, h, body)
    if starts("vert_slider_") or starts("horiz_slider_"):
        vertical = starts("vert")
        piece = 1 if name.endswith("mid") else 0 if (name.endswith("top") or name.endswith("left")) else 2
        knob = "#000000" if light else "#ffffff"
        if vertical:
            body = rect(1, 1 - piece * 4, 6, 10, knob, 3, opacity=0.42)
            return svg(8, 4, body)
        body = rect(1 - piece * 4, 1, 10, 6, knob, 3, opacity=0.42)
        return svg(4, 8, body)
    if starts("preview_page"):
        if "cross" in name:
            plate = "#d64545" if "focus" in name else "#808186"
            return svg(16, 16, circle(8, 8, 7, plate) + group(glyph("cancel", "#ffffff"), 3, 3, 0.625))
        if name == "preview_page_border":
            return svg(72, 96, rect(4.5, 4.5, 63, 87, "none", 0, "#909196" if light else "#1a1b1d", 1))
        accent = accent_of(name)
        body = rect(2, 2, 68, 92, accent if accent else "#000000", 2, opacity=None if accent else 0.16)
        body += rect(5, 5, 62, 86, "#ffffff")
        return svg(72, 96, body)
    if starts("preview_top_") or starts("top_selector_innershadow"):
        bar = t["bar"]
        if "center_arrow" in name:
            c = accent_of(name) or "#808186"
            if "selected" in name:
                c = {"#2f7ad8": "#245fa8", "#c8463c": "#9c362f"}.get(c, c)
            elif "focus" in name:
                c = {"#2f7ad8": "#5b98e4", "#c8463c": "#d76a61"}.get(c, c)
            return svg(24, 46, path("M2 20H22L12 44Z", fill=c, stroke=c, sw=1.5))
        if "arrow" in name:
            c = t["glyph"]
            if "selected" in name:
                c = "#8a8b90" if not light else "#1f2023"
            elif "focus" in name:
                c = t["focus"]
            chevron = "M10 3.5L5.5 8L10 12.5" if "left" in name else "M6 3.5L10.5 8L6 12.5"
            return svg(30, 46, rect(0, 18, 30, 28, bar) + group(path(chevron, c, sw=1.8), 3, 20, 1.5))
        selector = "selector" in name or "innershadow" in name
        w = 4 if "mid" in name else 10
        face = bar
        if selector:
            face = "#3f4045" if not light else "#e9eaed"
        body = rect(0, 18, w, 28, face)
        if "innershadow" in name:
            body += rect(0, 18, w, 3, "#000000", opacity=0.18)
        return svg(w, 46, body)
    if starts("32pix_"):
        return icon(32, name, t)
    if starts("24pix_") or starts("ZQV_") or starts("RDV_"):
        return icon(24, name, t)
    if starts("16pix_"):
        return icon(16, name, t)
    if starts("tool_bar_"):
        return three_slice(name, t, 8, 4, 40, 6, t["bar"], t["edge"], y=0.5)
    if name == "preview_tool_bar_separator":
        return svg(2, 32, rect(0, 4, 1, 24, "#000000", opacity=0.35) + rect(1, 4, 1, 24, "#ffffff", opacity=0.12))
    if name in ("attention", "error", "success"):
        return alert(name)
    if starts("spinner_"):
        return spinner(int(name[8:]), t)
    if name == "popup":
        body = ""
        for i in range(6, 0, -1):
            body += rect(28 - i, 24 - i + 3, 83 + 2 * i, 83 + 2 * i, "#000000", 10 + i, opacity=0.04)
        body += rect(28, 24, 83, 83, t["hud"], 10, t["hud_edge"], 1)
        return svg(140, 140, body)
    if name == "pop_up_shadow":
        return svg(240, 56, vgradient("g", "#ffffff", "#ffffff", 56, 0.75 if light else 0.12, 0)
                   + rect(0, 0, 240, 56, "url(#g)"))
    if starts("updown_"):
        accent = accent_of(name)
        face = accent or t["face_grey"]
        edge = t["focus"] if "focus" in name else t["edge"]
        up = "up_up" in name or name.startswith("updown_up")
        arrow_c = "#ffffff" if accent else t["glyph"]
        shape = rect(0.5, 0.5, 12, 12, face, 3, edge) if up else rect(0.5, -1.5, 12, 12, face, 3, edge)
        arrow = "M3.5 7.5H9.5L6.5 3.5Z" if up else "M3.5 3.5H9.5L6.5 7.5Z"
        return svg(13, 11, shape + path(arrow, fill=arrow_c))
    if starts("jpeg_settings_slider_"):
        if "button" in name:
            edge = t["focus"] if "focus" in name else t["track"]
            return svg(21, 12, rect(1, 1, 19, 10, t["knob"], 4, edge, 1.5 if "focus" in name else 1))
        which = int(name[-1])
        h = 3 if which == 3 else 4 if which == 2 else 6
        if which == 3:
            return svg(21, 3, rect(0, 1, 21, 1, t["track"]))
        return svg(21, h, rect(8, 0, 5, h, t["track"]))
    if starts("scan_button_"):
        # The main window's start button, 120 by 44, its title drawn over the picture.
        accent = accent_of(name)
        face = accent
        if "selected" in name:
            face = {"#2f7ad8": "#245fa8", "#c8463c": "#9c362f"}[accent]
        focus = "focus" in name
        body = rect(1, 1, 118, 42, face, 21, t["focus"] if focus else t["edge"], 2 if focus else 1)
        body += rect(4, 4, 112, 36, "none", 18, "#ffffff", 1, opacity=0.25)
        return svg(120, 44, body)
    if starts("button_round_"):
        face, edge = control_look(name, t)
        return svg(28, 28, circle(14, 14, 13, face, edge, 2 if "focus" in name else 1))
    if starts("button_add"):
        plate = "#606166" if "selected" in name else "#808186"
        if "focus" in name:
            plate = BLUE
        return svg(22, 22, circle(11, 11, 10, plate) + group(glyph("_add", "#ffffff"), 3, 3, 1.0))
    if starts("radio_"):
        face, edge = control_look(name, t)
        body = circle(8, 8, 6.5, face, edge, 1.5 if "focus" in name else 1)
        if "_on" in name:
            body += circle(8, 8, 3, t["glyph"])
        return svg(16, 16, body)
    if starts("left_column_"):
        accent = accent_of(name) or BLUE
        return svg(8, 24, rect(0, 0, 8, 24, accent, opacity=1 if "focus" in name else 0.55))
    if starts("textinput_"):
        black = "black" in name or name[-3:] in ("-87", "-88", "-89")
        face = t["input_black"] if black else t["input"]
        edge = t["focus"] if "focus" in name else t["edge"]
        return three_slice(name, t, 5, 4, 22, 3, face, edge)
    if starts("button_grey") or starts("button_red") or starts("button_blue"):
        face, edge = control_look(name, t)
        return three_slice(name, t, 8, 4, 24, 6, face, edge)
    if starts("control_"):
        face, edge = control_look(name, t)
        return three_slice(name, t, 6, 4, 22, 4, face, edge, right=24)
    if name == "open_menu":
        return svg(41, 41, rect(0.5, 0.5, 40, 40, t["hud"], 6, t["hud_edge"], 1))
    if name == "top":
        page = (path("M16 9H28L34 15V39H16Z", DOC_EDGE, fill="#ffffff", sw=1)
                + path("M20 20H30M20 24H30M20 28H30M20 32H26", "#b8b9be", sw=1.5))
        return svg(48, 48, circle(24, 24, 22, t["plate"]) + page + rect(10, 22.5, 28, 2, BLUE, 1, opacity=0.85))
    if name == "usb":
        return icon(16, "usb", t)
    if name in ("general_16", "general_32"):
        return plugin_icon(16 if name.endswith("16") else 32)
    raise KeyError(name)


def plugin_icon(size):
    k = size / 16
    d = ("M3 6H6A2 2 0 1 1 10 6H13V9A2 2 0 1 1 13 13V14H3V11A2 2 0 1 0 3 7Z")
    return svg(size, size, group(path(d, "#4f6580", fill="#8fa4bd", sw=1.0), 0, 0, k))


def app_icon():
    body = vgradient("a", "#3d8ae6", "#2563b8", 128)
    body += rect(6, 6, 116, 116, "url(#a)", 26)
    body += path("M40 22H78L92 36V92H40Z", fill="#ffffff")
    body += path("M78 22V36H92", fill="#d7e6f8")
    body += path("M50 48H82M50 58H82M50 68H74", "#9bbde8", sw=4)
    body += rect(22, 84, 84, 22, "#1d2b3d", 8)
    body += rect(30, 80, 68, 5, "#7fd3ff", 2.5)
    body += circle(94, 95, 3.5, "#7fd3ff")
    return svg(128, 128, body)


def agent_icon():
    body = rect(6, 6, 116, 116, "#1f2a38", 26)
    body += rect(24, 62, 80, 30, "#3d8ae6", 8)
    body += path("M38 62V34H80L90 44V62", "#ffffff", fill="#ffffff", sw=4)
    body += circle(92, 77, 5, "#ffffff")
    body += rect(34, 74, 40, 5, "#ffffff", 2.5, opacity=0.7)
    return svg(128, 128, body)


def settings_icon():
    body = rect(6, 6, 116, 116, "#eef1f5", 26, "#b9c2cf", 2)
    body += rect(22, 58, 84, 34, "#3a4250", 8)
    body += rect(30, 52, 68, 8, "#2f7ad8", 3)
    body += circle(92, 75, 4, "#7fd3ff")
    body += group(gear("#2f7ad8"), 44, 14, 2.5)
    return svg(128, 128, body)


def tray_icon(enabled):
    plate = BLUE if enabled else "#8a8b90"
    body = rect(0.5, 0.5, 15, 15, plate, 3.5)
    body += path("M4.5 7V3.5H10L11.5 5V7", "#ffffff", fill="none", sw=1.2)
    body += rect(2.5, 7, 11, 5.5, "#ffffff", 1.5, opacity=1 if enabled else 0.8)
    body += circle(11, 9.8, 1, plate)
    return svg(16, 16, body)


# ---- the data source's settings window (a light window) ---------------------------------

T20_GLYPH = "#3a3b3f"
T20_GREY = "#a9aaae"


def t20_tool(stem, c):
    if stem == "TPL_ZoomIn":
        g = glyph("zoom_in", c)
    elif stem == "TPL_ZoomOut":
        g = glyph("zoom_out", c)
    elif stem == "TPL_DragSwitch":
        g = (path("M4 4H12V12H4Z", c, sw=1.2, dash="2,1.5")
             + rect(2.5, 2.5, 3, 3, c) + rect(10.5, 10.5, 3, 3, c) + rect(10.5, 2.5, 3, 3, c) + rect(2.5, 10.5, 3, 3, c))
    elif stem == "TPL_GloveSwitch":
        g = hand(c, "none", open_hand=True, sw=1.3)
    elif stem == "TPL_Info":
        g = circle(8, 8, 6.2, "none", c, 1.4) + path("M8 7.3V11.5", c, sw=1.6) + circle(8, 5, 0.95, c)
    else:
        g = (circle(8, 8, 6.2, "none", c, 1.4)
             + path("M6.1 6.4A1.95 1.95 0 1 1 8.9 8.1C8.3 8.4 8 8.8 8 9.5", c, sw=1.5) + circle(8, 11.6, 0.95, c))
    return svg(20, 20, group(g, 0.8, 0.8, 1.15))


def hand(stroke, fill, open_hand, sw=1.0):
    if open_hand:
        d = ("M5 9V4.2A1 1 0 0 1 7 4.2V8M7 7.5V3A1 1 0 0 1 9 3V7.5M9 7.8V3.8A1 1 0 0 1 11 3.8V8.5"
             "M11 8.5V5.8A1 1 0 0 1 13 5.8V10C13 12.5 11.5 14 9.2 14H8.3C6.8 14 5.9 13.3 5 12L3.1 9.2"
             "A1 1 0 0 1 4.7 8.1L5 8.6")
    else:
        d = ("M4.8 8.3A1 1 0 0 1 6.8 7.6V7A1 1 0 0 1 8.8 7V7.3A1 1 0 0 1 10.8 7.5V7.8A1 1 0 0 1 12.8 8.2"
             "V10.4C12.8 12.6 11.4 14 9.3 14H8.4C6.8 14 5.8 13.2 5.1 11.9L4.8 11Z")
    return path(d, stroke, fill=fill, sw=sw)


def t20_scan(stem, look):
    w, h = 76, 24
    faces = {"_N": "#f4f8fd", "_S": "#e3eefb", "_NF": "#f4f8fd", "_SF": "#e3eefb", "_G": "#f3f3f4", "_C": "#cfe0f6"}
    edge = "#c4c5c9" if look == "_G" else BLUE
    body = rect(0.75, 0.75, w - 1.5, h - 1.5, faces[look], 6, edge, 1.5 if look.endswith("F") else 1.0)
    if look.endswith("F"):
        body += rect(2.5, 2.5, w - 5, h - 5, "none", 4.5, BLUE, 1.0, opacity=0.45)
    return svg(w, h, body)


def t20_step(stem, c):
    if stem == "SPL_BrightnessHi":
        g = circle(8, 8, 2.8, c)
        for i in range(8):
            a = math.radians(i * 45)
            g += path(f"M{8 + 4.6 * math.cos(a):.2f} {8 + 4.6 * math.sin(a):.2f}L{8 + 6.6 * math.cos(a):.2f} {8 + 6.6 * math.sin(a):.2f}", c, sw=1.4)
    elif stem == "SPL_BirghtnessLow":
        g = circle(8, 8, 2.6, "none", c, 1.2)
        for i in range(8):
            a = math.radians(i * 45)
            g += path(f"M{8 + 4.4 * math.cos(a):.2f} {8 + 4.4 * math.sin(a):.2f}L{8 + 5.4 * math.cos(a):.2f} {8 + 5.4 * math.sin(a):.2f}", c, sw=1.2)
    elif stem == "SPL_ContrastHi":
        g = circle(8, 8, 6, "#ffffff", c, 1.3) + path("M8 2A6 6 0 0 1 8 14Z", fill=c)
    else:
        g = circle(8, 8, 6, "#ffffff", c, 1.3) + path("M8 2A6 6 0 0 1 8 14Z", fill=c, opacity=0.35)
    return svg(16, 16, g)


def cursor(stem):
    """Black shapes with a white rim, each centred on its hot spot."""
    def arrows(d, cx, cy):
        g = path(d, "#ffffff", sw=3.6) + path(d, "#000000", sw=1.5)
        return svg(18, 18, group(g, cx - 8, cy - 8, 1.0))
    if stem == "TPL_DragMouseULtoBR_N":
        return arrows("M3.5 3.5L12.5 12.5M3.5 7.5V3.5H7.5M12.5 8.5V12.5H8.5", 9, 9)
    if stem == "TPL_DragMouseURtoBL_N":
        return arrows("M12.5 3.5L3.5 12.5M8.5 3.5H12.5V7.5M3.5 8.5V12.5H7.5", 9, 9)
    if stem == "TPL_DragMouseV_N":
        return arrows("M8 2V14M5 5L8 2L11 5M5 11L8 14L11 11", 8, 9)
    if stem == "TPL_DragMouseH_N":
        return arrows("M2 8H14M5 5L2 8L5 11M11 5L14 8L11 11", 9, 9)
    if stem == "TPL_DragMouseCross_N":
        return arrows("M8 1.5V14.5M1.5 8H14.5M6 3.5L8 1.5L10 3.5M6 12.5L8 14.5L10 12.5M3.5 6L1.5 8L3.5 10M12.5 6L14.5 8L12.5 10", 8, 8)
    g = hand("#000000", "#ffffff", stem == "TPL_GloveMouse_pa_N", sw=1.1)
    return svg(18, 18, group(g, 0, 0, 1.0))


def line_link():
    return svg(4, 2, rect(0, 0, 4, 1, "#c3c4c8") + rect(0, 1, 4, 1, "#ffffff"))


# ---- names ----------------------------------------------------------------------------------

def table_names(path_):
    """The image names of the theme's part tables, read from the engine's source."""
    import re
    text = open(path_).read()
    names = []
    for m in re.finditer(r'\{\s*\d+\s*,\s*"([^"]+)"\s*,\s*(?:"([^"]+)"|nullptr)\s*\}', text):
        names.append(m.group(1))
        if m.group(2):
            names.append(m.group(2))
    return names


THEME_EXTRA = ["general_16", "general_32"]
PERCH_WHITE = ["16pix_attach_to_email", "16pix_device_button", "16pix_first_scan", "16pix_open_by_app",
               "16pix_print", "16pix_save_as_file"]
T20_TOOLS = ["TPL_ZoomIn", "TPL_ZoomOut", "TPL_DragSwitch", "TPL_GloveSwitch", "TPL_Info", "TPL_Help"]
T20_SCANS = ["SPL_Scan", "DTL_Scan", "SPN_Scan"]
T20_STEPS = ["SPL_BrightnessHi", "SPL_BirghtnessLow", "SPL_ContrastHi", "SPL_ContrastLow"]
T20_CURSORS = ["TPL_DragMouseULtoBR_N", "TPL_DragMouseURtoBL_N", "TPL_DragMouseV_N", "TPL_DragMouseH_N",
               "TPL_DragMouseCross_N", "TPL_GloveMouse_pa_N", "TPL_GloveMouse_gu_N"]


def write(folder, name, text):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".svg"), "w") as f:
        f.write(text)


def main():
    theme_dir = os.path.join(ROOT, "Pellora/Resources/Theme")
    names = sorted(set(table_names(os.path.join(ROOT, "Pellora/Sources/AppMVC/View/Theme/KdUI+Tables.cpp"))))
    for name in names:
        write(theme_dir, name, theme_image(name, DARK))
        write(theme_dir, name + "_white", theme_image(name, LIGHT))
    # The plug-in icons are asked for under one name whatever the background.
    for name in THEME_EXTRA:
        write(theme_dir, name, theme_image(name, DARK))
    write(os.path.join(ROOT, "Pellora/Resources"), "Pellora", app_icon())

    perch = os.path.join(ROOT, "PerchApp/Resources/images")
    for name in PERCH_WHITE:
        write(perch, name + "_white", icon(16, name, LIGHT))
    write(perch, "general_16", plugin_icon(16))
    write(perch, "pel_osx", tray_icon(True))
    write(perch, "pel_osx_disable", tray_icon(False))
    write(perch, "PerchApp", agent_icon())

    t20 = os.path.join(ROOT, "T20/Resources")
    for stem in T20_TOOLS:
        write(t20, stem + "_N", t20_tool(stem, T20_GLYPH))
        write(t20, stem + "_G", t20_tool(stem, T20_GREY))
    for stem in T20_SCANS:
        for look in ("_N", "_S", "_NF", "_SF", "_G", "_C"):
            write(t20, stem + look, t20_scan(stem, look))
    for stem in T20_STEPS:
        write(t20, stem + "_N", t20_step(stem, T20_GLYPH))
        write(t20, stem + "_G", t20_step(stem, T20_GREY))
    for stem in T20_CURSORS:
        write(t20, stem, cursor(stem))
    write(t20, "SPL_LineLink_N", line_link())
    write(t20, "T20", settings_icon())


if __name__ == "__main__":
    main()
