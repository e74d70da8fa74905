// Writes one SVG file per icon name read from standard input (one a line) into the folder given as argument,
// from the emoji set's icons.json (each icon's SVG body and view box).
import { readFileSync, writeFileSync, mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const set = JSON.parse(
  readFileSync(join(here, "node_modules/@iconify-json/fluent-emoji-flat/icons.json"), "utf8"),
);
const outDir = process.argv[2];
if (!outDir) {
  console.error("usage: node extract-svgs.mjs OUT_DIR < icon-names");
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });

function lookUp(name) {
  if (set.icons[name]) return set.icons[name];
  const alias = set.aliases?.[name];
  // Aliases that transform their parent are not used: the manifest names icons directly.
  if (alias && Object.keys(alias).length === 1) return lookUp(alias.parent);
  return null;
}

let missing = 0;
for (const name of readFileSync(0, "utf8").split("\n").map((s) => s.trim()).filter(Boolean)) {
  const icon = lookUp(name);
  if (!icon) {
    console.error(`extract-svgs: no icon "${name}" in the set`);
    missing++;
    continue;
  }
  const left = icon.left ?? set.left ?? 0;
  const top = icon.top ?? set.top ?? 0;
  const width = icon.width ?? set.width ?? 16;
  const height = icon.height ?? set.height ?? 16;
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${left} ${top} ${width} ${height}" ` +
    `width="${width}" height="${height}">${icon.body}</svg>\n`;
  writeFileSync(join(outDir, `${name}.svg`), svg);
}
process.exit(missing === 0 ? 0 : 1);
