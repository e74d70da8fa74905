"""Copies the Noto fonts the labels fall back through and cuts the Korean and Japanese faces down to the characters
the shipped texts use, so the repository stays small.

Usage: make_fonts.py RESOURCES_DIR NOTO_DIR CJK_TTC
The message tables must be written first (messages.py): their texts decide the subsets.
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import messages  # noqa: E402

# Faces inside the CJK collection.
CJK_FACE_JP = 0
CJK_FACE_KR = 1


def is_cjk(ch):
    c = ord(ch)
    return (0x2E80 <= c <= 0x9FFF or 0xAC00 <= c <= 0xD7AF or 0x1100 <= c <= 0x11FF or 0xF900 <= c <= 0xFAFF
            or 0xFF00 <= c <= 0xFFEF)


def characters(languages):
    chars = set()
    for language in languages:
        for text in messages.texts_of(language):
            chars.update(ch for ch in text if is_cjk(ch))
    return "".join(sorted(chars))


def subset(ttc, face, chars, out):
    with open(out + ".txt", "w", encoding="utf-8") as f:
        f.write(chars)
    subprocess.run(["pyftsubset", ttc, "--font-number=%d" % face, "--text-file=" + out + ".txt",
                    "--output-file=" + out, "--layout-features=*", "--no-hinting", "--desubroutinize",
                    "--name-IDs=*", "--name-languages=*"], check=True)
    os.remove(out + ".txt")


def main():
    resources, noto_dir, cjk_ttc = sys.argv[1:4]
    fonts = os.path.join(resources, "fonts")
    os.makedirs(fonts, exist_ok=True)
    for name in ("NotoSans-Regular.ttf", "NotoSansArabic-Regular.ttf"):
        shutil.copyfile(os.path.join(noto_dir, name), os.path.join(fonts, name))
    # Chinese texts ship too (the Chinese table); the Japanese face draws their ideographs.
    subset(cjk_ttc, CJK_FACE_JP, characters(["ja-jp", "zh"]), os.path.join(fonts, "NotoSansCJKjp-Subset.otf"))
    subset(cjk_ttc, CJK_FACE_KR, characters(["ko-kr"]), os.path.join(fonts, "NotoSansCJKkr-Subset.otf"))
    print("fonts: %s" % ", ".join(sorted(os.listdir(fonts))))


if __name__ == "__main__":
    main()
