// The browser build in Debian's Chromium, headless: the first frame matches the desktop's headless frame of the
// same scene, trusted clicks colour a cell, the player's folder survives a reload, the console stays clean.
//
// usage: node web-test.mjs URL DESKTOP_SHOT.png OUT_DIR [HTTP_CHECK_URL]
// HTTP_CHECK_URL is the page of tests/web/native/HttpClientCheck.cpp: its results are counted here too.
// Prints one line per check and "N passed, N failed" at the end; exits 1 when a check failed.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [url, desktopShot, outDir, httpCheckUrl] = process.argv.slice(2);
if (!url || !desktopShot || !outDir) {
  console.error('usage: node web-test.mjs URL DESKTOP_SHOT.png OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });

// The window the desktop opens (the app's window size): the canvas is this size, the same as the desktop shot.
const WIDTH = 432;
const HEIGHT = 936;
// The design area is 768 x 1663 (origin bottom-left), fitted with no border and centred: this maps a design point
// to a canvas pixel (origin top-left).
const SCALE = Math.max(WIDTH / 768, HEIGHT / 1663);
const toCanvas = (x, y) => [x * SCALE - (768 * SCALE - WIDTH) / 2, (1663 - y) * SCALE - (1663 * SCALE - HEIGHT) / 2];
// The palette strip scrolls by itself with the clock (the desktop's headless clock is virtual, the browser's real),
// so its band is left out of the comparisons: design y 400 to 550, with a pixel of margin.
const STRIP_TOP = Math.floor(toCanvas(0, 550)[1]) - 1;
const STRIP_BOTTOM = Math.ceil(toCanvas(0, 400)[1]) + 1;
// The middle cell of the 32 x 32 board (22-point cells from design point 32, 700).
const CELL = toCanvas(32 + 16.5 * 22, 700 + 16.5 * 22);

const browserPath = ['/usr/lib/chromium/chromium', '/usr/bin/chromium'].find((p) => fs.existsSync(p));
const args = ['--headless', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio',
  '--autoplay-policy=no-user-gesture-required', '--window-size=600,1100'];
if (process.getuid && process.getuid() === 0) {
  args.push('--no-sandbox');
}
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pixelart-web-'));
const results = [];
const consoleErrors = [];
const consoleLines = [];
const check = (name, ok, detail = '') => {
  results.push(ok);
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
};

const browser = await puppeteer.launch({
  executablePath: browserPath, headless: true, args, userDataDir: profile, protocolTimeout: 60000,
});
const timer = setTimeout(() => {
  console.error('web-test: gave up after 120 s');
  process.exit(1);
}, 120000);

try {
  const page = await browser.newPage();
  await page.setViewport({ width: 600, height: 1100, deviceScaleFactor: 1 });
  page.on('console', (m) => {
    consoleLines.push(`${m.type()}: ${m.text()}`);
    if (m.type() === 'error') {
      consoleErrors.push(m.text());
    }
  });
  page.on('pageerror', (e) => consoleErrors.push('page error: ' + e.message));

  const waitFrames = async (count) => {
    await page.waitForFunction((n) => window.Module && Module.frameStats && Module.frameStats.frames >= n,
      { timeout: 60000, polling: 50 }, count);
  };
  const canvasShot = async (name) => {
    const box = await (await page.$('#canvas')).boundingBox();
    const file = path.join(outDir, name);
    await page.screenshot({ path: file, clip: { x: box.x, y: box.y, width: WIDTH, height: HEIGHT } });
    return { file, box };
  };
  // Compares two PNG files in the page's 2D canvas, outside the strip's band: the share of pixels whose largest
  // channel difference is over 24, and the mean channel difference.
  const compare = (a, b) => page.evaluate(async (pngA, pngB, skipTop, skipBottom) => {
    const load = (b64) => new Promise((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = reject;
      img.src = 'data:image/png;base64,' + b64;
    });
    const pixels = (img) => {
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return g.getImageData(0, 0, img.width, img.height);
    };
    const [ia, ib] = [await load(pngA), await load(pngB)];
    if (ia.width !== ib.width || ia.height !== ib.height) {
      return { sizeMismatch: `${ia.width}x${ia.height} vs ${ib.width}x${ib.height}` };
    }
    const [pa, pb] = [pixels(ia).data, pixels(ib).data];
    let off = 0;
    let sum = 0;
    let count = 0;
    for (let i = 0; i < pa.length; i += 4) {
      const row = Math.floor(i / 4 / ia.width);
      if (row >= skipTop && row <= skipBottom) {
        continue;
      }
      count++;
      let worst = 0;
      for (let k = 0; k < 3; k++) {
        const d = Math.abs(pa[i + k] - pb[i + k]);
        sum += d;
        worst = Math.max(worst, d);
      }
      if (worst > 24) {
        off++;
      }
    }
    return { offShare: off / count, meanDiff: sum / (count * 3) };
  }, fs.readFileSync(a).toString('base64'), fs.readFileSync(b).toString('base64'), STRIP_TOP, STRIP_BOTTOM);

  // --- first visit ---------------------------------------------------------------------------------------------
  const navStart = Date.now();
  await page.goto(url, { waitUntil: 'load' });
  await waitFrames(1);
  const firstFrameMs = await page.evaluate(() => Module.frameStats.firstFrameAt);
  console.log(`first frame ${firstFrameMs.toFixed(0)} ms after navigation (wall ${Date.now() - navStart} ms)`);
  // The desktop shot is taken half a second in: let the scene settle the same way.
  await waitFrames(31);
  const start = await canvasShot('web-start.png');
  const same = await compare(start.file, desktopShot);
  check('the first frames match the desktop headless frame', !same.sizeMismatch && same.offShare < 0.01 &&
    same.meanDiff < 2, JSON.stringify(same));

  // --- trusted clicks on a numbered cell -----------------------------------------------------------------------
  // Two neighbouring cells in the middle of the board, each a press and a release of the left button.
  const cx = start.box.x + CELL[0];
  const cy = start.box.y + CELL[1];
  await page.mouse.click(cx, cy);
  await page.mouse.click(cx + 22 * SCALE, cy);
  const before = await page.evaluate(() => Module.frameStats.frames);
  await waitFrames(before + 20);
  const tapped = await canvasShot('web-tapped.png');
  const changed = await compare(tapped.file, start.file);
  check('trusted clicks on a numbered cell change the picture', !changed.sizeMismatch && changed.offShare > 0.0003,
    JSON.stringify(changed));

  // --- frame time --------------------------------------------------------------------------------------------------
  const stats = await page.evaluate(() => {
    const t = Module.frameStats.times.slice(-120).sort((a, b) => a - b);
    return { median: t[Math.floor(t.length / 2)], p95: t[Math.floor(t.length * 0.95)], max: t[t.length - 1] };
  });
  console.log(`main-thread time per frame (last 120): median ${stats.median.toFixed(2)} ms, ` +
    `95th percentile ${stats.p95.toFixed(2)} ms, max ${stats.max.toFixed(2)} ms`);

  // --- the player's folder survives a reload -----------------------------------------------------------------
  const token = `kept ${Date.now()}`;
  const wrote = await page.evaluate((t) => Module.ccall('engine_player_file_write', 'number', ['string', 'string'],
    ['web-test.txt', t]), token);
  const flushed = await page.evaluate(() => Module.persistentStorage.flushed());
  check('a file written through FileUtils is flushed to IndexedDB', wrote === 1 && flushed === true,
    `write ${wrote}, flushed ${flushed}`);
  await page.reload({ waitUntil: 'load' });
  await waitFrames(2);
  const readBack = await page.evaluate(() => Module.ccall('engine_player_file_read', 'string', ['string'],
    ['web-test.txt']));
  check('the file is read back after a reload', readBack === token, JSON.stringify(readBack));

  check('the console shows no error', consoleErrors.length === 0, consoleErrors.slice(0, 5).join(' | '));

  // --- the browser's HttpClient, in its own page (its 404 shows as a console error there, by design) --------------
  if (httpCheckUrl) {
    const http = await browser.newPage();
    http.on('console', (m) => console.log(`  http check: ${m.text()}`));
    await http.goto(httpCheckUrl, { waitUntil: 'load' });
    await http.waitForFunction(() => window.httpCheck, { timeout: 30000, polling: 50 });
    const counts = await http.evaluate(() => window.httpCheck);
    check('the HttpClient checks pass in the browser', counts.failed === 0 && counts.passed > 0,
      `${counts.passed} passed, ${counts.failed} failed`);
  }
} catch (e) {
  check('the test ran to its end', false, String(e && e.stack ? e.stack : e));
} finally {
  if (results.some((ok) => !ok)) {
    console.log('the page\'s last console lines:\n  ' + consoleLines.slice(-20).join('\n  '));
  }
  clearTimeout(timer);
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}

const passed = results.filter(Boolean).length;
const failed = results.length - passed;
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
