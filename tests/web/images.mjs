// Pixels for the browser test: PNG files in and out, the per-pixel comparison of two frames of the same scene, and
// the made-up photo the import is fed.
import fs from 'node:fs';
import pngjs from 'pngjs';

const { PNG } = pngjs;

export function readPng(fileOrBuffer) {
  return PNG.sync.read(Buffer.isBuffer(fileOrBuffer) ? fileOrBuffer : fs.readFileSync(fileOrBuffer));
}

export function writePng(file, png) {
  fs.writeFileSync(file, PNG.sync.write(png));
}

/// The RGB of a pixel (x right, y down), clamped to the image.
export function pixelAt(png, x, y) {
  const cx = Math.min(png.width - 1, Math.max(0, Math.round(x)));
  const cy = Math.min(png.height - 1, Math.max(0, Math.round(y)));
  const i = (cy * png.width + cx) * 4;
  return [png.data[i], png.data[i + 1], png.data[i + 2]];
}

/// A channel difference above this counts the pixel as different: the two software rasterisers (the desktop's and
/// the browser's) round edges and blends a little differently, which stays well below it.
export const PIXEL_THRESHOLD = 24;

/// Compares two frames of one size outside the masks (rectangles in pixels, {x0, y0, x1, y1}, ends excluded).
/// Returns the share of pixels whose largest channel difference passes PIXEL_THRESHOLD, the mean channel difference,
/// the largest one, and a diff image: differing pixels red, the rest a faded copy of b, masks blue.
export function compareFrames(a, b, masks = []) {
  if (a.width !== b.width || a.height !== b.height) {
    return { sizeMismatch: `${a.width}x${a.height} vs ${b.width}x${b.height}` };
  }
  const diff = new PNG({ width: a.width, height: a.height });
  const masked = (x, y) => masks.some((m) => x >= m.x0 && x < m.x1 && y >= m.y0 && y < m.y1);
  let off = 0;
  let sum = 0;
  let worstAll = 0;
  let count = 0;
  for (let y = 0; y < a.height; y++) {
    for (let x = 0; x < a.width; x++) {
      const i = (y * a.width + x) * 4;
      if (masked(x, y)) {
        diff.data.set([40, 60, 200, 255], i);
        continue;
      }
      count++;
      let worst = 0;
      for (let k = 0; k < 3; k++) {
        const d = Math.abs(a.data[i + k] - b.data[i + k]);
        sum += d;
        worst = Math.max(worst, d);
      }
      worstAll = Math.max(worstAll, worst);
      if (worst > PIXEL_THRESHOLD) {
        off++;
        diff.data.set([255, 0, 0, 255], i);
      } else {
        const grey = 160 + Math.round((b.data[i] + b.data[i + 1] + b.data[i + 2]) / 9);
        diff.data.set([grey, grey, grey, 255], i);
      }
    }
  }
  return {
    offShare: count ? off / count : 0,
    meanDiff: count ? sum / (count * 3) : 0,
    maxDiff: worstAll,
    diff,
  };
}

/// The same scene within a small tolerance: under 1 % of the pixels off, and a mean difference under 2 of 255.
export function sameScene(stats) {
  return !stats.sizeMismatch && stats.offShare < 0.01 && stats.meanDiff < 2;
}

export function describe(stats) {
  if (stats.sizeMismatch) {
    return `sizes differ: ${stats.sizeMismatch}`;
  }
  return `${(stats.offShare * 100).toFixed(3)} % of pixels off, mean difference ${stats.meanDiff.toFixed(2)}, ` +
    `largest ${stats.maxDiff}`;
}

/// A landscape "photo" the import can use (its short side well above the largest grid): sky, sun, hills and a lake,
/// with a little grain, the same bytes every run.
export function makePhoto(file, width = 480, height = 320) {
  const png = new PNG({ width, height });
  let seed = 12345;
  const grain = () => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return (seed % 17) - 8;
  };
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const v = y / height;
      let rgb = [90 + 100 * v, 150 + 60 * v, 235 - 30 * v];
      const sun = Math.hypot(x - width * 0.72, y - height * 0.28);
      if (sun < height * 0.12) {
        rgb = [255, 214, 90];
      }
      const hill = height * (0.58 + 0.08 * Math.sin(x / width * 7) + 0.04 * Math.sin(x / width * 17));
      if (y > hill) {
        rgb = [60 + 40 * Math.sin(x / 23), 140 - 40 * (y - hill) / height, 60];
      }
      if (y > height * 0.82 && Math.abs(x - width * 0.35) < width * 0.25) {
        rgb = [40, 90, 170 + 30 * Math.sin(y / 5)];
      }
      const i = (y * width + x) * 4;
      for (let k = 0; k < 3; k++) {
        png.data[i + k] = Math.max(0, Math.min(255, Math.round(rgb[k] + grain())));
      }
      png.data[i + 3] = 255;
    }
  }
  writePng(file, png);
}
