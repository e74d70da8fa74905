// The browser's host in Debian's Chromium, headless, on the page of tests/web/native/WebHostCheck.cpp: a photo from
// the file picker and one dropped on the canvas come back as the pending callback with their bytes, a cancelled
// picker answers nothing, share downloads a PNG that decodes and offers the share sheet, web pages and e-mail open
// the right addresses, reminders are shown when due and survive a reload, and the facts read right.
//
// usage: node webhost-test.mjs URL   (URL: the check page, say http://127.0.0.1:8765/checks/webhost.html)
// Prints one line per check and "N passed, N failed" at the end; exits 1 when a check failed.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const [url] = process.argv.slice(2);
if (!url) {
  console.error('usage: node webhost-test.mjs URL');
  process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));
const photo = path.join(here, '..', 'data', 'photos', 'rose.png');

const browserPath = ['/usr/lib/chromium/chromium', '/usr/bin/chromium'].find((p) => fs.existsSync(p));
const args = ['--headless', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'];
if (process.getuid && process.getuid() === 0) {
  args.push('--no-sandbox');
}
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pixelart-webhost-'));
const downloads = path.join(profile, 'downloads');
fs.mkdirSync(downloads);
const results = [];
const consoleErrors = [];
const check = (name, ok, detail = '') => {
  results.push(ok);
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail && !ok ? ': ' + detail : ''}`);
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Before the page's own scripts: window.open, the share sheet and notifications are recorded instead of acting.
// Notifications are allowed once asked, and stay allowed across reloads as a browser keeps the choice.
const recorders = () => {
  window.recorded = { opened: [], shared: [], notes: [], asked: 0 };
  window.open = (...a) => {
    window.recorded.opened.push(a[0]);
    return null;
  };
  navigator.canShare = (data) => !!data && Array.isArray(data.files) && data.files.length === 1;
  navigator.share = async (data) => {
    const f = data.files[0];
    window.recorded.shared.push({ name: f.name, type: f.type, size: f.size, text: data.text || '' });
  };
  window.Notification = class {
    constructor(title, options) {
      window.recorded.notes.push([title, (options || {}).body]);
    }
    static get permission() {
      return localStorage.getItem('notifications') || 'default';
    }
    static requestPermission() {
      window.recorded.asked++;
      localStorage.setItem('notifications', 'granted');
      return Promise.resolve('granted');
    }
  };
};

const browser = await puppeteer.launch({
  executablePath: browserPath, headless: true, args, userDataDir: profile, protocolTimeout: 60000,
});
const timer = setTimeout(() => {
  console.error('webhost-test: gave up after 90 s');
  process.exit(1);
}, 90000);

try {
  const page = await browser.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error') {
      consoleErrors.push(m.text());
    }
  });
  page.on('pageerror', (e) => consoleErrors.push('page error: ' + e.message));
  await page.evaluateOnNewDocument(recorders);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });

  const open = async () => {
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.webHostCheck && window.webHostCheck.ready, { timeout: 30000 });
  };
  const call = (name, returns, types, values) => page.evaluate((n, r, t, v) => Module.ccall(n, r, t, v),
    name, returns, types, values);
  const answers = () => page.evaluate(() => window.webHostCheck.answers.slice());
  const waitAnswers = (count) => page.waitForFunction((n) => window.webHostCheck.answers.length >= n,
    { timeout: 10000 }, count);
  const fileBytes = (file) => page.evaluate((f) => Array.from(FS.readFile(f)), file);
  const recorded = () => page.evaluate(() => JSON.parse(JSON.stringify(window.recorded)));
  const fact = (code) => call('check_fact', 'string', ['number'], [code]);

  await open();
  const temp = await fact(40);

  // --- photos ----------------------------------------------------------------------------------------------------
  const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 10000 }), page.click('#album')]);
  await chooser.accept([photo]);
  await waitAnswers(1);
  let got = (await answers())[0];
  const want = Array.from(fs.readFileSync(photo));
  check('a picked photo comes back as the album request with its bytes in the temporary folder',
    got.code === 4012 && got.text === temp + 'photo-1.png' &&
    JSON.stringify(await fileBytes(got.text)) === JSON.stringify(want), JSON.stringify(got));

  const [cancelled] = await Promise.all([page.waitForFileChooser({ timeout: 10000 }), page.click('#camera')]);
  await cancelled.cancel();
  await sleep(400);
  check('a cancelled picker answers nothing', (await answers()).length === 1);

  // A drop needs no request: it answers the last one (here the camera's). The page's name chooses nothing but the
  // extension, a file that is no image is ignored.
  await page.evaluate(() => {
    const drop = (file) => {
      const data = new DataTransfer();
      data.items.add(file);
      document.getElementById('canvas').dispatchEvent(
        new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    };
    drop(new File(['not a picture'], 'notes.txt', { type: 'text/plain' }));
    drop(new File([new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3])], '../../persistent/evil name.JPG',
      { type: 'image/jpeg' }));
  });
  await waitAnswers(2);
  await sleep(300);
  const all = await answers();
  got = all[1];
  check('a dropped image answers the last photo request under a name the host makes',
    all.length === 2 && got.code === 4011 && got.text === temp + 'photo-2.jpg' &&
    JSON.stringify(await fileBytes(got.text)) === '[255,216,255,224,1,2,3]', JSON.stringify(all));

  // That request is answered: the next drop is nobody's answer and reaches the game as a dropped file (-1 here).
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47, 9])], 'later.png', { type: 'image/png' }));
    document.getElementById('canvas').dispatchEvent(
      new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  await waitAnswers(3);
  await sleep(300);
  const afterDrop = await answers();
  check('a dropped image with no request waiting reaches the game as a dropped file',
    afterDrop.length === 3 && afterDrop[2].code === -1 && afterDrop[2].text === temp + 'photo-3.png',
    JSON.stringify(afterDrop));

  // --- share -----------------------------------------------------------------------------------------------------
  const waitDownload = async (name) => {
    for (let i = 0; i < 50; i++) {
      // Chromium writes a download under a temporary name and renames it when complete.
      if (fs.existsSync(path.join(downloads, name))) {
        return true;
      }
      await sleep(100);
    }
    return false;
  };
  const shared = await call('check_share_picture', 'string', ['string'], ['Look at this']);
  const downloaded = await waitDownload('share.png');
  const decoded = !downloaded ? {} : await page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return { w: img.width, h: img.height, first: Array.from(g.getImageData(0, 0, 1, 1).data),
      last: Array.from(g.getImageData(1, 1, 1, 1).data) };
  }, fs.readFileSync(path.join(downloads, 'share.png')).toString('base64'));
  check('share downloads the picture as a PNG that decodes to its pixels', shared.endsWith('/share.png') &&
    decoded.w === 3 && decoded.h === 2 && JSON.stringify(decoded.first) === '[255,0,0,255]' &&
    JSON.stringify(decoded.last) === '[0,0,0,255]', JSON.stringify(decoded));
  let rec = await recorded();
  check('share offers the file and the message to the share sheet', rec.shared.length === 1 &&
    rec.shared[0].name === 'share.png' && rec.shared[0].type === 'image/png' &&
    rec.shared[0].size === fs.statSync(path.join(downloads, 'share.png')).size &&
    rec.shared[0].text === 'Look at this', JSON.stringify(rec.shared));

  const album = await call('check_add_to_album', 'string', [], []);
  check('adding to the album downloads the picture and drops the copy in memory',
    album.endsWith('/album-pic.png') && (await waitDownload('album-pic.png')) &&
    fs.statSync(path.join(downloads, 'album-pic.png')).size === fs.statSync(path.join(downloads, 'share.png')).size &&
    !(await page.evaluate((f) => FS.analyzePath(f).exists, album)), album);

  // --- web pages and e-mail --------------------------------------------------------------------------------------
  for (const u of ['https://example.org/a b?q=1#top', 'javascript:alert(1)', 'file:///etc/passwd', 'HTTP://Example.org/']) {
    await call('check_open_url', null, ['string'], [u]);
  }
  await call('check_send_mail', null, ['string', 'string', 'string'],
    ['me you@example.org', 'Hi; $(rm -rf ~)', 'line one\nä & more']);
  rec = await recorded();
  check('web pages open in a tab, other schemes are refused, e-mail opens a percent-encoded mailto:',
    JSON.stringify(rec.opened) === JSON.stringify(['https://example.org/a%20b?q=1#top', 'HTTP://Example.org/',
      'mailto:me%20you@example.org?subject=Hi%3B%20%24%28rm%20-rf%20~%29&body=line%20one%0A%C3%A4%20%26%20more']),
    JSON.stringify(rec.opened));

  // --- facts -----------------------------------------------------------------------------------------------------
  const id = await fact(105);
  check('facts: no ads, a version, online, a temporary folder, a device id',
    (await fact(39)) === '1' && (await fact(18)) !== '' && (await fact(64)) === 'Y' &&
    /^\/tmp\/pixelart-[^/]+\/$/.test(temp) && /^[0-9a-f]{32}$/.test(id) && (await fact(112)) === id, id);
  await page.setOfflineMode(true);
  check('network: offline reads "N"', (await fact(64)) === 'N');
  await page.setOfflineMode(false);

  // --- notifications ---------------------------------------------------------------------------------------------
  await call('check_add_notification', null, ['string', 'number'], ['Soon | very', 1]);
  await call('check_add_notification', null, ['string', 'number'], ['While closed', 3]);
  await call('check_add_notification', null, ['string', 'number'], ['Tomorrow', 86400]);
  await page.waitForFunction(() => window.recorded.notes.length >= 1, { timeout: 5000 }).catch(() => {});
  rec = await recorded();
  let kept = await call('check_reminders', 'string', [], []);
  check('a reminder is shown by its timer while the page is open, and asks for permission first',
    rec.asked >= 1 && JSON.stringify(rec.notes) === '[["PixelArt","Soon | very"]]' &&
    !kept.includes('Soon') && kept.includes('While closed') && kept.includes('Tomorrow'), JSON.stringify(rec) + kept);

  // The page closes before the next one falls due; at the next start it is shown at once.
  await page.evaluate(() => Module.persistentStorage.flushed());
  await page.goto('about:blank');
  await sleep(3500);
  await open();
  rec = await recorded();
  kept = await call('check_reminders', 'string', [], []);
  check('after a reload the reminder due meanwhile is shown at the start and the later one is kept',
    JSON.stringify(rec.notes) === '[["PixelArt","While closed"]]' && kept.split('\n').length === 2 &&
    /^8[0-9]{4}\tTomorrow\n$/.test(kept), JSON.stringify(rec.notes) + JSON.stringify(kept));
  check('the device id is kept across a reload', (await fact(105)) === id);
  await call('check_clear_notifications', null, [], []);
  check('clearing empties the list', (await call('check_reminders', 'string', [], [])) === '');

  check('the console shows no error', consoleErrors.length === 0, consoleErrors.join(' | '));
} catch (e) {
  check('the run', false, e.stack || String(e));
} finally {
  clearTimeout(timer);
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}

const failed = results.filter((r) => !r).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
