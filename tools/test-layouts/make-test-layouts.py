#!/usr/bin/env python3
"""Writes the layout files the framework's layout tests, fuzzers and benchmark read (tests/data/layouts/).

Run from the repository root: python3 tools/test-layouts/make-test-layouts.py
"""
import json
import os

OUT = os.path.join("tests", "data", "layouts")


def node(ctype, name, x=0, y=0, children=None, **members):
    record = {"ctype": ctype, "Name": name, "Position": {"X": x, "Y": y}}
    record.update(members)
    if children is not None:
        record["Children"] = children
    return record


def layout2x(root, animation=None, ranges=None):
    content = {"ObjectData": root}
    if animation is not None:
        content["Animation"] = animation
    if ranges is not None:
        content["AnimationList"] = [{"Name": n, "StartIndex": s, "EndIndex": e} for n, s, e in ranges]
    return {"Version": "2.3.2.3", "Type": "Layer", "Content": {"Content": content}}


def path(p):
    return {"Type": "Normal", "Path": p}


def write(name, doc, raw=None):
    with open(os.path.join(OUT, name), "w") as f:
        f.write(raw if raw is not None else json.dumps(doc, indent=1))


def all_kinds():
    items = [node("SpriteObjectData", "item%d" % i, x=60 + 120 * i, y=50, FileData=path("base/none.png"),
                  Size={"X": 100, "Y": 100}) for i in range(3)]
    rows = [node("PanelObjectData", "row%d" % i, y=320 - 100 * i, Size={"X": 200, "Y": 100},
                 AnchorPoint={"ScaleX": 0.5, "ScaleY": 0.5}) for i in range(3)]
    pages = [node("PanelObjectData", "page%d" % i, x=300 * i, Size={"X": 300, "Y": 200}) for i in range(2)]
    children = [
        node("PanelObjectData", "panel", 100, 200, Tag=7, Size={"X": 200, "Y": 100},
             AnchorPoint={"ScaleX": 0.5, "ScaleY": 0.5}, ComboBoxIndex=1, SingleColor={"R": 10, "G": 20, "B": 30},
             BackColorAlpha=128, ClipAble=True,
             children=[node("SpriteObjectData", "inner", 5, 6, FileData=path("base/none.png"), ActionTag=11)]),
        node("PanelObjectData", "gradient", 0, 0, Size={"X": 50, "Y": 40}, ComboBoxIndex=2,
             FirstColor={"R": 255, "G": 0, "B": 0}, EndColor={"R": 0, "G": 0, "B": 255}, ColorVector={"ScaleX": 0, "ScaleY": 1}),
        node("PanelObjectData", "imagePanel", 0, 0, Size={"X": 64, "Y": 64}, FileData=path("button/menu.png"),
             Scale9Enable=True, Scale9OriginX=4, Scale9OriginY=4, Scale9Width=8, Scale9Height=8),
        node("SpriteObjectData", "sprite", 10.456, -0.005, FileData=path("button/menu.png"), FlipX=True,
             Scale={"ScaleX": 2, "ScaleY": 0.5}, Rotation=30, CColor={"R": 200, "G": 100, "B": 50}, Alpha=128,
             VisibleForFrame=False, BlendFunc={"Src": 770, "Dst": 1}, ActionTag=12, UserData="hello"),
        node("SpriteObjectData", "skewed", 0, 0, RotationSkewX=10, RotationSkewY=10.2),
        node("SpriteObjectData", "sheared", 0, 0, RotationSkewX=10, RotationSkewY=20),
        node("SpriteObjectData", "editorOnly", 0, 0, EditorOnly=True,
             children=[node("SpriteObjectData", "underEditorOnly")]),
        node("SpriteObjectData", "layoutOnly", 3, 4, LayoutOnly=True, ActionTag=13),
        node("QMSpriteObjectData", "qmSprite", 0, 0),
        node("ImageViewObjectData", "image", 20, 30, FileData=path("button/menu.png"), Size={"X": 90, "Y": 40},
             Scale9Enable=True, Scale9OriginX=2, Scale9OriginY=3, Scale9Width=4, Scale9Height=5),
        node("ButtonObjectData", "button", 300, 400, NormalFileData=path("button/menu.png"),
             PressedFileData=path("button/menu_opened.png"), ButtonText="Go", FontSize=20,
             TextColor={"R": 1, "G": 2, "B": 3}, CallBackName="onGo", ZOrder=3),
        node("ButtonObjectData", "samePressed", 0, 0, NormalFileData=path("button/menu.png"),
             PressedFileData=path("button/menu.png"), DisplayState=False),
        node("TextObjectData", "label", 50, 60, CColor={"R": 255, "G": 0, "B": 0}, LabelText="Hello",
             FontSize=30, FontResource=path("fonts/DejaVuSans.ttf"), IsCustomSize=True, Size={"X": 200, "Y": 50},
             HorizontalAlignmentType="HT_Center", VerticalAlignmentType="VT_Bottom", OutlineEnabled=True,
             OutlineColor={"R": 0, "G": 0, "B": 0}, OutlineSize=2, ShadowEnabled=True, UserData="main:t_title"),
        node("TextObjectData", "systemLabel", 0, 0, LabelText="Sys", HorizontalAlignmentType="HT_Right"),
        node("TextBMFontObjectData", "bmfont", 0, 0, LabelText="123", LabelBMFontFile_CNB=path("fonts/none.fnt")),
        node("QMSpineObjectData", "spine", 10, 10, JsonFile=path("skeleton/hero.json"), Skin="red",
             Animation="walk", Loop=False),
        node("ScrollViewObjectData", "hscroll", 0, 500, Size={"X": 300, "Y": 200}, ComboBoxIndex=1,
             SingleColor={"R": 9, "G": 9, "B": 9}, children=items),
        node("ScrollViewObjectData", "vscroll", 0, 0, ScrollDirectionType="Vertical", Size={"X": 100, "Y": 100}),
        node("ListViewObjectData", "list", 400, 0, DirectionType="Vertical", Size={"X": 200, "Y": 300},
             children=rows),
        node("PageViewObjectData", "pages", 0, 800, Size={"X": 300, "Y": 200}, children=pages),
        node("ParticleObjectData", "particle", 5, 5, FileData=path("layouts/particle.plist"),
             BlendFunc={"Src": 770, "Dst": 1}),
        node("ProjectNodeObjectData", "nested", 600, 700, FileData=path("layouts/nested.json"), ActionTag=14),
        node("GameMapObjectData", "map", 0, 0, FileData=path("layouts/missing.tmx")),
        node("MysteryObjectData", "unknown", children=[node("SpriteObjectData", "underUnknown")]),
        node("SpriteObjectData", "twin", 1, 1),
        node("SpriteObjectData", "twin", 2, 2),
        {"ctype": "SpriteObjectData", "name": "lowerCase", "position": {"x": 7, "y": 8}},
        node("GameMapObjectData", "tiles", 0, 0, FileData=path("layouts/map.tmx")),
    ]
    root = node("LayerObjectData", "root", 0, 0, Size={"X": 768, "Y": 1024}, children=children)
    write("all_kinds.json", layout2x(root))


def nested():
    root = node("LayerObjectData", "nestedRoot", 0, 0, Size={"X": 100, "Y": 100}, children=[
        node("SpriteObjectData", "nestedSprite", 0, 0, ActionTag=11),
    ])
    tracks = [{"ActionTag": 11, "Property": "Position", "Frames": [
        {"FrameIndex": 0, "X": 0, "Y": 0}, {"FrameIndex": 60, "X": 60, "Y": 0}]}]
    write("nested.json", layout2x(root, {"Duration": 60, "Speed": 1.0, "Timelines": tracks}, [("move", 0, 60)]))


def animated():
    children = [
        node("SpriteObjectData", "mover", 0, 0, ActionTag=1),
        node("SpriteObjectData", "flasher", 0, 0, ActionTag=2),
        node("TextObjectData", "plain", 0, 0, ActionTag=3),
        node("SpriteObjectData", "untagged", 5, 5, ActionTag=0),
        node("SpriteObjectData", "late", 0, 0, ActionTag=4),
        node("ProjectNodeObjectData", "inner", 0, 0, FileData=path("layouts/nested.json"), ActionTag=5),
    ]
    root = node("LayerObjectData", "root", 0, 0, Size={"X": 768, "Y": 1024}, children=children)

    def f(index, **values):
        values["FrameIndex"] = index
        return values
    tracks = [
        {"ActionTag": 1, "Property": "Position", "Frames": [f(0, X=0, Y=0), f(60, X=120, Y=60, Tween=False), f(90, X=0, Y=0)]},
        {"ActionTag": 1, "Property": "Scale", "Frames": [f(0, X=1, Y=1, EasingData={"Type": 4}), f(60, X=2, Y=3)]},
        {"ActionTag": 1, "Property": "RotationSkew", "Frames": [f(0, X=0, Y=0), f(60, X=90, Y=45)]},
        {"ActionTag": 1, "Property": "AnchorPoint", "Frames": [f(0, X=0.5, Y=0.5), f(30, X=0, Y=1)]},
        {"ActionTag": 1, "Property": "ZOrder", "Frames": [f(0, Value=1), f(30, Value=99)]},
        {"ActionTag": 2, "Property": "VisibleForFrame", "Frames": [f(10, Value=True), f(25, Value=False), f(40, Value=True)]},
        {"ActionTag": 2, "Property": "Alpha", "Frames": [f(10, Value=255), f(40, Value=0)]},
        {"ActionTag": 2, "Property": "CColor", "Frames": [f(10, Color={"R": 255, "G": 255, "B": 255}),
                                                           f(40, Color={"R": 0, "G": 0, "B": 255})]},
        {"ActionTag": 2, "Property": "FileData", "Frames": [
            f(10, TextureFile={"Type": "Normal", "Path": "button/menu.png"}),
            f(40, TextureFile={"Type": "Normal", "Path": "button/menu_opened.png"})]},
        {"ActionTag": 3, "Property": "FrameEvent", "Frames": [f(15, Value="boom")]},
        {"ActionTag": 0, "Property": "Position", "Frames": [f(0, X=500, Y=500)]},
        {"ActionTag": 4, "Property": "Position", "Frames": [f(70, X=7, Y=7), f(80, X=8, Y=8)]},
        {"ActionTag": 11, "Property": "Position", "Frames": [f(0, X=999, Y=999)]},
        {"ActionTag": 5, "Property": "ActionValue", "Frames": [
            f(20, InnerActionType="NoLoopAction", CurrentAniamtionName="-- ALL --")]},
        {"ActionTag": 1, "Property": "Custom", "Frames": [f(0, Value=1)]},
        {"ActionTag": 1, "Property": "Position", "Frames": [
            f(0, X=0, Y=0, EasingData={"Type": -1}, Points=[{"X": 0, "Y": 0}, {"X": 0.2, "Y": 0.8},
                                                             {"X": 0.8, "Y": 0.2}, {"X": 1, "Y": 1}])]},
    ]
    write("animated.json", layout2x(root, {"Duration": 90, "Speed": 1.0, "Timelines": tracks},
                                    [("aniFlash", 10, 40), ("aniMove", 0, 60), ("aniLate", 70, 80)]))
    fast = layout2x(root, {"Duration": 90, "Speed": 2.0, "Timelines": tracks}, [("aniFlash", 10, 40)])
    write("animated_fast.json", fast)
    write("no_animation.json", layout2x(root, {"Duration": 0, "Timelines": tracks}, [("aniFlash", 10, 40)]))


def inner_types():
    children = [node("ProjectNodeObjectData", "inner%d" % tag, FileData=path("layouts/nested.json"), ActionTag=tag)
                for tag in (1, 2, 3)]
    root = node("LayerObjectData", "root", children=children)
    tracks = [
        {"ActionTag": 1, "Property": "ActionValue", "Frames": [
            {"FrameIndex": 0, "InnerActionType": "LoopAction", "CurrentAniamtionName": "move"}]},
        {"ActionTag": 2, "Property": "ActionValue", "Frames": [
            {"FrameIndex": 0, "InnerActionType": "SingleFrame", "SingleFrameIndex": 30}]},
        {"ActionTag": 3, "Property": "ActionValue", "Frames": [{"FrameIndex": 50, "InnerActionType": "NoLoopAction"}]},
    ]
    write("inner_types.json", layout2x(root, {"Duration": 60, "Timelines": tracks}))


def broken():
    good = json.dumps(layout2x(node("LayerObjectData", "root", children=[node("SpriteObjectData", "a")])))
    write("truncated.json", None, good[: len(good) // 2])
    write("not_json.json", None, "this is not a layout\n")
    wrong = node("LayerObjectData", 5, "x", None, Size="big", Tag="seven", Children={"a": 1},
                 AnchorPoint=[1, 2], Alpha=900)
    wrong["Children"] = [
        node("SpriteObjectData", "wrong", "ten", {"Y": 1}, FileData=7, FlipX="yes", BlendFunc={"Src": 99, "Dst": 1},
             CColor={"R": "red", "G": -5, "B": 300}, VisibleForFrame="no", ActionTag=[1]),
        node("ButtonObjectData", "wrongButton", NormalFileData={"Path": 5}, ButtonText=3, FontSize="big"),
        node("TextObjectData", "wrongLabel", LabelText={"t": 1}, FontResource={"Path": ["a"]}),
        node("SpriteObjectData", "escape", FileData=path("../../etc/passwd")),
        node("SpriteObjectData", "absolute", FileData=path("/etc/passwd")),
        node("ProjectNodeObjectData", "escapeNested", FileData=path("../outside.json")),
        node("SpriteObjectData", "huge", 1e300, -1e300, Rotation=1e39),
        "not a record",
        node(12, "numberType"),
    ]
    doc = layout2x(wrong, {"Duration": 30, "Speed": -2, "Timelines": [
        {"ActionTag": "x", "Property": "Position", "Frames": [{"FrameIndex": 1e20, "X": 1}, {"FrameIndex": -5, "X": 1},
                                                              {"FrameIndex": 50, "X": 1}, {"FrameIndex": 10, "X": "a"}]},
        {"ActionTag": 1, "Property": 7, "Frames": "none"},
        {"ActionTag": 1, "Property": "Scale", "Frames": [{"FrameIndex": 3, "EasingData": {"Type": 77}}]}]},
        [("backwards", 20, 10), ("beyond", 5, 500), ("negative", -3, 4)])
    write("wrong_types.json", doc)
    write("cycle_a.json", layout2x(node("LayerObjectData", "a", children=[
        node("ProjectNodeObjectData", "toB", FileData=path("layouts/cycle_b.json"))])))
    write("cycle_b.json", layout2x(node("LayerObjectData", "b", children=[
        node("SpriteObjectData", "bSprite"),
        node("ProjectNodeObjectData", "toA", FileData=path("layouts/cycle_a.json"))])))
    write("self_nested.json", layout2x(node("LayerObjectData", "self", children=[
        node("ProjectNodeObjectData", "me", FileData=path("layouts/self_nested.json"))])))
    write("missing_image.json", layout2x(node("LayerObjectData", "root", children=[
        node("SpriteObjectData", "ghost", 4, 5, FileData=path("layouts/no_such_image.png")),
        node("ProjectNodeObjectData", "ghostLayout", FileData=path("layouts/no_such_layout.json"))])))
    write("no_content.json", {"Content": {"Other": 1}})


def v1():
    def w(classname, name, children=None, **options):
        options["name"] = name
        return {"classname": classname, "options": options, "children": children or []}
    children = [
        w("ImageView", "image", x=10, y=20, fileNameData={"path": "button/menu.png"}, flipX=True, colorR=10,
          colorG=20, colorB=30, opacity=100, ignoreSize=False, width=40, height=30, ZOrder=5, tag=3,
          scaleX=2, scaleY=3, rotation=45, anchorPointX=0, anchorPointY=1),
        w("Button", "button", x=-20, y=-10, normalData={"path": "button/menu.png"},
          pressedData={"path": "button/menu_opened.png"}, disabledData={"path": "button/menu.png"}, text="OK",
          fontName="fonts/DejaVuSans.ttf", fontSize=18, textColorR=1, textColorG=2, textColorB=3),
        w("Label", "label", text="Hello", fontSize=24.7, fontName="fonts/DejaVuSans.ttf", areaWidth=100.6,
          areaHeight=40.2, hAlignment=2, vAlignment=0, colorR=255, colorG=0, colorB=0, opacity=200),
        w("LabelBMFont", "bmfont", text="42", fileNameData={"path": "fonts/none.fnt"}),
        w("QMSpineView", "spine", customProperty=json.dumps({"JsonFile": "skeleton/hero.json",
                                                             "AtlasFile": "skeleton/hero.atlas", "Skin": "red",
                                                             "Animation": "walk", "AniLoop": True}),
          ignoreSize=False, width=50, height=60),
        w("QMSpineView", "spineNoAtlas", customProperty=json.dumps({"JsonFile": "skeleton/hero.json"})),
        w("ScrollView", "scroll", direction=1, width=100, height=100, editorClipAble=True, children=[
            w("ImageView", "scrollItem", x=0, y=0, fileNameData={"path": "base/none.png"})]),
        w("ListView", "list", direction=2, width=300, height=100),
        w("PageView", "pages", width=300, height=100),
        w("Panel", "panel", x=10, y=20, width=200, height=100, clipAble=True, children=[
            w("ImageView", "child", x=10, y=20)]),
        w("Slider", "unknown", children=[w("ImageView", "underUnknown")]),
    ]
    root = w("Panel", "root", width=768, height=1024, anchorPointX=0, anchorPointY=0, children=children)
    anim = {"actionlist": [
        {"name": "move", "loop": False, "unittime": 0.1, "actionnodelist": [
            {"name": "child", "ActionTag": 21, "actionframelist": [
                {"frameid": 0, "positionx": 0, "positiony": 0},
                {"frameid": 10, "positionx": 50, "positiony": 0, "scalex": 2, "scaley": 2, "opacity": 128},
                {"frameid": 30, "positionx": 50, "positiony": 40, "rotation": 90, "tweenType": 23}]},
            {"name": "nobody", "ActionTag": 22, "actionframelist": [{"frameid": 5}]},
            {"name": "image", "ActionTag": 23, "actionframelist": []}]},
        {"name": "spin", "loop": True, "unittime": 0.05, "actionnodelist": [
            {"name": "image", "ActionTag": 24, "actionframelist": [
                {"frameid": 0, "rotation": 0, "positionx": 10, "positiony": 20},
                {"frameid": 20, "rotation": 180, "positionx": 10, "positiony": 20}]}]},
        {"name": "empty", "actionnodelist": []},
    ]}
    write("v1_all.json", {"widgetTree": root, "animation": anim, "textures": [], "texturesPng": []})
    sheet = {"widgetTree": w("Panel", "root", width=100, height=100, children=[
        w("ImageView", "framed", fileNameData={"path": "dot.png"})]),
        "textures": ["sheet.plist"], "texturesPng": ["sheet.png"]}
    write("v1_sheet.json", sheet)
    write("v1_wrong.json", {"widgetTree": {"classname": "Panel", "options": [], "children": [
        {"classname": "ImageView", "options": {"name": 5, "x": "a", "fileNameData": {"path": 3}, "opacity": -4}},
        {"classname": "QMSpineView", "options": {"name": "badSpine", "customProperty": "{not json"}},
        7]}, "animation": {"actionlist": [{"name": "back", "unittime": -1, "actionnodelist": [
            {"name": "", "ActionTag": 1, "actionframelist": [{"frameid": 10}, {"frameid": 2}]}]}]},
        "textures": ["a.plist"], "texturesPng": ["a.png", "b.png"]})


def screen300():
    """A screen of 300 nodes (the benchmark's)."""
    rows = []
    for r in range(30):
        cells = []
        for c in range(8):
            kind = ["SpriteObjectData", "ButtonObjectData", "TextObjectData", "PanelObjectData"][c % 4]
            extra = {}
            if kind == "SpriteObjectData":
                extra = {"FileData": path("button/menu.png")}
            elif kind == "ButtonObjectData":
                extra = {"NormalFileData": path("button/menu.png"), "ButtonText": "b", "CallBackName": "x"}
            elif kind == "TextObjectData":
                extra = {"LabelText": "cell %d" % c, "FontSize": 20}
            else:
                extra = {"Size": {"X": 40, "Y": 40}, "ComboBoxIndex": 1, "SingleColor": {"R": 1, "G": 2, "B": 3}}
            cells.append(node(kind, "cell_%d_%d" % (r, c), 50 * c, 0, ActionTag=r * 8 + c + 1, **extra))
        cells.append(node("SpriteObjectData", "mark_%d" % r, 420, 0))
        rows.append(node("PanelObjectData", "row_%d" % r, 0, 40 * r, Size={"X": 768, "Y": 40}, children=cells))
    root = node("LayerObjectData", "screen", Size={"X": 768, "Y": 1663}, children=rows)
    write("screen300.json", layout2x(root))


SHEET = """<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
 <key>frames</key>
 <dict>
  <key>dot.png</key>
  <dict>
   <key>frame</key><string>{{0,0},{8,8}}</string>
   <key>offset</key><string>{0,0}</string>
   <key>rotated</key><false/>
   <key>sourceColorRect</key><string>{{0,0},{8,8}}</string>
   <key>sourceSize</key><string>{8,8}</string>
  </dict>
 </dict>
 <key>metadata</key>
 <dict>
  <key>format</key><integer>2</integer>
  <key>textureFileName</key><string>sheet.png</string>
  <key>size</key><string>{16,8}</string>
 </dict>
</dict>
</plist>
"""


MAP = """<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="2" height="2" tilewidth="8" tileheight="8">
 <tileset firstgid="1" name="sheet" tilewidth="8" tileheight="8">
  <image source="sheet.png" width="16" height="8"/>
 </tileset>
 <layer name="ground" width="2" height="2">
  <data encoding="csv">1,2,2,1</data>
 </layer>
</map>
"""


def sheet_png():
    """A 16 x 8 RGBA image: the left half red (the frame "dot.png"), the right half blue."""
    import struct
    import zlib
    rows = b"".join(b"\0" + (b"\xff\0\0\xff" * 8 + b"\0\0\xff\xff" * 8) for _ in range(8))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 8, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, "sheet.png"), "wb") as f:
        f.write(png)
    with open(os.path.join(OUT, "sheet.plist"), "w") as f:
        f.write(SHEET)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    all_kinds()
    nested()
    animated()
    inner_types()
    broken()
    v1()
    screen300()
    sheet_png()
    with open(os.path.join(OUT, "map.tmx"), "w") as f:
        f.write(MAP)
    with open(os.path.join(OUT, "particle.plist"), "w") as f:
        f.write("<plist version=\"1.0\"><dict></dict></plist>\n")
