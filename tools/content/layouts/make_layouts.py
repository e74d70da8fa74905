#!/usr/bin/env python3
"""Writes the game's screen layouts (resources/game/json/) in the editor's 2.x format.

Each layout comes in two sizes: the phone one for the 768 x 1663 design area, and the "Pad" one for a tablet's
visible area (768 x 1024). A right-to-left language gets its own main layout in its language folder (which the game
searches first): the gallery mirrored, marked "rtl" on the "mainScene" panel so that the code mirrors what it places
itself. Run from the repository root: python3 tools/content/layouts/make_layouts.py
"""
import json
import os

OUT = os.path.join("resources", "game", "json")
PHONE = (768, 1663)
PAD = (768, 1024)
# Language folders whose gallery reads from right to left.
RIGHT_TO_LEFT = ["ar-sa"]


def node(ctype, name, x=0, y=0, children=None, **members):
    record = {"ctype": ctype, "Name": name, "Position": {"X": x, "Y": y}}
    record.update(members)
    if children is not None:
        record["Children"] = children
    return record


def path(p):
    return {"Type": "Normal", "Path": p}


def layout2x(root):
    return {"Version": "2.3.2.3", "Type": "Layer", "Content": {"Content": {"ObjectData": root}}}


def write(name, doc, folder=OUT):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def loading(size):
    w, h = size
    children = [
        node("PanelObjectData", "bg", 0, 0, Size={"X": w, "Y": h}, ComboBoxIndex=1,
             SingleColor={"R": 255, "G": 255, "B": 255}, BackColorAlpha=255),
        node("SpriteObjectData", "loadingIcon", w / 2, h / 2, FileData=path("game/UI/loading.png"),
             Size={"X": 96, "Y": 96}, AnchorPoint={"ScaleX": 0.5, "ScaleY": 0.5}, Scale={"ScaleX": 1.25, "ScaleY": 1.25}),
    ]
    return layout2x(node("LayerObjectData", "loading", 0, 0, Size={"X": w, "Y": h}, children=children))


def panel(name, x, y, w, h, children=None, anchor=(0, 0), color=None, visible=True, **members):
    extra = dict(members)
    if color is not None:
        extra.update(ComboBoxIndex=1, SingleColor={"R": color[0], "G": color[1], "B": color[2]}, BackColorAlpha=255)
    if not visible:
        extra["VisibleForFrame"] = False
    return node("PanelObjectData", name, x, y, children=children, Size={"X": w, "Y": h},
                AnchorPoint={"ScaleX": anchor[0], "ScaleY": anchor[1]}, **extra)


def sprite(name, x, y, file, w, h, children=None, scale=1.0, visible=True, anchor=(0.5, 0.5), color=None):
    extra = {} if visible else {"VisibleForFrame": False}
    if color is not None:
        extra["CColor"] = {"R": color[0], "G": color[1], "B": color[2]}
    return node("SpriteObjectData", name, x, y, children=children, FileData=path(file), Size={"X": w, "Y": h},
                AnchorPoint={"ScaleX": anchor[0], "ScaleY": anchor[1]}, Scale={"ScaleX": scale, "ScaleY": scale},
                **extra)


def text(name, x, y, w, h, size, label, color=(255, 255, 255), key=None):
    extra = {"UserData": key} if key else {}
    return node("TextObjectData", name, x, y, AnchorPoint={"ScaleX": 0.5, "ScaleY": 0.5},
                CColor={"R": color[0], "G": color[1], "B": color[2]}, IsCustomSize=True, Size={"X": w, "Y": h},
                HorizontalAlignmentType="HT_Center", VerticalAlignmentType="VT_Center", FontSize=size,
                FontResource=path("fonts/NotoSans-Regular.ttf"), LabelText=label, **extra)


TILE = 250


def tile(name, x, y, frame="shadow_new", scale=1.0, marks=()):
    """A picture tile: 250 units square, its anchor at the middle of its foot. `marks` go on top, hidden: states the
    code copies onto any tile that needs them."""
    c = TILE / 2
    return panel(name, x, y, TILE, TILE, anchor=(0.5, 0), Scale={"ScaleX": scale, "ScaleY": scale}, children=[
        sprite("shadow", c, c, "game/UI/frame/%s.png" % frame, TILE, TILE),
        panel("iconArea", c, c, 200, 200, anchor=(0.5, 0.5)),
        sprite("icon", c, c, "game/UI/frame/cell.png", 96, 96),
        sprite("newSp", TILE - 34, TILE - 34, "game/UI/icon/new.png", 64, 64, scale=0.9),
        sprite("complete", TILE - 36, 36, "game/UI/icon/complete.png", 64, 64, scale=0.9, visible=False),
        sprite("lock", c, c, "game/UI/icon/lock.png", 64, 64, visible=False),
    ] + list(marks))


def unavailable_mark():
    """Shown instead of the picture when its files are missing or damaged."""
    c = TILE / 2
    return panel("unavailable", c, c, 200, 200, anchor=(0.5, 0.5), visible=False, children=[
        sprite("unavailableBg", 100, 100, "game/p001_mainScene/pixWhite.png", 128, 128, scale=200 / 128,
               color=(236, 238, 242)),
        text("unavailableText", 100, 100, 184, 120, 30, "Unavailable", color=(90, 96, 110), key="main:t_unavailable")])


def main_scene(size):
    w, h = size
    head_h = 300 if h > 1100 else 260
    foot_h = 140 if h > 1100 else 120
    # A tablet's short screen gets smaller tiles so that more than one category row shows.
    tile_scale = 1.0 if h > 1100 else 0.8
    t = TILE * tile_scale
    row_h = round(100 + 2 * t + 60)
    banner_y = -head_h / 2
    models = panel("adsBannerModel", 0, 0, 0, 0, visible=False, children=[
        sprite("bannerModel01", 0, 0, "game/UI/ads/banner_gallery.png", 620, 240),
        sprite("bannerModel02", 0, 0, "game/UI/ads/banner_import.png", 620, 240, children=[
            panel("button", 0, 0, 620, 240)]),
        sprite("bannerModel03", 0, 0, "game/UI/ads/banner_countdown.png", 620, 240, children=[
            text("label", 180, 120, 300, 160, 36, "00:00:00")]),
    ])
    head = panel("headAdsLayer", 0, h, w, head_h, anchor=(0, 0), children=[
        # The backgrounds reach past the visible area into a tall screen's insets.
        panel("bg_banner", w / 2, -head_h, w, head_h + 240, anchor=(0.5, 0), color=(255, 236, 214)),
        panel("showAdsBannerLayer", w / 2, banner_y, 0, 0),
        models,
    ])
    buttons = []
    for i, (bname, prefix) in enumerate((("button_pic", "pic"), ("button_mine", "mine"), ("button_photo", "photo"))):
        buttons.append(sprite(bname, (i - 1) * w / 3, foot_h / 2, "game/UI/button/function_%s_00.png" % prefix,
                              140, 100, children=[panel("touchArea", 70 - w / 6, 50 - foot_h / 2, w / 3, foot_h)]))
    foot = panel("footFunctionLayer", w / 2, 0, 0, 0, children=[
        panel("bg_banner", 0, foot_h, w, foot_h + 240, anchor=(0.5, 1), color=(255, 255, 255)),
        panel("footLine", 0, foot_h, w, 2, anchor=(0.5, 0), color=(226, 226, 232)),
    ] + buttons)
    mid = panel("midScrollLayer", 0, foot_h, w, h - head_h - foot_h, children=[
        panel("scrollViewLayer", 0, 0, w, h - head_h - foot_h)])
    row = panel("classifyItemModel", 0, 0, w, row_h, visible=False, children=[
        panel("title", 0, row_h - 90, w, 90, children=[
            sprite("frame", 190, 45, "game/UI/frame/title_new.png", 320, 72),
            text("text", 190, 45, 280, 60, 36, "New"),
            panel("text_limited", 190, 45, 280, 56, anchor=(0.5, 0.5)),
        ]),
        panel("scrollArea", 0, 0, w, row_h - 100),
    ])
    column = panel("mainPicItemModel", 0, 0, round(t + 30), row_h - 100, visible=False, children=[
        tile("item1", t / 2 + 25, t + 40, scale=tile_scale), tile("item2", t / 2 + 25, 20, scale=tile_scale)])
    grid_tile = tile("picItemModel", 0, 0, marks=[unavailable_mark()])
    grid_tile["VisibleForFrame"] = False
    add_tile = panel("picItemModelImport", 0, 0, TILE, TILE, anchor=(0.5, 0), visible=False, children=[
        sprite("shadow", TILE / 2, TILE / 2, "game/UI/frame/shadow_new.png", TILE, TILE),
        sprite("add", TILE / 2, TILE / 2, "game/UI/button/camera.png", 96, 96, scale=1.4),
    ])

    def tab(name, content, icon):
        return panel(name, 0, foot_h, w, h - foot_h, visible=False, children=[
            panel("titleLayer", w / 2, h - foot_h, w, 120, anchor=(0.5, 1), color=(255, 236, 214), children=[
                panel("titleInset", 0, 120, w, 240, color=(255, 236, 214)),
                sprite("titleIcon", w / 2, 60, "game/UI/button/function_%s_01.png" % icon, 140, 100)]),
            panel(content, 0, 0, w, h - foot_h - 120)])

    scene = panel("mainScene", 0, 0, w, h, children=[
        mid, head, tab("mainDetailLayer", "mainDetailContentLayer", "mine"),
        tab("importLayer", "importContentLayer", "photo"), foot, row, column, grid_tile, add_tile])
    return layout2x(node("LayerObjectData", "p001_mainScene", 0, 0, Size={"X": w, "Y": h}, children=[scene]))


def mirrored(record, width, keep=()):
    """Mirrors the record's children about the middle of a parent `width` wide, all the way down: positions, the
    left and right text alignments. Subtrees named in `keep` (pictures with text laid over them) stay as drawn."""
    for child in record.get("Children", []):
        if child.get("Name") in keep:
            continue
        size = child.get("Size", {}).get("X", 0)
        anchor = child.get("AnchorPoint", {}).get("ScaleX", 0)
        scale = child.get("Scale", {}).get("ScaleX", 1)
        # The node's left edge goes where its right edge was.
        child["Position"]["X"] = width - child["Position"]["X"] + (2 * anchor - 1) * size * scale
        if child["ctype"] == "TextObjectData":
            alignment = child.get("HorizontalAlignmentType")
            if alignment is None:
                child["HorizontalAlignmentType"] = "HT_Right"
            elif alignment != "HT_Center":
                del child["HorizontalAlignmentType"]
        mirrored(child, size, keep)
    return record


def right_to_left(doc):
    scene = doc["Content"]["Content"]["ObjectData"]["Children"][0]
    # The code places the clones of the models; only their insides are mirrored.
    models = {c["Name"]: dict(c["Position"]) for c in scene["Children"] if c["Name"].endswith(("Model", "ModelImport"))}
    mirrored(scene, scene["Size"]["X"], keep=("adsBannerModel",))
    for c in scene["Children"]:
        c["Position"] = models.get(c["Name"], c["Position"])
    scene["UserData"] = "rtl"
    return doc


def with_screens(doc, name):
    """Adds the colouring and share screens, kept as node trees in fragments/, around the gallery."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "fragments", name + "_screens.json")) as f:
        screens = json.load(f)
    root = doc["Content"]["Content"]["ObjectData"]
    root["Children"] = screens["before"] + root["Children"] + screens["after"]
    return doc


def main():
    os.makedirs(OUT, exist_ok=True)
    write("loading.json", loading(PHONE))
    write("loadingPad.json", loading(PAD))
    write("p001_mainScene.json", with_screens(main_scene(PHONE), "p001_mainScene"))
    write("p001_mainScenePad.json", with_screens(main_scene(PAD), "p001_mainScenePad"))
    for language in RIGHT_TO_LEFT:
        folder = os.path.join("resources", language, "game", "json")
        write("p001_mainScene.json", with_screens(right_to_left(main_scene(PHONE)), "p001_mainScene"), folder)
        write("p001_mainScenePad.json", with_screens(right_to_left(main_scene(PAD)), "p001_mainScenePad"), folder)


if __name__ == "__main__":
    main()
