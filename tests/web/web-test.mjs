// The browser build in Debian's Chromium, headless, against the desktop game as the reference: the same scenes come
// out the same within a small tolerance (the gallery, the colouring screen, the import screens), trusted mouse
// events open a picture and colour cells, a reload keeps them (IndexedDB), a photo given to the file picker becomes
// an imported picture, the portal's requests reach the page's own server, and the console stays clean. Prints the
// download, start-up and frame-time figures. Beside it, in pages of their own: the browser's HttpClient and a content
// update from the same server.
//
// usage: node web-test.mjs --site URL --desktop PIXELART_EXE --out DIR [--http-check URL] [--update-check URL]
//          [--plain-site URL]
//   --site          the game's page; its origin must also answer the content server's API (pixelart-server --site)
//   --desktop       the desktop game, run headless for the reference frames at the page's canvas size
//   --http-check    the page of tests/web/native/HttpClientCheck.cpp: its results are counted here too
//   --update-check  the page of tests/web/native/ContentUpdateCheck.cpp with its package and file
//   --plain-site    the same site from a static server that sends no isolation headers
// Prints one line per check (PASS, FAIL or SKIP with the reason) and "N passed, N failed, N skipped"; exits 1 when a
// check failed. Frames go to OUT_DIR as web-*.png, desktop-*.png and diff-*.png.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';
import { compareFrames, describe, makePhoto, pixelAt, readPng, sameScene, writePng } from './images.mjs';

const options = {};
for (let i = 2; i < process.argv.length; i += 2) {
  options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
}
if (!options.site || !options.desktop || !options.out) {
  console.error('usage: node web-test.mjs --site URL --desktop PIXELART_EXE --out DIR [--http-check URL] ' +
    '[--update-check URL]');
  process.exit(2);
}
const outDir = options.out;
fs.mkdirSync(outDir, { recursive: true });
const siteUrl = new URL(options.site);

// The window the desktop opens by default; the page's canvas fills the viewport, so it gets this size too.
const VIEW = { width: 432, height: 936 };
const DESIGN = { width: 768, height: 1663 };

// Where the test touches, in design points (origin bottom-left), the same for the desktop script and the page.
const AT = {
  firstTile: [149, 1029],       // the first picture of the gallery's first category
  tutorialClose: [103, 1272],   // the tutorial's close button over the first picture opened
  zoom: [384, 900],             // a tap on the whole picture zooms in about it
  cells: [[192, 1066], [268, 1066]],  // two cells of colour 1 once zoomed in
  galleryTab: [128, 142],       // the first tab of the bottom bar
  worksTab: [384, 142],         // the second tab of the bottom bar
  importsTab: [640, 142],       // the third tab of the bottom bar
  addPhoto: [199, 1265],        // the imports tab's add-a-photo tile
  importNext: [586, 300],       // the next button of the crop and the difficulty pages
};
// The gallery's banner slides by itself on the clock, which runs virtual on the desktop and real in the browser.
const BANNER = { x0: 0, y0: 1286, x1: 768, y1: 1560 };

const results = { passed: 0, failed: 0, skipped: 0 };
const check = (name, ok, detail = '') => {
  results[ok ? 'passed' : 'failed']++;
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  return ok;
};
const skip = (name, reason) => {
  results.skipped++;
  console.log(`SKIP ${name}: ${reason}`);
};
const figure = (text) => console.log(`FIGURE ${text}`);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// --- the desktop's reference frames ------------------------------------------------------------------------------
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'pixelart-web-test-'));
const photo = path.join(outDir, 'photo.png');
makePhoto(photo);

// The error lines the desktop game logged on the same walk: the page's console shows the engine's as they are.
const desktopErrors = new Set();

function tapLine([x, y]) {
  return `tap ${x} ${y}`;
}

// One run of the desktop game headless at the size, with the fake file chooser on PATH; its error lines are kept.
function runDesktop(lines, { width, height, data, shots, name, realTime = false }) {
  const fake = path.join(scratch, 'fake-bin');
  fs.mkdirSync(fake, { recursive: true });
  fs.writeFileSync(path.join(fake, 'zenity'), `#!/bin/sh\necho '${photo}'\n`, { mode: 0o755 });
  const script = path.join(scratch, `${name}.txt`);
  fs.writeFileSync(script, lines.join('\n') + '\n');
  const env = { ...process.env, PATH: `${fake}:${process.env.PATH}` };
  delete env.DBUS_SESSION_BUS_ADDRESS;  // the file chooser over the session bus would come first
  const run = spawnSync(options.desktop, ['--headless', '--size', `${width}x${height}`, '--script', script,
    '--shots', shots, '--data', data, ...(realTime ? ['--real-time'] : [])],
  { env, encoding: 'utf8', timeout: 120000 });
  if (run.status !== 0) {
    throw new Error(`the desktop game failed (${run.status}): ${(run.stderr || '').slice(-2000)}`);
  }
  for (const line of (run.stderr || '').split('\n')) {
    if (line.startsWith('E/')) {
      desktopErrors.add(line.trim());
    }
  }
}

// The screenshots of a folder, by name without ".png"; each is also copied into the output as desktop-NAME.png.
function readShots(shots) {
  const frames = {};
  for (const name of fs.readdirSync(shots)) {
    frames[name.replace(/\.png$/, '')] = readPng(path.join(shots, name));
    fs.copyFileSync(path.join(shots, name), path.join(outDir, `desktop-${name}`));
  }
  return frames;
}

// Two runs on one player's folder, the second standing for the reload: the first opens and colours a picture, the
// second opens it again and imports the photo (a stand-in file chooser on PATH answers with it).
function desktopFrames(width, height) {
  const data = path.join(scratch, 'desktop-player');
  const shots = path.join(scratch, 'desktop-shots');
  fs.rmSync(data, { recursive: true, force: true });
  fs.rmSync(shots, { recursive: true, force: true });
  const runs = [
    ['wait 4', 'screenshot gallery.png', tapLine(AT.firstTile), 'wait 2', 'screenshot tutorial.png',
      tapLine(AT.tutorialClose), 'wait 1', 'screenshot opened.png', tapLine(AT.zoom), 'wait 1', 'screenshot zoomed.png',
      tapLine(AT.cells[0]), 'wait 0.2', tapLine(AT.cells[1]), 'wait 0.5', 'screenshot coloured.png', 'key back',
      'wait 2', 'quit'],
    ['wait 4', 'screenshot gallery-again.png', tapLine(AT.firstTile), 'wait 2', 'screenshot reopened.png',
      'key back', 'wait 2', tapLine(AT.importsTab), 'wait 1.5', tapLine(AT.addPhoto), 'wait 2', 'screenshot crop.png',
      tapLine(AT.importNext), 'wait 1.5', 'screenshot difficulty.png', tapLine(AT.importNext), 'wait 3',
      'screenshot imported.png', 'quit'],
  ];
  // The import's run keeps to the real clock: the conversion runs on a worker in real time, and on the virtual
  // clock a loaded machine lets so many frames pass meanwhile that the last screenshot caught the import screen
  // still fading out.
  runs.forEach((lines, n) => runDesktop(lines,
    { width, height, data, shots, name: `desktop-${n}`, realTime: n === 1 }));
  return readShots(shots);
}

// A fresh player in a landscape window, where the page fits the game's portrait screen into the window's height:
// the gallery, the works tab after a click on it, and back on the gallery the first picture opened under the
// tutorial and the tutorial closed (by touch on the page).
const LANDSCAPE = { width: 1280, height: 728 };  // the canvas gets 336 x 728, the game's shape in whole pixels
const LANDSCAPE_CANVAS = { width: 336, height: 728 };
function desktopLandscapeFrames() {
  const data = path.join(scratch, 'landscape-player');
  const shots = path.join(scratch, 'landscape-shots');
  fs.rmSync(data, { recursive: true, force: true });
  fs.rmSync(shots, { recursive: true, force: true });
  runDesktop(['wait 4', 'screenshot landscape-gallery.png', tapLine(AT.worksTab), 'wait 1.5',
    'screenshot landscape-works.png', tapLine(AT.galleryTab), 'wait 1.5', tapLine(AT.firstTile), 'wait 2',
    'screenshot landscape-tutorial.png', tapLine(AT.tutorialClose), 'wait 1', 'screenshot landscape-opened.png',
    'quit'], { ...LANDSCAPE_CANVAS, data, shots, name: 'landscape' });
  return readShots(shots);
}

// --- the browser ---------------------------------------------------------------------------------------------------
const browserPath = ['/usr/lib/chromium/chromium', '/usr/bin/chromium'].find((p) => fs.existsSync(p));
// INSECURE_HOST names this machine for the browser without being a local address, so a page from it is no secure
// context (no service worker may run there).
const INSECURE_HOST = 'pixelart-test.invalid';
const args = ['--headless', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio',
  '--autoplay-policy=no-user-gesture-required', `--window-size=${VIEW.width},${VIEW.height}`,
  `--host-resolver-rules=MAP ${INSECURE_HOST} 127.0.0.1`];
if (process.getuid && process.getuid() === 0) {
  args.push('--no-sandbox');
}
const profile = path.join(scratch, 'profile');
const browser = await puppeteer.launch({
  executablePath: browserPath, headless: true, args, userDataDir: profile, protocolTimeout: 60000,
});
const watchdog = setTimeout(() => {
  console.error('web-test: gave up after 300 s');
  process.exit(1);
}, 300000);

const consoleErrors = [];
const consoleLines = [];
const responses = [];
let page;

try {
  page = await browser.newPage();
  await page.setViewport({ ...VIEW, deviceScaleFactor: 1 });
  page.on('console', (m) => {
    consoleLines.push(`${m.type()}: ${m.text()}`);
    if (m.type() === 'error') {
      consoleErrors.push(m.text());
    }
  });
  page.on('pageerror', (e) => consoleErrors.push('page error: ' + e.message));
  page.on('requestfailed', (r) => consoleErrors.push(`request failed: ${r.url()} ${r.failure()?.errorText}`));
  page.on('response', (r) => {
    const entry = { url: r.url(), status: r.status(), method: r.request().method(), type: r.request().resourceType(),
      contentType: r.headers()['content-type'] || '', at: Date.now(), body: null };
    responses.push(entry);
    if (entry.method === 'POST') {
      r.text().then((t) => { entry.body = t; }).catch(() => {});
    }
  });
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');

  // The canvas in page pixels, and design points mapped onto it (no border: the design covers the canvas, centred).
  let canvasBox = null;
  const onCanvas = (box, [x, y]) => {
    const s = Math.max(box.width / DESIGN.width, box.height / DESIGN.height);
    return [x * s - (DESIGN.width * s - box.width) / 2, (DESIGN.height - y) * s - (DESIGN.height * s - box.height) / 2];
  };
  const toCanvas = (point) => onCanvas(canvasBox, point);
  const toPage = (point) => {
    const [x, y] = toCanvas(point);
    return [canvasBox.x + x, canvasBox.y + y];
  };
  const maskOf = (r, box = canvasBox) => {
    const [x0, y0] = onCanvas(box, [r.x0, r.y1]);
    const [x1, y1] = onCanvas(box, [r.x1, r.y0]);
    return { x0: Math.floor(x0) - 1, y0: Math.floor(y0) - 1, x1: Math.ceil(x1) + 1, y1: Math.ceil(y1) + 1 };
  };
  // The canvas of a page (the game's, unless another is named) as a PNG.
  const grab = async (on = page, box = canvasBox) => readPng(await on.screenshot({
    type: 'png', clip: { x: box.x, y: box.y, width: box.width, height: box.height },
  }));
  // A click no sooner than `after` ms since the step before (the desktop script's wait there): a button that is
  // still coming in may not take clicks yet, on either build.
  let lastStep = 0;
  const stepAfter = async (after) => {
    await sleep(Math.max(0, lastStep + after - Date.now()));
    lastStep = Date.now();
  };
  const click = async (point, after = 0, on = page, box = canvasBox) => {
    await stepAfter(after);
    const [x, y] = onCanvas(box, point);
    // Held for a few frames, as a finger would: press and release then reach the game in different frames.
    await on.mouse.click(box.x + x, box.y + y, { delay: 50 });
  };
  const back = async (after, on = page) => {
    await stepAfter(after);
    await on.keyboard.press('Escape');
  };

  // Whether a frame's comparison is closer to the reference than the best one's so far: a match beats anything, then
  // the fewer pixels off, then the smaller mean difference. (A frame mid-fade can have as few pixels off as the
  // settled one, all of its difference being a faint dimming below the per-pixel threshold.)
  const closer = (stats, best) => {
    if (best.sizeMismatch) {
      return true;
    }
    if (sameScene(stats) !== sameScene(best)) {
      return sameScene(stats);
    }
    return stats.offShare < best.offShare || (stats.offShare === best.offShare && stats.meanDiff < best.meanDiff);
  };
  // Grabs the canvas until it shows the desktop's frame of the scene (or the time is up) and keeps the closest one.
  // Returns { ok, stats, frame, at } with at = the page's clock (ms since navigation) when the match was grabbed.
  // Another page than the game's is named with `on` and its canvas's box.
  const expectScene = async (name, reference, { timeout = 15000, masks = [], on = page, box = canvasBox } = {}) => {
    const deadline = Date.now() + timeout;
    let best = null;
    for (;;) {
      const frame = await grab(on, box);
      const at = await on.evaluate(() => performance.now());
      const stats = compareFrames(frame, reference, masks.map((m) => maskOf(m, box)));
      if (!best || stats.sizeMismatch || closer(stats, best.stats)) {
        best = { stats, frame, at };
      }
      if (sameScene(stats) || Date.now() > deadline || stats.sizeMismatch) {
        best.ok = sameScene(best.stats);
        break;
      }
      await sleep(50);
    }
    writePng(path.join(outDir, `web-${name}.png`), best.frame);
    if (best.stats.diff) {
      writePng(path.join(outDir, `diff-${name}.png`), best.stats.diff);
    }
    return best;
  };
  // What a step changed on the desktop must have changed the same way in the page: the pixels where the desktop's
  // frames before and after differ clearly, which a whole-frame tolerance could miss when the change is small (a
  // few coloured cells on the whole picture, a tile's first colours).
  const sameChange = (name, before, after, frame, masks = []) => {
    const skipped = masks.map((m) => maskOf(m));
    let changed = 0;
    let agreeing = 0;
    for (let y = 0; y < after.height; y++) {
      for (let x = 0; x < after.width; x++) {
        if (skipped.some((m) => x >= m.x0 && x < m.x1 && y >= m.y0 && y < m.y1)) {
          continue;
        }
        const a = pixelAt(before, x, y);
        const b = pixelAt(after, x, y);
        if (Math.max(...a.map((c, k) => Math.abs(c - b[k]))) <= 60) {
          continue;
        }
        changed++;
        // Edges of small sprites land a pixel apart in the two rasterisers: a neighbour showing it counts.
        let near = false;
        for (let dy = -1; dy <= 1 && !near; dy++) {
          for (let dx = -1; dx <= 1 && !near; dx++) {
            const w = pixelAt(frame, x + dx, y + dy);
            near = Math.max(...w.map((c, k) => Math.abs(c - b[k]))) <= 24;
          }
        }
        if (near) {
          agreeing++;
        }
      }
    }
    return check(name, changed > 0 && agreeing >= 0.9 * changed,
      `${agreeing} of the ${changed} pixels the desktop changed agree`);
  };
  const waitFor = async (fn, timeout, ...fnArgs) => {
    await page.waitForFunction(fn, { timeout, polling: 50 }, ...fnArgs);
  };
  // Files of the page's file system whose path matches the pattern (the player's folder is wherever the build
  // mounted IndexedDB).
  const findFiles = (pattern, on = page) => on.evaluate((source) => {
    const fsApi = window.FS || (window.Module && Module.FS);
    if (!fsApi) {
      return null;
    }
    const re = new RegExp(source);
    const found = [];
    const walk = (dir, depth) => {
      if (depth > 12) {
        return;
      }
      for (const name of fsApi.readdir(dir)) {
        if (name === '.' || name === '..') {
          continue;
        }
        const full = (dir === '/' ? '' : dir) + '/' + name;
        if (['/proc', '/dev', '/tmp', '/resources'].includes(full)) {
          continue;
        }
        let st;
        try {
          st = fsApi.stat(full);
        } catch (e) {
          continue;
        }
        if (fsApi.isDir(st.mode)) {
          walk(full, depth + 1);
        } else if (re.test(full)) {
          found.push({ path: full, size: st.size });
        }
      }
    };
    walk('/', 0);
    return found;
  }, pattern.source);
  const flushed = (on = page) => on.evaluate(() => (Module.persistentStorage ? Module.persistentStorage.flushed()
    : null));
  // The errors a page from the plain static server logs. That server has no API: the portal's POSTs are refused
  // (the game goes on without them, as offline), and the browser's lines about those refusals do not count.
  const watchStaticPage = (on) => {
    const logged = [];
    const refusedPosts = new Set();
    on.on('response', (r) => {
      if (r.request().method() === 'POST' && r.status() >= 400) {
        refusedPosts.add(r.url());
      }
    });
    on.on('console', (m) => m.type() === 'error' &&
      logged.push({ text: m.text(), url: m.location() ? m.location().url : '' }));
    on.on('pageerror', (e) => logged.push({ text: 'page error: ' + e.message, url: '' }));
    return {
      errors: () => logged.filter((e) => !(e.text.startsWith('Failed to load resource') && refusedPosts.has(e.url)))
        .map((e) => e.text),
    };
  };
  // The game's own time per frame (steps of background work included) for the frames a page drew since the count
  // `since`, printed as a figure; returns them sorted, with the count now.
  const framesSince = async (on, since, name) => {
    const stats = await on.evaluate(() => ({ frames: Module.frameStats.frames, times: Module.frameStats.times.slice() }));
    const times = stats.times.slice(-Math.min(stats.frames - since, stats.times.length)).sort((a, b) => a - b);
    const at = (q) => times[Math.min(times.length - 1, Math.floor(times.length * q))] || 0;
    figure(`${name}: ${times.length} frames; the game's frame median ${at(0.5).toFixed(2)} ms, ` +
      `95th percentile ${at(0.95).toFixed(2)} ms, max ${at(1).toFixed(2)} ms, ` +
      `${times.filter((t) => t > 8).length} over 8 ms`);
    return { times, frames: stats.frames };
  };
  // From the gallery: the imports tab, the photo given to the file picker, the crop and difficulty pages, and the
  // converted picture opened; then its files in the player's folder. On a page other than the game's first one,
  // `tag` starts the checks' names and `prefix` the frames' file names.
  const importWalk = async ({ on = page, box = canvasBox, tag = '', prefix = '' } = {}) => {
    const scene = (name, reference, timeout) => expectScene(prefix + name, reference, { on, box, timeout });
    await click(AT.importsTab, 2000, on, box);
    let picked = 'file chooser';
    try {
      const [chooser] = await Promise.all([on.waitForFileChooser({ timeout: 10000 }),
        click(AT.addPhoto, 1500, on, box)]);
      await chooser.accept([photo]);
    } catch (e) {
      // A host that keeps its own file input in the page instead of opening a chooser on the click.
      const input = await on.$('#pixelart-photo-input') || await on.$('input[type=file]');
      if (!input) {
        throw new Error('the add-a-photo tile opened no file chooser and the page has no file input');
      }
      picked = 'file input';
      await input.uploadFile(photo);
    }
    const crop = await scene('crop', ref.crop);
    check(`${tag}the photo given to the ${picked} shows on the crop page`, crop.ok, describe(crop.stats));
    await click(AT.importNext, 2000, on, box);
    const difficulty = await scene('difficulty', ref.difficulty);
    check(`${tag}the difficulty page previews the photo as on the desktop`, difficulty.ok,
      describe(difficulty.stats));
    await click(AT.importNext, 1500, on, box);
    const imported = await scene('imported', ref.imported, 30000);
    check(`${tag}the converted photo opens as a numbered picture`, imported.ok, describe(imported.stats));
    await sleep(500);
    const importFiles = await findFiles(/importData\/Import\/pic_1\.qm[12]$/, on);
    const flush = await flushed(on);
    check(`${tag}the imported picture's files are in the player's folder and flushed`,
      Array.isArray(importFiles) && importFiles.length === 2 && flush === true,
      `${JSON.stringify(importFiles)}, flushed ${flush}`);
  };
  // Runs one part of the walk; an exception fails that part and the walk goes on with the next.
  const section = async (name, body) => {
    try {
      await body();
    } catch (e) {
      check(`${name} ran to its end`, false, String(e && e.stack ? e.stack : e));
    }
  };
  let firstVisit = [];

  // --- first visit: the gallery -----------------------------------------------------------------------------------
  // The desktop's frames come first, so that its run does not share the machine with the page's start-up.
  let ref = desktopFrames(VIEW.width, VIEW.height);
  const visitStart = Date.now();
  await page.goto(siteUrl.href, { waitUntil: 'load' });
  // The canvas gets the game's size when the module starts; its first frame comes after that.
  await waitFor(() => window.Module && Module.frameStats && Module.frameStats.frames > 0, 60000);
  canvasBox = await (await page.$('canvas')).boundingBox();
  canvasBox = { x: Math.round(canvasBox.x), y: Math.round(canvasBox.y), width: Math.round(canvasBox.width),
    height: Math.round(canvasBox.height) };
  if (!check('the canvas fills the window', canvasBox.width === VIEW.width && canvasBox.height === VIEW.height,
    `${canvasBox.width}x${canvasBox.height} at ${canvasBox.x},${canvasBox.y}`)) {
    // Compared all the same, at the canvas's size (the start-up figure then counts the desktop's run too).
    ref = desktopFrames(canvasBox.width, canvasBox.height);
  }
  console.log(`desktop frames: ${Object.keys(ref).sort().join(', ')}`);

  const gallery = await expectScene('gallery', ref.gallery, { timeout: 60000, masks: [BANNER] });
  check('the page draws the gallery as the desktop does', gallery.ok, describe(gallery.stats));
  const firstFrame = await page.evaluate(() => (window.Module && Module.frameStats ? Module.frameStats.firstFrameAt
    : null));
  // The splash stays up for at least 3 s of it by design (Splash::kMinimumMs), from the game's start.
  figure(`navigation to the gallery drawn with every tile: ${gallery.at.toFixed(0)} ms (grabbed every ~100 ms; ` +
    `first frame, the splash, at ${firstFrame === null ? '?' : firstFrame.toFixed(0)} ms, and the splash stays ` +
    `at least 3 s; wall ${Date.now() - visitStart} ms)`);
  firstVisit = responses.slice();

  // --- trusted clicks open a picture and colour two cells ---------------------------------------------------------
  await section('opening and colouring a picture', async () => {
    await click(AT.firstTile);
    const tutorial = await expectScene('tutorial', ref.tutorial);
    check('a click on the first tile opens the picture under the tutorial', tutorial.ok, describe(tutorial.stats));
    await click(AT.tutorialClose, 2000);
    const opened = await expectScene('opened', ref.opened);
    check('the tutorial closes on the whole picture', opened.ok, describe(opened.stats));
    await click(AT.zoom, 1000);
    const zoomed = await expectScene('zoomed', ref.zoomed);
    check('a click on the whole picture zooms in', zoomed.ok, describe(zoomed.stats));
    await click(AT.cells[0], 1000);
    await click(AT.cells[1], 200);
    const coloured = await expectScene('coloured', ref.coloured);
    check('clicks on two numbered cells colour them as on the desktop', coloured.ok, describe(coloured.stats));
    const cellPixels = AT.cells.map((cell) => {
      // A point inside the cell clear of its number: a little left of the centre and up.
      const [x, y] = toCanvas([cell[0] - 14, cell[1] + 6]);
      return { before: pixelAt(zoomed.frame, x, y), after: pixelAt(coloured.frame, x, y),
        desktop: pixelAt(ref.coloured, x, y) };
    });
    check('each clicked cell turned from grey to its colour',
      cellPixels.every((p) => Math.max(...p.after.map((c, k) => Math.abs(c - p.desktop[k]))) <= 24 &&
        Math.max(...p.after.map((c, k) => Math.abs(c - p.before[k]))) > 60),
      JSON.stringify(cellPixels));

    // Back to the gallery: the progress is written to the player's folder and flushed to IndexedDB.
    await back(500);
    await sleep(2000);
    const saved = await findFiles(/pictureData\/Animals\/pic_01\.qm2$/);
    const flush1 = await flushed();
    check('the progress is in the player\'s folder and flushed to IndexedDB',
      Array.isArray(saved) && saved.length === 1 && saved[0].size > 0 && flush1 === true,
      `${JSON.stringify(saved)}, flushed ${flush1}`);
  });

  // --- a reload keeps the coloured cells --------------------------------------------------------------------------
  await section('the reload', async () => {
    await page.reload({ waitUntil: 'load' });
    const again = await expectScene('gallery-again', ref['gallery-again'], { timeout: 60000, masks: [BANNER] });
    check('after a reload the gallery looks as on the desktop', again.ok, describe(again.stats));
    sameChange('after a reload the started picture\'s tile shows its coloured cells', ref.gallery,
      ref['gallery-again'], again.frame, [BANNER]);
    await click(AT.firstTile, 0);
    const reopened = await expectScene('reopened', ref.reopened);
    check('after a reload the picture opens as on the desktop', reopened.ok, describe(reopened.stats));
    sameChange('after a reload the picture shows the cells coloured before it', ref.opened, ref.reopened,
      reopened.frame);
  });

  // --- a photo given to the file picker becomes an imported picture -----------------------------------------------
  await section('the photo import', async () => {
    await back(2000);
    const since = await page.evaluate(() => Module.frameStats.frames);
    await importWalk();
    await framesSince(page, since, 'with threads, the photo import (the picker, the crop and difficulty pages, the ' +
      'conversion)');
  });

  // --- frame time on the colouring screen -------------------------------------------------------------------------
  await section('the frame times', async () => {
    const frameWindow = async (name, action) => {
      const before = await page.evaluate(() => Module.frameStats.frames);
      const m0 = (await cdp.send('Performance.getMetrics')).metrics;
      await action();
      const after = await page.evaluate(() => Module.frameStats.frames);
      const m1 = (await cdp.send('Performance.getMetrics')).metrics;
      const metric = (list, key) => list.find((m) => m.name === key)?.value || 0;
      const frames = after - before;
      const times = await page.evaluate((n) => Module.frameStats.times.slice(-n), Math.min(frames, 600));
      times.sort((a, b) => a - b);
      const at = (q) => times[Math.min(times.length - 1, Math.floor(times.length * q))] || 0;
      const task = (metric(m1, 'TaskDuration') - metric(m0, 'TaskDuration')) * 1000;
      figure(`colouring screen, ${name}: ${frames} frames; the game's frame median ${at(0.5).toFixed(2)} ms, ` +
        `95th percentile ${at(0.95).toFixed(2)} ms, max ${at(1).toFixed(2)} ms; ` +
        `the main thread's busy time per frame (all tasks, CDP) ${(task / Math.max(frames, 1)).toFixed(2)} ms`);
      return { frames, p50: at(0.5), task };
    };
    await frameWindow('idle for 2 s', () => sleep(2000));
    const drag = await frameWindow('a 1.5 s drag across the board', async () => {
      const [x0, y0] = toPage([150, 1000]);
      const [x1, y1] = toPage([650, 1250]);
      await page.mouse.move(x0, y0);
      await page.mouse.down();
      for (let i = 1; i <= 90; i++) {
        await page.mouse.move(x0 + (x1 - x0) * i / 90, y0 + (y1 - y0) * i / 90);
        await sleep(16);
      }
      await page.mouse.up();
    });
    // A sanity bound only: machines are noisy, the figure above is what counts.
    check('frames keep coming while the board is dragged', drag.frames >= 10 && drag.p50 < 200,
      `${drag.frames} frames, median ${drag.p50.toFixed(2)} ms`);
  });

  // --- the content server's API on the page's own origin ----------------------------------------------------------
  await section('the API requests', async () => {
    const api = (p) => responses.filter((r) => new URL(r.url).pathname === p && r.method === 'POST');
    for (const p of ['/getatoken', '/checkversion']) {
      const seen = api(p);
      const good = seen.filter((r) => new URL(r.url).origin === siteUrl.origin && r.status === 200 &&
        ['xhr', 'fetch'].includes(r.type) && /"rt"\s*:\s*0/.test(r.body || ''));
      check(`the portal's ${p} reaches the page's own server through the browser and is answered`, good.length > 0,
        seen.map((r) => `${r.url} ${r.status} ${r.type} ${(r.body || '').slice(0, 80)}`).join(' | ') || 'no request');
    }
  });

  // --- download of the first visit --------------------------------------------------------------------------------
  await section('the download figure', async () => {
    let gzipped = 0;
    let raw = 0;
    let onDemand = 0;
    let onDemandBytes = 0;
    const lines = [];
    const seenUrls = new Set();
    for (const r of firstVisit) {
      if (r.method !== 'GET' || seenUrls.has(r.url) || new URL(r.url).origin !== siteUrl.origin) {
        continue;
      }
      seenUrls.add(r.url);
      const body = Buffer.from(await (await fetch(r.url)).arrayBuffer());
      // The catalogue's files come one by one from resources/ as the gallery needs them (images anywhere count too).
      if (new URL(r.url).pathname.startsWith(`${siteUrl.pathname}resources/`) || r.contentType.startsWith('image/')) {
        onDemand++;
        onDemandBytes += body.length;
        continue;
      }
      const packed = zlib.gzipSync(body, { level: 9 }).length;
      raw += body.length;
      gzipped += packed;
      const kb = (n) => `${(n / 1024).toFixed(0)} KB`;
      lines.push(`${new URL(r.url).pathname} ${kb(body.length)} -> ${kb(packed)}`);
    }
    figure(`first-visit download without the catalogue images: ${(gzipped / 1048576).toFixed(2)} MB gzipped ` +
      `(${(raw / 1048576).toFixed(2)} MB raw): ${lines.join(', ')}`);
    figure(`catalogue files the first visit's gallery fetched on demand: ${onDemand} files, ` +
      `${(onDemandBytes / 1024).toFixed(0)} KB`);
  });

  // Headless, the browser's answer depends on its heuristics; that it was asked is what the page can do.
  const kept = consoleLines.find((l) => l.includes('storage: the browser '));
  check('the page asks the browser to keep the player\'s folder (persistent storage)', kept !== undefined,
    kept || 'no answer logged');

  // An error the desktop game logs on the same walk too is a fault of the game, not of its browser build: it is
  // listed, and the desktop's own tests are where it belongs.
  const shared = [...new Set(consoleErrors.filter((e) => desktopErrors.has(e.trim())))];
  const webOnly = consoleErrors.filter((e) => !desktopErrors.has(e.trim()));
  if (shared.length > 0) {
    console.log(`NOTE the desktop game logs these errors on the same walk too: ${shared.join(' | ')}`);
  }
  check('the console shows no error (beyond those the desktop game logs on the same walk)', webOnly.length === 0,
    webOnly.slice(0, 8).join(' | '));

  // --- the same site from a plain static server (no isolation headers), in a landscape window -------------------
  if (options['plain-site']) {
    await section('the plain static server', async () => {
      const wide = desktopLandscapeFrames();
      const plain = await browser.newPage();
      // A touch screen too: clicks are the mouse's, taps and the pinch below come as touches.
      await plain.setViewport({ ...LANDSCAPE, deviceScaleFactor: 1, hasTouch: true });
      const plainWatch = watchStaticPage(plain);
      await plain.goto(options['plain-site'], { waitUntil: 'load' });
      // The page installs its service worker and loads once more under it; then the game starts.
      await plain.waitForFunction(() => window.Module && Module.frameStats && Module.frameStats.frames > 0,
        { timeout: 60000, polling: 100 });
      const state = await plain.evaluate(() => ({ isolated: self.crossOriginIsolated,
        controlled: !!(navigator.serviceWorker && navigator.serviceWorker.controller) }));
      check('from a static server without isolation headers the page isolates itself with its service worker',
        state.isolated && state.controlled, JSON.stringify(state));

      // The whole portrait screen in view, centred, drawn at the size it takes.
      const box = await plain.evaluate(() => {
        const c = document.querySelector('canvas');
        const r = c.getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height, pixels: [c.width, c.height] };
      });
      const want = LANDSCAPE_CANVAS;
      check('in a landscape window the game fits the window\'s height, centred, and draws at that size',
        box.x === (LANDSCAPE.width - want.width) / 2 && box.y === 0 && box.width === want.width &&
          box.height === want.height && box.pixels[0] === want.width && box.pixels[1] === want.height,
        JSON.stringify(box));
      const expectPlain = (name, reference, masks = []) =>
        expectScene(name, reference, { timeout: 30000, masks, on: plain, box });
      const gallery = await expectPlain('landscape-gallery', wide['landscape-gallery'], [BANNER]);
      check('the page from the static server draws the gallery as the desktop does at that size',
        sameScene(gallery.stats), describe(gallery.stats));
      const [tx, ty] = onCanvas(box, AT.worksTab);
      await plain.mouse.click(box.x + tx, box.y + ty, { delay: 50 });
      const works = await expectPlain('landscape-works', wide['landscape-works']);
      check('a click on the scaled page reaches the game where it was aimed (the works tab opens)',
        sameScene(works.stats), describe(works.stats));

      // Touches, as on a phone: taps open the first picture and close its tutorial, two fingers pinch it bigger.
      const tap = async (point, after) => {
        await sleep(after);
        const [px, py] = onCanvas(box, point);
        await plain.touchscreen.tap(box.x + px, box.y + py);
      };
      await tap(AT.galleryTab, 0);
      await tap(AT.firstTile, 1500);
      const tutorial = await expectPlain('landscape-tutorial', wide['landscape-tutorial']);
      check('a tap on the first tile opens the picture under the tutorial', sameScene(tutorial.stats),
        describe(tutorial.stats));
      await tap(AT.tutorialClose, 2000);
      const opened = await expectPlain('landscape-opened', wide['landscape-opened']);
      check('a tap on the tutorial\'s close button closes it', sameScene(opened.stats), describe(opened.stats));
      const touch = await plain.createCDPSession();
      const [cx, cy] = onCanvas(box, [384, 900]);
      const fingers = (d) => [{ x: box.x + cx - d, y: box.y + cy, id: 1 }, { x: box.x + cx + d, y: box.y + cy, id: 2 }];
      await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: fingers(15) });
      for (let d = 15; d <= 105; d += 10) {
        await touch.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: fingers(d) });
        await sleep(30);
      }
      await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await sleep(1500);
      const pinched = await grab(plain, box);
      writePng(path.join(outDir, 'web-landscape-pinched.png'), pinched);
      const change = compareFrames(pinched, wide['landscape-opened']);
      check('a two-finger pinch on the picture zooms it in', change.offShare > 0.2, describe(change));

      const errors = plainWatch.errors();
      check('the page from the static server logs no error but its refused API requests', errors.length === 0,
        errors.join(' | '));
      await plain.close();
    });
    await section('an insecure origin: the game without threads', async () => {
      // Plain http from another machine: nothing can isolate the page there, so it runs the module built without
      // threads, whose background work (texture decodes, layout preloads, the gallery's file check, the photo
      // conversion) runs in steps between frames. A fresh player there: its own origin has its own storage.
      const far = await browser.newPage();
      await far.setViewport({ ...VIEW, deviceScaleFactor: 1 });
      const farWatch = watchStaticPage(far);
      const warnings = [];
      const longSteps = [];  // the game's own note of a step of background work longer than a frame's target
      far.on('console', (m) => {
        if (m.type() === 'warn' || m.type() === 'warning') {
          warnings.push(m.text());
        }
        if (m.text().includes('D/background:')) {
          longSteps.push(m.text().replace(/^.*D\/background: /, ''));
        }
      });
      const address = new URL(options['plain-site']);
      address.hostname = INSECURE_HOST;
      await far.goto(address.href, { waitUntil: 'load' });
      await far.waitForFunction(() => window.Module && Module.frameStats && Module.frameStats.frames > 0,
        { timeout: 60000, polling: 100 });
      const state = await far.evaluate(() => ({ secure: window.isSecureContext, isolated: self.crossOriginIsolated,
        modules: performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname)
          .filter((p) => /\.(js|wasm|data)$/.test(p)) }));
      check('served over plain http from another machine the page runs the game built without threads',
        !state.secure && !state.isolated && state.modules.includes('/pixelart-single.wasm') &&
          state.modules.includes('/pixelart.data') && !state.modules.some((p) => p.includes('worker')) &&
          warnings.some((w) => w.includes('runs without worker threads')), JSON.stringify(state));
      const box = { x: 0, y: 0, ...VIEW };
      let counted = 0;
      const frameFigure = async (name) => {
        const { times, frames } = await framesSince(far, counted, `without threads, ${name}`);
        counted = frames;
        return times;
      };
      const gallery = await expectScene('single-gallery', ref.gallery, { timeout: 60000, masks: [BANNER], on: far,
        box });
      check('without threads the page draws the gallery as the desktop does', gallery.ok, describe(gallery.stats));
      await sleep(1000);  // the gallery's own loads and its file check finish
      await frameFigure('start-up to the gallery with every tile');
      // A fresh player sees the tutorial over the first picture opened, a second after it opens. Seen here over a
      // catalogue picture, as on the desktop, it cannot come over the imported picture and race its comparison.
      await click(AT.firstTile, 0, far, box);
      const tutorial = await expectScene('single-tutorial', ref.tutorial, { on: far, box });
      await click(AT.tutorialClose, 2000, far, box);
      const opened = await expectScene('single-opened', ref.opened, { on: far, box });
      check('without threads a click on the first tile opens the picture under the tutorial, which closes',
        tutorial.ok && opened.ok, `${describe(tutorial.stats)}; ${describe(opened.stats)}`);
      await back(500, far);
      await sleep(1500);
      await frameFigure('opening a picture, closing its tutorial and going back');
      await importWalk({ on: far, box, tag: 'without threads: ', prefix: 'single-' });
      const times = await frameFigure('the photo import (the picker, the crop and difficulty pages, the conversion)');
      figure(`without threads, steps of background work longer than a frame's target: ${longSteps.length}` +
        `${longSteps.length ? ' (' + longSteps.slice(0, 12).join('; ') + ')' : ''}`);
      // A sanity bound only (machines are noisy; the figures above are what counts): no frame holds the page up for
      // a second. The import's scene changes (the crop page's next, the converted picture's opening) are one frame of
      // main-thread work in both modules, as on the desktop; on two cores shared with the browser's software GL they
      // reach 300-400 ms.
      check('without threads no frame of the import holds the page up', times.length > 10 && times[times.length - 1] < 1000,
        `${times.length} frames, the longest ${times[times.length - 1]} ms`);
      const errors = farWatch.errors();
      check('without threads the page logs no error but its refused API requests', errors.length === 0,
        errors.join(' | '));
      await far.close();
    });
  } else {
    skip('the page from a plain static server', 'no --plain-site given');
  }

  // --- the browser's HttpClient, in its own page -------------------------------------------------------------------
  if (options['http-check']) {
    const http = await browser.newPage();
    http.on('console', (m) => console.log(`  http check: ${m.text()}`));
    await http.goto(options['http-check'], { waitUntil: 'load' });
    await http.waitForFunction(() => window.httpCheck, { timeout: 30000, polling: 50 });
    const counts = await http.evaluate(() => window.httpCheck);
    check('the HttpClient checks pass in the browser', counts.failed === 0 && counts.passed > 0,
      `${counts.passed} passed, ${counts.failed} failed`);
  } else {
    skip('the HttpClient checks pass in the browser', 'no --http-check page given');
  }

  // --- a content update from the page's own server, in its own page -----------------------------------------------
  if (options['update-check']) {
    await section('the content update', async () => {
      const update = await browser.newPage();
      const fetched = [];
      update.on('response', (r) => fetched.push(`${r.request().method()} ${new URL(r.url()).pathname} ${r.status()}`));
      const updateErrors = [];
      update.on('console', (m) => m.type() === 'error' && updateErrors.push(m.text()));
      await update.goto(options['update-check'], { waitUntil: 'load' });
      await update.waitForFunction(() => window.updateCheck, { timeout: 60000, polling: 50 });
      const got = await update.evaluate(() => window.updateCheck);
      const packageUrl = new URL(options['update-check']).searchParams.get('package');
      check('a content update downloads the package from the page\'s server, unpacks and activates it',
        got.kind === 2 && got.version === '1.2.5' && got.text === 'shipped by the content update\n' &&
          fetched.some((f) => f.startsWith('GET /packages/' + packageUrl)) && updateErrors.length === 0,
        `${JSON.stringify(got)}; ${fetched.filter((f) => f.includes('/packages/')).join(', ')}` +
          `${updateErrors.length ? '; errors: ' + updateErrors.join(' | ') : ''}`);
    });
  } else {
    skip('a content update from the page\'s server', 'no --update-check page given');
  }
} catch (e) {
  check('the test ran to its end', false, String(e && e.stack ? e.stack : e));
} finally {
  if (results.failed > 0) {
    console.log('the page\'s last console lines:\n  ' + consoleLines.slice(-25).join('\n  '));
  }
  clearTimeout(watchdog);
  await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}

console.log(`${results.passed} passed, ${results.failed} failed, ${results.skipped} skipped`);
process.exit(results.failed === 0 ? 0 : 1);
