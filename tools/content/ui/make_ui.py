"""Draws the UI art: buttons, tab icons, frames, banners, number tiles, hold hints, dots, slider, spinner.

One flat style: rounded shapes, a coral accent, dark grey ink, light grey lines. Icons are lucide SVGs rendered
with rsvg-convert; everything else is drawn here with Pillow at four times the size and scaled down, so edges are
smooth. Usage: make_ui.py RESOURCES_DIR ICON_DIR FONT_BOLD
"""

import io
import os
import plistlib
import subprocess
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

ACCENT = (255, 111, 79)
ACCENT_LIGHT = (255, 226, 216)
INK = (58, 63, 75)
MUTED = (154, 160, 172)
LINE = (214, 218, 226)
WHITE = (255, 255, 255)
GREEN = (52, 186, 120)
SS = 4  # supersampling factor

# Category tags and their colours (frames of the category rows and their tiles).
CATEGORY_COLOURS = {
    "animal": (242, 153, 74),
    "fashion": (235, 87, 140),
    "food": (235, 87, 87),
    "fun": (155, 81, 224),
    "people": (86, 130, 230),
    "plant": (76, 175, 80),
    "valentine": (230, 60, 100),
    "cute": (247, 140, 180),
    "emoji": (242, 190, 40),
    "place": (40, 160, 190),
    "festival": (200, 70, 200),
    "game": (70, 90, 200),
    "new": ACCENT,
}


class Art:
    def __init__(self, resources, icon_dir, bold_font):
        self.resources = resources
        self.icon_dir = icon_dir
        self.bold_font = bold_font
        self.written = []

    # ---- primitives -------------------------------------------------------------------------------------------
    def icon(self, name, size, colour, stroke=2.0):
        with open(os.path.join(self.icon_dir, name + ".svg"), encoding="utf-8") as f:
            svg = f.read()
        svg = svg.replace("currentColor", "#%02x%02x%02x" % colour)
        svg = svg.replace('stroke-width="2"', 'stroke-width="%g"' % stroke)
        png = subprocess.run(
            ["rsvg-convert", "-w", str(size), "-h", str(size), "-f", "png"],
            input=svg.encode("utf-8"), capture_output=True, check=True).stdout
        return Image.open(io.BytesIO(png)).convert("RGBA")

    @staticmethod
    def canvas(w, h):
        return Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))

    @staticmethod
    def done(img):
        w, h = img.size
        return img.resize((w // SS, h // SS), Image.LANCZOS)

    @staticmethod
    def shadow(img, radius=3, offset=3, alpha=70):
        """A soft drop shadow under the opaque parts of img (same size, drawn below it)."""
        a = img.getchannel("A").point(lambda v: v * alpha // 255)
        sh = Image.new("RGBA", img.size, (0, 0, 0, 0))
        sh.putalpha(a)
        sh = sh.filter(ImageFilter.GaussianBlur(radius))
        out = Image.new("RGBA", img.size, (0, 0, 0, 0))
        out.alpha_composite(sh, (0, offset))
        out.alpha_composite(img)
        return out

    def save(self, rel, img):
        path = os.path.join(self.resources, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        img.save(path, optimize=True)
        self.written.append(rel)

    def paste_icon(self, img, name, colour, icon_size, stroke=2.2):
        ic = self.icon(name, icon_size, colour, stroke)
        x = (img.size[0] - icon_size) // 2
        y = (img.size[1] - icon_size) // 2
        img.alpha_composite(ic, (x, y))
        return img

    def circle_button(self, name, fill, ink, size=96, border=None, pressed=False):
        pad = 6
        c = self.canvas(size, size)
        d = ImageDraw.Draw(c)
        f = fill if not pressed else tuple(int(v * 0.85) for v in fill)
        box = [pad * SS, pad * SS, (size - pad) * SS, (size - pad) * SS]
        d.ellipse(box, fill=f + (255,), outline=(border + (255,)) if border else None, width=3 * SS if border else 0)
        img = self.done(c)
        inner = int(size * (0.42 if not pressed else 0.40))
        self.paste_icon(img, name, ink, inner)
        return self.shadow(img, radius=2, offset=2, alpha=60)

    # ---- assets -----------------------------------------------------------------------------------------------
    def white_cell(self):
        self.save("game/p001_mainScene/pixWhite.png", Image.new("RGBA", (128, 128), WHITE + (255,)))

    def number_tiles(self, count):
        for n in range(1, count + 1):
            text = str(n)
            c = Image.new("RGBA", (128 * SS, 128 * SS), WHITE + (255,))
            d = ImageDraw.Draw(c)
            d.rectangle([0, 0, 128 * SS - 1, 128 * SS - 1], outline=LINE + (255,), width=2 * SS)
            # Big and bold: at the zoom where numbers start to show a tile is about 20 pixels on screen.
            px = {1: 88, 2: 74, 3: 52}[len(text)] * SS
            font = ImageFont.truetype(self.bold_font, px)
            l, t, r, b = d.textbbox((0, 0), text, font=font)
            d.text(((128 * SS - (r - l)) / 2 - l, (128 * SS - (b - t)) / 2 - t), text, font=font, fill=INK + (255,))
            self.save("game/UI/number/numberBlock%03d.png" % n, self.done(c))

    def hold_hints(self):
        # hold02 is tinted with the selected colour: white disc with a grey rim so the rim reads darker.
        c = self.canvas(160, 160)
        d = ImageDraw.Draw(c)
        d.ellipse([8 * SS, 8 * SS, 152 * SS, 152 * SS], fill=(200, 200, 200, 255))
        d.ellipse([16 * SS, 16 * SS, 144 * SS, 144 * SS], fill=WHITE + (255,))
        self.save("game/UI/draw/hold02.png", self.shadow(self.done(c), radius=4, offset=3, alpha=80))
        # hold01 keeps its own colours: the finger point at the centre.
        c = self.canvas(56, 56)
        d = ImageDraw.Draw(c)
        d.ellipse([4 * SS, 4 * SS, 52 * SS, 52 * SS], fill=WHITE + (255,), outline=INK + (255,), width=5 * SS)
        d.ellipse([20 * SS, 20 * SS, 36 * SS, 36 * SS], fill=INK + (255,))
        self.save("game/UI/draw/hold01.png", self.done(c))

    def tab_buttons(self):
        tabs = {"pic": "images", "mine": "palette", "photo": "image-plus"}
        for tab, icon_name in tabs.items():
            for state in (0, 1):
                c = self.canvas(140, 100)
                if state:
                    ImageDraw.Draw(c).rounded_rectangle([10 * SS, 10 * SS, 130 * SS, 90 * SS], radius=40 * SS,
                                                        fill=ACCENT_LIGHT + (255,))
                img = self.done(c)
                self.paste_icon(img, icon_name, ACCENT if state else MUTED, 56, 2.2 if state else 2.0)
                self.save("game/UI/button/function_%s_%02d.png" % (tab, state), img)

    def brush_button(self):
        self.save("game/UI/button/paint_00.png", self.circle_button("paintbrush", WHITE, INK, 120, border=LINE))
        self.save("game/UI/button/paint_01.png", self.circle_button("paintbrush", ACCENT, WHITE, 120))
        for name, fill, border in (("num", ACCENT, WHITE), ("num_0", WHITE, LINE)):
            c = self.canvas(48, 48)
            ImageDraw.Draw(c).ellipse([2 * SS, 2 * SS, 46 * SS, 46 * SS], fill=fill + (255,),
                                      outline=border + (255,), width=3 * SS)
            self.save("game/UI/frame/%s.png" % name, self.done(c))

    def frames(self):
        for tag, colour in CATEGORY_COLOURS.items():
            # Title frame of a category row: a pill the white title sits on.
            c = self.canvas(320, 72)
            ImageDraw.Draw(c).rounded_rectangle([4 * SS, 4 * SS, 316 * SS, 68 * SS], radius=32 * SS,
                                                fill=colour + (255,))
            self.save("game/UI/frame/title_%s.png" % tag, self.done(c))
            # Tile frame: a rounded ring with a soft shadow; the picture shows through the middle.
            c = self.canvas(250, 250)
            ImageDraw.Draw(c).rounded_rectangle([8 * SS, 8 * SS, 242 * SS, 242 * SS], radius=28 * SS,
                                                outline=colour + (255,), width=7 * SS)
            self.save("game/UI/frame/shadow_%s.png" % tag, self.shadow(self.done(c), radius=3, offset=3, alpha=60))

    def banners(self):
        specs = {
            "banner_gallery": ((255, 140, 100), (255, 96, 140), ["palette", "paintbrush", "sparkles"]),
            "banner_import": ((86, 150, 240), (120, 90, 230), ["camera", "image-plus", "grid-3x3"]),
            "banner_countdown": ((60, 190, 140), (40, 150, 200), ["clock", "calendar-days", "gift"]),
        }
        for name, (top, bottom, icons) in specs.items():
            w, h = 620, 240
            grad = Image.new("RGBA", (w, h))
            for x in range(w):
                t = x / (w - 1)
                col = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,)
                ImageDraw.Draw(grad).line([(x, 0), (x, h)], fill=col)
            mask = self.canvas(w, h)
            ImageDraw.Draw(mask).rounded_rectangle([0, 0, w * SS - 1, h * SS - 1], radius=36 * SS, fill=(0, 0, 0, 255))
            mask = self.done(mask).getchannel("A")
            img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
            img.paste(grad, (0, 0), mask)
            # Big pale icons on the right; the left stays calm for a label.
            for i, icon_name in enumerate(icons):
                size = (150, 100, 80)[i]
                ic = self.icon(icon_name, size, WHITE, 1.6)
                ic.putalpha(ic.getchannel("A").point(lambda v: v * 200 // 255))
                pos = ((430, 45), (310, 20), (340, 140))[i]
                img.alpha_composite(ic, pos)
            self.save("game/UI/ads/%s.png" % name, img)

    def dots(self):
        for state, colour in ((0, LINE), (1, ACCENT)):
            c = self.canvas(28, 28)
            ImageDraw.Draw(c).ellipse([4 * SS, 4 * SS, 24 * SS, 24 * SS], fill=colour + (255,))
            self.save("game/UI/icon/turn_%02d.png" % state, self.done(c))

    def slider(self):
        c = self.canvas(480, 28)
        ImageDraw.Draw(c).rounded_rectangle([0, 0, 480 * SS - 1, 28 * SS - 1], radius=14 * SS, fill=ACCENT + (255,))
        self.save("game/UI/frame/bar_02.png", self.done(c))
        c = self.canvas(72, 72)
        ImageDraw.Draw(c).ellipse([8 * SS, 8 * SS, 64 * SS, 64 * SS], fill=WHITE + (255,), outline=ACCENT + (255,),
                                  width=6 * SS)
        self.save("game/UI/frame/slide.png", self.shadow(self.done(c), radius=3, offset=2, alpha=80))

    def spinner(self):
        size = 96
        c = self.canvas(size, size)
        d = ImageDraw.Draw(c)
        # Twelve dots fading round the circle; the whole picture turns, so the dots seem to chase.
        import math
        for i in range(12):
            a = math.radians(i * 30 - 90)
            r = 36 * SS
            cx, cy = size * SS / 2 + r * math.cos(a), size * SS / 2 + r * math.sin(a)
            rad = (5 + i * 0.4) * SS
            alpha = int(50 + 205 * i / 11)
            d.ellipse([cx - rad, cy - rad, cx + rad, cy + rad], fill=ACCENT + (alpha,))
        self.save("game/UI/loading.png", self.done(c))

    def menu_buttons(self):
        self.save("button/music_def_on.png", self.circle_button("volume-2", WHITE, INK, border=LINE))
        self.save("button/music_def_off.png", self.circle_button("volume-x", WHITE, MUTED, border=LINE))
        self.save("button/menu.png", self.circle_button("menu", WHITE, INK, border=LINE))
        self.save("button/menu_opened.png", self.circle_button("x", ACCENT, WHITE))

    def dialog_buttons(self):
        """The buttons layouts place (back, share, dialogs, import), each with a pressed look "_selected", as single
        files and packed into one sprite sheet for layouts that use frames."""
        buttons = {
            "back": ("arrow-left", WHITE, INK, LINE),
            "share": ("share-2", ACCENT, WHITE, None),
            "continue": ("play", ACCENT, WHITE, None),
            "restart": ("rotate-ccw", WHITE, INK, LINE),
            "delete": ("trash-2", WHITE, (220, 70, 70), LINE),
            "close": ("x", WHITE, INK, LINE),
            "yes": ("check", GREEN, WHITE, None),
            "no": ("x", WHITE, INK, LINE),
            "next": ("arrow-right", ACCENT, WHITE, None),
            "album": ("images", WHITE, INK, LINE),
            "camera": ("camera", WHITE, INK, LINE),
            "home": ("house", WHITE, INK, LINE),
            "jump": ("locate-fixed", WHITE, INK, LINE),
        }
        frames = {}
        for name, (icon_name, fill, ink, border) in buttons.items():
            for suffix, pressed in (("", False), ("_selected", True)):
                img = self.circle_button(icon_name, fill, ink, border=border, pressed=pressed)
                self.save("game/UI/button/%s%s.png" % (name, suffix), img)
                frames["%s%s.png" % (name, suffix)] = img
        # Marks on tiles and pens.
        for name, fill, icon_name, outline in (("complete", GREEN + (255,), "check", True),
                                               ("new", ACCENT + (255,), "sparkles", True),
                                               ("lock", (90, 96, 110, 230), "lock", False)):
            c = self.canvas(64, 64)
            ImageDraw.Draw(c).ellipse([2 * SS, 2 * SS, 62 * SS, 62 * SS], fill=fill,
                                      outline=(WHITE + (255,)) if outline else None, width=4 * SS if outline else 0)
            mark = self.paste_icon(self.done(c), icon_name, WHITE, 36, 2.6)
            self.save("game/UI/icon/%s.png" % name, mark)
            frames["%s.png" % name] = mark
        # Pen selection ring and swatch.
        c = self.canvas(110, 110)
        ImageDraw.Draw(c).ellipse([3 * SS, 3 * SS, 107 * SS, 107 * SS], outline=INK + (255,), width=6 * SS)
        self.save("game/UI/frame/cell_shadow.png", self.done(c))
        c = self.canvas(96, 96)
        ImageDraw.Draw(c).ellipse([2 * SS, 2 * SS, 94 * SS, 94 * SS], fill=WHITE + (255,))
        self.save("game/UI/frame/cell.png", self.done(c))
        self.sheet("game/UI/buttons", frames)

    def sheet(self, rel, frames):
        """Packs the frames on shelves into one texture and writes a format-2 sprite-sheet plist beside it."""
        items = sorted(frames.items(), key=lambda kv: (-kv[1].size[1], kv[0]))
        width = 512
        x = y = shelf = 0
        places = {}
        for name, img in items:
            w, h = img.size
            if x + w > width:
                x, y, shelf = 0, y + shelf + 2, 0
            places[name] = (x, y, w, h)
            x += w + 2
            shelf = max(shelf, h)
        height = (y + shelf + 3) // 4 * 4  # no power of two needed: sheets are drawn without mipmaps or repeat
        page = Image.new("RGBA", (width, height), (0, 0, 0, 0))
        plist_frames = {}
        for name, img in items:
            px, py, w, h = places[name]
            page.alpha_composite(img, (px, py))
            plist_frames[name] = {
                "frame": "{{%d,%d},{%d,%d}}" % (px, py, w, h),
                "offset": "{0,0}",
                "rotated": False,
                "sourceColorRect": "{{0,0},{%d,%d}}" % (w, h),
                "sourceSize": "{%d,%d}" % (w, h),
            }
        png_name = os.path.basename(rel) + ".png"
        self.save(rel + ".png", page)
        plist = {
            "frames": plist_frames,
            "metadata": {"format": 2, "textureFileName": png_name, "realTextureFileName": png_name,
                         "size": "{%d,%d}" % (width, height)},
        }
        with open(os.path.join(self.resources, rel + ".plist"), "wb") as f:
            plistlib.dump(plist, f, sort_keys=True)
        self.written.append(rel + ".plist")


def main():
    resources, icon_dir, bold_font = sys.argv[1:4]
    art = Art(resources, icon_dir, bold_font)
    art.white_cell()
    art.number_tiles(99)
    art.hold_hints()
    art.tab_buttons()
    art.brush_button()
    art.frames()
    art.banners()
    art.dots()
    art.slider()
    art.spinner()
    art.menu_buttons()
    art.dialog_buttons()
    print("ui art: %d files" % len(art.written))


if __name__ == "__main__":
    main()
