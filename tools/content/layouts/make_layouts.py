#!/usr/bin/env python3
"""Writes the game's screen layouts (resources/game/json/) in the editor's 2.x format.

Each layout comes in two sizes: the phone one for the 768 x 1663 design area, and the "Pad" one for a tablet's
visible area (768 x 1024). Run from the repository root: python3 tools/content/layouts/make_layouts.py
"""
import json
import os

OUT = os.path.join("resources", "game", "json")
PHONE = (768, 1663)
PAD = (768, 1024)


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


def write(name, doc):
    with open(os.path.join(OUT, name), "w") as f:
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


def main():
    os.makedirs(OUT, exist_ok=True)
    write("loading.json", loading(PHONE))
    write("loadingPad.json", loading(PAD))


if __name__ == "__main__":
    main()
