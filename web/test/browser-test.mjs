// The browser test of the web build: Debian's Chromium, headless, at a phone's viewport, driven with
// real touch events. It plays the start of a match, checks what the page shows, sends the page to the
// background and back, reloads it and checks that the player's data survived.
//
// node web/test/browser-test.mjs [--site build/web/site] [--out build/web-test/out] [--chromium PATH]
//      [--desktop build/release/src/app/tessaroo]   (also replays the page's input log there)
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, arg, i, all) => {
  if (arg.startsWith('--')) pairs.push([arg.slice(2), all[i + 1] && !all[i + 1].startsWith('--') ? all[i + 1] : true]);
  return pairs;
}, []));
const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..', '..');
const site = path.resolve(args.site || path.join(root, 'build/web/site'));
const out = path.resolve(args.out || path.join(root, 'build/web-test/out'));
const modules = path.resolve(args.modules || path.join(root, 'build/web-test/node_modules'));
const puppeteer = createRequire(path.join(modules, 'x.js'))('puppeteer-core');
fs.mkdirSync(out, { recursive: true });

function findChromium() {
  if (args.chromium) return args.chromium;
  if (process.env.TESS_CHROMIUM) return process.env.TESS_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try { return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim(); } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (scripts/install-deps.sh web installs it), or set TESS_CHROMIUM');
}

let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) { passed++; console.log(`ok    ${what}`); } else { failed++; console.log(`FAIL  ${what}${detail ? ': ' + detail : ''}`); }
  return ok;
}

// --- A minimal PNG reader (8-bit RGB/RGBA, no interlace), enough for Chromium's screenshots. ---
function readPng(buffer) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buffer.length) {
    const length = buffer.readUInt32BE(pos), type = buffer.toString('ascii', pos + 4, pos + 8);
    const data = buffer.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0); height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error('unsupported PNG');
      channels = { 2: 3, 6: 4 }[data[9]];
      if (!channels) throw new Error('unsupported PNG colour type ' + data[9]);
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a; else if (filter === 2) v += b; else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c); v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      pixels[y * stride + x] = v & 255;
    }
  }
  return { width, height, at(x, y) { const i = (Math.round(y) * width + Math.round(x)) * channels; return [pixels[i], pixels[i + 1], pixels[i + 2]]; },
           colours() { const set = new Set(); for (let i = 0; i < pixels.length; i += channels * 7) set.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]); return set.size; } };
}
const colourDistance = (p, q) => Math.abs(p[0] - q[0]) + Math.abs(p[1] - q[1]) + Math.abs(p[2] - q[2]);

// --- The page. ---
const viewport = { width: 412, height: 915, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true };
let server = spawn('python3', [path.join(root, 'web/serve.py'), '--port', '0', '--dir', site, '--verbose'], { stdio: ['ignore', 'pipe', 'pipe'] });
// Every request the server answered, as "GET /path 200" (its log lines).
const served = [];
server.stderr.on('data', (d) => {
  for (const line of d.toString().split('\n')) {
    const m = /"(GET|HEAD) (\S+) HTTP\/[\d.]+" (\d+)/.exec(line);
    if (m) served.push({ path: m[2], status: Number(m[3]) }); else if (line.trim()) process.stderr.write(line + '\n');
  }
});
const address = await new Promise((resolve, reject) => {
  server.stdout.once('data', (d) => resolve(d.toString().trim()));
  server.once('exit', (code) => reject(new Error('the server stopped: ' + code)));
});
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaroo-chromium-'));
const flags = ['--disable-gpu', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--autoplay-policy=user-gesture-required'];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args: flags, userDataDir: profile });
const url = `${address}?arg=--seed&arg=7`;
const page = await browser.newPage();
const consoleLines = [];
page.on('console', (m) => consoleLines.push(m.text()));
page.on('pageerror', (e) => { consoleLines.push('page error: ' + e.message); console.log('page error: ' + e.message); });
await page.emulate({ viewport, userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36' });
// Every file the first visit downloads from the server, with its size in bytes as received.
const downloads = new Map();
let countDownloads = true;
page.on('response', (r) => {
  if (!countDownloads || !r.url().startsWith(address) || r.status() < 200 || r.status() >= 300) return;
  const file = new URL(r.url()).pathname.replace(/^\/$/, '/index.html').slice(1);
  downloads.set(file, r.buffer().then((b) => b.length, () => NaN));
});
// ---- Offline, installable and small (setup): what the first visit sends over the wire, compressed,
// request by request, as Chromium's network layer counts it (headers included). ----
const wire = new Map();  // request id -> { url, bytes, fromCache }
const network = await page.createCDPSession();
await network.send('Network.enable');
network.on('Network.responseReceived', (e) => {
  wire.set(e.requestId, { url: e.response.url, bytes: 0, encoding: (e.response.headers['content-encoding'] || e.response.headers['Content-Encoding'] || ''),
    fromCache: e.response.fromDiskCache || e.response.fromServiceWorker || e.response.fromPrefetchCache });
});
network.on('Network.loadingFinished', (e) => { const r = wire.get(e.requestId); if (r) r.bytes = e.encodedDataLength; });
let weighing = true;
// ---- end of the setup for the offline block ----
// Headless Chromium plays sound without asking; a phone's browser holds it until the first touch, click or
// key. Hold every audio context the same way, so the test sees what a phone does.
await page.evaluateOnNewDocument(() => {
  let gesture = false;
  for (const type of ['touchstart', 'touchend', 'pointerdown', 'mousedown', 'keydown'])
    window.addEventListener(type, (e) => { if (e.isTrusted) gesture = true; }, true);
  const Native = window.AudioContext;
  const resume = Native.prototype.resume;
  Native.prototype.resume = function () { return gesture ? resume.call(this) : Promise.resolve(); };
  window.AudioContext = window.webkitAudioContext = class extends Native {
    constructor(options) { super(options); if (!gesture) this.suspend(); }
  };
});
// The loudest sample the game's sound output hands the browser over `ms` (a probe beside SDL's node).
const soundPeak = (ms) => page.evaluate(async (ms) => {
  const context = Module.SDL2 && Module.SDL2.audioContext, node = Module.SDL2 && Module.SDL2.audio && Module.SDL2.audio.scriptProcessorNode;
  if (!context || !node) return -1;
  const probe = context.createAnalyser();
  probe.fftSize = 2048;
  node.connect(probe);
  const samples = new Float32Array(probe.fftSize);
  let peak = 0;
  for (const end = performance.now() + ms; performance.now() < end;) {
    await new Promise((r) => setTimeout(r, 20));
    probe.getFloatTimeDomainData(samples);
    for (const v of samples) peak = Math.max(peak, Math.abs(v));
  }
  node.disconnect(probe);
  return peak;
}, ms);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const frames = (n = 1) => page.evaluate((n) => new Promise((resolve) => {
  const step = () => (n-- <= 0 ? resolve() : requestAnimationFrame(step)); step();
}), n);
async function control(cmd) { return JSON.parse(await page.evaluate((line) => Module.tessarooControl(line), JSON.stringify(cmd))); }
const state = () => control({ cmd: 'state' });
async function waitFor(what, predicate, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  let s;
  while (Date.now() < end) {
    s = await state();
    if (predicate(s)) return s;
    await sleep(100);
  }
  const brief = s && { ...s, cells: undefined, buttons: (s.buttons || []).filter((b) => b.visible).map((b) => b.name) };
  throw new Error(`timed out waiting for ${what}; last state: ${JSON.stringify(brief)}`);
}
async function openPage(load) {
  await load();
  await page.waitForFunction(() => window.Module && Module.tessaroo && Module.tessaroo.started, { timeout: 30000 });
  return waitFor('Home', (s) => s.scene === 'Home');
}
// Reference pixels (1080 x 1920, origin bottom left) to the page's CSS pixels, through the letterbox.
async function toPage(x, y) {
  const box = await page.evaluate(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; });
  const scale = Math.min(box.width / 1080, box.height / 1920);
  return { x: box.left + (box.width - 1080 * scale) / 2 + x * scale, y: box.top + (box.height - 1920 * scale) / 2 + (1920 - y) * scale };
}
async function tap(x, y) {
  const p = await toPage(x, y);
  await page.touchscreen.touchStart(p.x, p.y); await frames(2);
  await page.touchscreen.touchEnd(); await frames(2);
}
async function drag(from, to, steps = 10) {
  const a = await toPage(from.x, from.y), b = await toPage(to.x, to.y);
  await page.touchscreen.touchStart(a.x, a.y); await frames(2);
  for (let i = 1; i <= steps; i++) { await page.touchscreen.touchMove(a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps); await frames(1); }
  await frames(8);  // the piece finishes rising under the finger
  await page.touchscreen.touchEnd(); await frames(3);
}
const button = (s, name) => s.buttons.find((b) => b.name === name && b.visible && b.interactable);
async function pressButton(name, s) {
  const b = button(s || await state(), name);
  if (!b) return false;
  await tap(b.x, b.y);
  return true;
}
async function shot(name) {
  const file = path.join(out, name);
  await page.screenshot({ path: file });
  return readPng(fs.readFileSync(file));
}
// Presses a button until what it does shows (a panel still fading in may let the first tap go by).
async function pressUntil(name, what, predicate, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const s = await state();
    if (predicate(s)) return s;
    if (button(s, name)) {
      await tap(button(s, name).x, button(s, name).y);
      try { return await waitFor(what, predicate, 1500); } catch { /* press again */ }
    } else await sleep(100);
  }
  return waitFor(what, predicate, 1);
}
const busyCount = (s) => (s.cells || []).filter((c) => c.busy).length;

// ===== Phone habits: thumbs, the browser's Back, a slow phone's clock, storage, sideways, edges. =====
// Runs on the page left in a match by the test above (the tutorial closed, the data stored).
const phones = {
  narrow: { width: 360, height: 800, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  sideways: { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true },
};
// Reference pixels to CSS pixels at the page's current size (the letterbox's scale).
const cssScale = () => page.evaluate(() => {
  const r = document.getElementById('canvas').getBoundingClientRect();
  return Math.min(r.width / 1080, r.height / 1920);
});
// Every visible control's press size in CSS pixels, the smallest side of each, for the names given.
async function controlSizes(names, s) {
  s = s || await state();
  const k = await cssScale();
  const sizes = {};
  for (const name of names) {
    const b = s.buttons.find((x) => x.name === name && x.visible);
    sizes[name] = b ? Math.min(b.width, b.height) * k : null;
  }
  return sizes;
}
const thumbSized = (sizes) => Object.values(sizes).every((v) => v !== null && v >= 48);
const brief = (sizes) => Object.entries(sizes).map(([n, v]) => `${n} ${v === null ? 'absent' : v.toFixed(1)}`).join(', ');
const sizeReport = [];
async function checkSizes(where, names, s) {
  const sizes = await controlSizes(names, s);
  sizeReport.push(`${where}: ${brief(sizes)}`);
  check(thumbSized(sizes), `at 360x800 every control of ${where} takes presses over at least 48 CSS px`, brief(sizes));
}
// The browser's own Back button (a history navigation, not a key press).
const browserBack = () => page.goBack({ timeout: 3000 }).catch(() => null);
const notice = (p) => p.evaluate(() => {
  const n = document.getElementById('notice');
  return n && n.classList.contains('shown') ? n.textContent : '';
});

async function phoneHabits() {
  // -- Thumbs at 360x800, screen by screen, and the browser's Back in a match. --
  await page.setViewport(phones.narrow);
  await frames(5);
  // The blocks before may end on the results: a new match from there.
  if ((await state()).scene !== 'GamePlay') await pressUntil('results_again', 'a new match', (st) => st.scene === 'GamePlay');
  let s = await waitFor('the match under way', (st) => st.scene === 'GamePlay' && (st.tray || []).length === 3 && !st.pause.visible);
  await checkSizes('the match', ['pause', 'trash', 'shuffle'], s);
  const canvasPixels = await page.evaluate(() => ({ width: document.getElementById('canvas').width, css: document.getElementById('canvas').clientWidth }));
  check(canvasPixels.width === canvasPixels.css * 2, 'a ratio-3 phone\'s canvas is drawn at ratio 2', JSON.stringify(canvasPixels));
  await shot('narrow-gameplay.png');
  // Edge to edge: the bars above and below the portrait frame continue the game's gradient, with no seam
  // where they meet it.
  {
    const picture = await shot('narrow-gameplay.png');
    const k = await cssScale(), top = (800 - 1920 * k) / 2, dpr = phones.narrow.deviceScaleFactor;
    const barTop = picture.at(4 * dpr, top / 2 * dpr), frameTop = picture.at(4 * dpr, (top + 3) * dpr);
    const barBottom = picture.at(4 * dpr, (800 - top / 2) * dpr), frameBottom = picture.at(4 * dpr, (800 - top - 3) * dpr);
    check(top > 20 && colourDistance(barTop, frameTop) < 24 && colourDistance(barBottom, frameBottom) < 24 && colourDistance(barTop, [0x26, 0x30, 0x5c]) < 24,
      'the background runs under the letterbox without a seam', `bar ${top.toFixed(0)} CSS px; top ${barTop} / ${frameTop}, bottom ${barBottom} / ${frameBottom}`);
  }
  const historyBefore = await page.evaluate(() => history.length);
  await browserBack();
  s = await waitFor('the pause panel after Back', (st) => st.pause.visible || st.scene !== 'GamePlay', 5000).catch(() => state());
  check(s.scene === 'GamePlay' && s.pause.visible && page.url().startsWith(address), 'the browser\'s Back in a match opens the pause panel and stays on the page',
    `scene ${s.scene}, pause ${JSON.stringify(s.pause)}, at ${page.url()}, history ${historyBefore}`);
  await sleep(1500);  // the card settles in (it grows into place)
  await checkSizes('the pause panel', ['pause_sound', 'pause_close', 'pause_continue', 'pause_end']);
  await shot('narrow-paused.png');
  s = await pressUntil('pause_end', 'the question', (st) => button(st, 'pause_end_confirm'));
  await checkSizes('the end-of-match question', ['pause_end_confirm', 'pause_end_cancel'], s);
  s = await pressUntil('pause_end_confirm', 'GameOver', (st) => st.scene === 'GameOver' && button(st, 'submit'));
  await checkSizes('GameOver', ['submit'], s);
  s = await pressUntil('submit', 'the results', (st) => st.platform.screen === 'results' && button(st, 'results_leave'), 30000);
  await checkSizes('the results', ['results_again', 'results_leave'], s);
  s = await pressUntil('results_leave', 'Home', (st) => st.scene === 'Home' && st.platform.screen === 'none' && button(st, 'play'));
  await checkSizes('Home', ['play', 'tutorial', 'sound', 'rate', 'promo1', 'promo2'], s);

  // -- Rate answers with a note; a promotion asks before taking the player out of the game. --
  const tabs = (await browser.pages()).length;
  s = await pressUntil('rate', 'the note', (st) => st.home.rateNote, 5000).catch(() => state());
  check(s.home.rateNote, 'a tap on Rate shows that rating opens in the app stores');
  await shot('narrow-home-rate.png');
  s = await pressUntil('promo1', 'the question', (st) => st.home.promoQuestion, 5000).catch(() => state());
  check(s.home.promoQuestion === 'Open Pimlo\'s page?' && (await browser.pages()).length === tabs,
    'a tap on Try Pimlo asks first and opens nothing', `question ${s.home.promoQuestion}, tabs ${tabs} -> ${(await browser.pages()).length}`);
  await checkSizes('the promotion\'s question', ['promo_open', 'promo_stay'], s);
  await shot('narrow-home-promo.png');
  s = await pressUntil('promo_stay', 'Home again', (st) => !st.home.promoQuestion);
  check((await browser.pages()).length === tabs, 'Stay keeps the player in the game');
  s = await pressUntil('play', 'the lobby', (st) => st.platform.screen === 'lobby' && button(st, 'lobby_play'));
  await checkSizes('the lobby', ['lobby_play', 'lobby_leave'], s);
  await shot('narrow-lobby.png');
  console.log(`figures: press sizes at 360x800 in CSS px: ${sizeReport.join('; ')}`);

  // -- Sideways: the page asks for the phone upright and the match waits. --
  s = await pressUntil('lobby_play', 'GamePlay', (st) => st.scene === 'GamePlay');
  s = await waitFor('the pieces', (st) => (st.tray || []).length === 3 && !st.pause.visible);
  await page.setViewport(phones.sideways);
  await frames(5);
  s = await waitFor('the pause panel sideways', (st) => st.pause.visible, 5000).catch(() => state());
  const turn = await page.evaluate(() => { const t = document.getElementById('turn'); return t && getComputedStyle(t).display !== 'none' ? t.textContent : ''; });
  check(turn.includes('Turn your phone upright') && s.pause.visible, 'a phone held sideways asks to be turned and pauses the match', `screen "${turn}", pause ${JSON.stringify(s.pause)}`);
  await shot('sideways.png');
  const timeSideways = s.time;
  await sleep(1000);
  s = await state();
  await page.setViewport(viewport);
  await frames(5);
  const back = await page.evaluate(() => getComputedStyle(document.getElementById('turn')).display);
  s = await state();
  check(back === 'none' && s.pause.visible, 'turned upright again, the game shows with its pause panel open', `turn screen ${back}, pause ${JSON.stringify(s.pause)}, game time ran ${(s.time - timeSideways).toFixed(2)} s sideways`);
  await shot('upright-again.png');

  // -- Leaving the page mid-match asks first; staying keeps the match. --
  let asked = '';
  const onDialog = (d) => { asked = d.type(); d.dismiss().catch(() => {}); };
  page.on('dialog', onDialog);
  await page.reload({ timeout: 4000 }).catch(() => null);
  page.off('dialog', onDialog);
  s = await state().catch(() => ({ scene: 'gone' }));
  check(asked === 'beforeunload' && s.scene === 'GamePlay', 'a reload mid-match asks first, and staying keeps the match', `dialog "${asked}", scene ${s.scene}`);

  // -- Back on Home leaves the page, as anywhere else. --
  s = await pressUntil('pause_end', 'the question', (st) => button(st, 'pause_end_confirm'));
  s = await pressUntil('pause_end_confirm', 'GameOver', (st) => st.scene === 'GameOver');
  s = await pressUntil('submit', 'the results', (st) => st.platform.screen === 'results' && button(st, 'results_leave'), 30000);
  s = await pressUntil('results_leave', 'Home', (st) => st.scene === 'Home' && st.platform.screen === 'none');
  await page.waitForFunction(() => !Module.tessaroo.dirty && !Module.tessaroo.syncing, { timeout: 10000 });
  const before = page.url();
  await browserBack();
  await sleep(1000);
  check(page.url() !== before, 'the browser\'s Back on Home leaves the page', `${before} -> ${page.url()}`);

  // -- A slow phone's match lasts as long as anyone's: the CPU slowed 6 times, a 2:00 match ends within 2:10. --
  // The match clock starts with the first placement (made at full speed); from then on the CPU is slowed
  // until the clock runs out.
  s = await openPage(() => page.goto(url));
  s = await pressUntil('play', 'the lobby', (st) => st.platform.screen === 'lobby' && button(st, 'lobby_play'));
  s = await pressUntil('lobby_play', 'GamePlay', (st) => st.scene === 'GamePlay', 30000);
  s = await waitFor('the pieces', (st) => (st.tray || []).length === 3 && !st.gamePaused && !st.tutorial.visible);
  await sleep(500);
  const lift = 1.5 * 192 - 16;  // the piece floats above the finger
  // Frames that each take 90 ms (as a slow phone's drawing does, under 11 a second): the page runs as
  // many steps as the clock asks, so game time keeps real time.
  const slow = await page.evaluate(async () => {
    const gameTime = () => JSON.parse(Module.tessarooControl('{"cmd":"state"}')).time;
    const t0 = performance.now(), g0 = gameTime();
    let count = 0;
    await new Promise((resolve) => {
      const tick = () => {
        for (const until = performance.now() + 90; performance.now() < until;) { /* a slow frame */ }
        count++;
        if (performance.now() - t0 < 5000) requestAnimationFrame(tick); else requestAnimationFrame(() => resolve());
      };
      requestAnimationFrame(tick);
    });
    return { real: (performance.now() - t0) / 1000, game: gameTime() - g0, fps: count / ((performance.now() - t0) / 1000) };
  });
  check(slow.game / slow.real > 0.93 && slow.game / slow.real < 1.05, 'with frames of 90 ms game time keeps real time',
    `${slow.game.toFixed(2)} s of game time in ${slow.real.toFixed(2)} s at ${slow.fps.toFixed(1)} frames a second`);
  for (let attempt = 0; attempt < 6 && !s.gameStarted; attempt++) {
    s = await state();
    const free = s.cells.filter((c) => !c.busy && !c.disabled).sort((p, q) => Math.hypot(p.x - 540, p.y - 1100) - Math.hypot(q.x - 540, q.y - 1100));
    const piece = s.tray[attempt % s.tray.length], target = free[attempt % 4];
    await drag({ x: piece.x, y: piece.y }, { x: target.x, y: target.y - lift });
    s = await waitFor('the clock to start', (st) => st.gameStarted, 3000).catch(() => state());
  }
  const cdp = await page.createCDPSession();
  // The page's own frame rate meanwhile (the animation frames it was given).
  await page.evaluate(() => { window.__rafs = 0; const tick = () => { window.__rafs++; requestAnimationFrame(tick); }; requestAnimationFrame(tick); });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 6 });
  const started = Date.now(), gameStart = s.time, timeLeftAtStart = s.timeLeft;
  try {
    while (Date.now() - started < 200000) {
      await sleep(1000);
      s = await state();
      if (s.scene !== 'GamePlay' || s.timeLeft <= 0) break;
    }
  } finally {
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  }
  const realSeconds = (Date.now() - started) / 1000, gameSeconds = s.time - gameStart;
  const throttledFps = (await page.evaluate(() => window.__rafs)) / realSeconds;
  const frameTimes6 = JSON.parse(await page.evaluate(() => Module.ccall('tess_web_frame_times', 'string', [], [])));
  check(timeLeftAtStart >= 119 && s.timeLeft === 0 && realSeconds <= 130, 'with the CPU slowed 6 times a 2:00 match ends within 2:10 of real time',
    `clock at ${timeLeftAtStart} s when slowed, ${s.timeLeft} s at the end; ${realSeconds.toFixed(1)} s real, ${gameSeconds.toFixed(1)} s of game time, scene ${s.scene}`);
  console.log(`figures: CPU slowed 6x: the clock ran from ${timeLeftAtStart} s to 0 in ${realSeconds.toFixed(1)} s of real time (${gameSeconds.toFixed(1)} s of game time, polled every second) at ${throttledFps.toFixed(1)} frames a second; ` +
    `main-thread time per drawn frame over the last 600 frames: mean ${frameTimes6.meanMs && frameTimes6.meanMs.toFixed(1)} ms, ` +
    `95th percentile ${frameTimes6.p95Ms && frameTimes6.p95Ms.toFixed(1)} ms`);
  s = await waitFor('GameOver', (st) => st.scene === 'GameOver', 15000).catch(() => state());
  s = await pressUntil('submit', 'the results', (st) => st.platform.screen === 'results' && button(st, 'results_leave'), 30000).catch(() => state());

  // -- Storage the browser will not give: the player is told, and the game still plays. --
  const blockedCases = [
    ['no IndexedDB', () => { Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true }); }],
    ['IndexedDB refusing to open', () => {
      IDBFactory.prototype.open = function () {
        const request = { result: undefined, error: null };
        setTimeout(() => { request.error = new DOMException('refused', 'InvalidStateError'); if (request.onerror) request.onerror({ preventDefault() {} }); }, 10);
        return request;
      };
    }],
  ];
  for (const [what, block] of blockedCases) {
    const context = await browser.createBrowserContext();
    const blocked = await context.newPage();
    const errors = [];
    blocked.on('pageerror', (e) => errors.push(e.message));
    try {
      await blocked.emulate({ viewport: phones.narrow, userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36' });
      await blocked.evaluateOnNewDocument(block);
      await blocked.goto(url);
      await blocked.waitForFunction(() => window.Module && Module.tessaroo && Module.tessaroo.started, { timeout: 30000 });
      const said = await blocked.waitForFunction(() => {
        const n = document.getElementById('notice');
        return n && n.classList.contains('shown') && n.textContent;
      }, { timeout: 10000 }).then((h) => h.jsonValue(), () => '');
      if (what === 'no IndexedDB') await blocked.screenshot({ path: path.join(out, 'narrow-no-storage.png') });
      // The game runs: Home comes up and a touch on Play reaches the lobby.
      const stateOf = async () => JSON.parse(await blocked.evaluate(() => Module.tessarooControl('{"cmd":"state"}')));
      let st;
      for (const end = Date.now() + 20000; Date.now() < end;) {
        st = await stateOf();
        const play = st.scene === 'Home' && st.buttons.find((b) => b.name === 'play' && b.visible && b.interactable);
        if (play) {
          const r = await blocked.evaluate(() => { const b = document.getElementById('canvas').getBoundingClientRect(); return { w: b.width, h: b.height }; });
          const k = Math.min(r.w / 1080, r.h / 1920);
          await blocked.touchscreen.tap((r.w - 1080 * k) / 2 + play.x * k, (r.h - 1920 * k) / 2 + (1920 - play.y) * k);
        }
        if (st.platform && st.platform.screen === 'lobby') break;
        await sleep(300);
      }
      check(said === 'Your progress can\'t be saved in this browser mode' && st.platform.screen === 'lobby' && errors.length === 0,
        `with ${what} the page says progress can't be saved, and the game plays`, `note "${said}", screen ${st && st.platform.screen}, errors ${errors.join('; ')}`);
    } finally {
      await context.close();
    }
  }
}

try {
  // Home.
  let s = await openPage(() => page.goto(url));
  const timing = await page.evaluate(() => ({ firstFrame: Module.tessaroo.firstFrameAt }));
  check(s.scene === 'Home', 'the page loads and the game reaches Home');
  // Home fades in from the loading screen; its buttons take presses (and look like themselves) after that.
  s = await waitFor('Home taking presses', (st) => st.scene === 'Home' && !!button(st, 'play'), 15000);
  const home = await shot('home.png');
  check(home.width === Math.round(viewport.width * viewport.deviceScaleFactor), 'the canvas fills the phone screen in device pixels', `${home.width}`);
  check(home.colours() > 40, 'Home is drawn (not blank)', `${home.colours()} colours`);
  // The letterbox bars are plain; the Play button is the game's green, where the state says it is.
  const play = button(s, 'play');
  const playAt = await toPage(play.x, play.y);
  const green = home.at(playAt.x * viewport.deviceScaleFactor, playAt.y * viewport.deviceScaleFactor);
  check(green[1] > green[0] + 60 && green[1] > green[2] + 30, 'the Play button is drawn where the state reports it', JSON.stringify(green));

  // What the page weighs: every file it downloaded (page, script, wasm, packed data), under 8 MB
  // (8,000,000 bytes), and nothing in the site that it did not download.
  countDownloads = false;
  for (const [file, bytes] of downloads) downloads.set(file, await bytes);
  const total = [...downloads.values()].reduce((n, b) => n + b, 0);
  const shipped = fs.readdirSync(site).sort();
  const listed = [...downloads].map(([f, b]) => `${f} ${b}`).join(', ');
  check(total < 8000000 && Number.isFinite(total), 'the page, its script, wasm and data come to under 8,000,000 bytes', `${total} bytes: ${listed}`);
  // The build's own files (the page, its script, wasm and data) are all fetched; the rest of what it
  // fetches (manifest, icon) is in the site too; the compressed forms are never asked for by name.
  const builds = shipped.filter((f) => f === 'index.html' || /^tessaroo\.[0-9a-f]{8,}\.(js|wasm|data)$/.test(f));
  check(builds.length === 4 && builds.every((f) => downloads.has(f)) && [...downloads.keys()].every((f) => shipped.includes(f) && !/\.(br|gz)$/.test(f)),
    'the page downloads its script, wasm and data, and nothing outside the site', `site: ${shipped.join(', ')}; downloaded: ${listed}`);
  console.log(`figures: downloaded ${total} bytes: ${listed}`);

  // ---- Offline, installable and small (1 of 2): the first visit, compressed, and the worker. ----
  // Once the game runs the page registers its service worker, which keeps this build for offline play.
  const worker = await page.evaluate(() => Promise.race([
    navigator.serviceWorker.ready.then((r) => ({ scope: r.scope, active: !!r.active })),
    new Promise((resolve) => setTimeout(() => resolve({ active: false, why: 'no service worker within 20 s' }), 20000))]));
  if (worker.active) await page.waitForFunction(() => navigator.serviceWorker.ready.then((r) => r.active && r.active.state === 'activated'), { timeout: 20000 });
  weighing = false;
  const firstVisit = [...wire.values()].filter((r) => r.url.startsWith(address) && !r.fromCache);
  const sent = firstVisit.reduce((n, r) => n + r.bytes, 0);
  const perFile = firstVisit.map((r) => `${new URL(r.url).pathname.slice(1) || 'index.html'} ${r.bytes}${r.encoding ? ' ' + r.encoding : ''}`).join(', ');
  check(sent > 0 && sent < 3000000, 'the first visit sends under 3,000,000 bytes over the wire, compressed', `${sent} bytes: ${perFile}`);
  const bigOnes = firstVisit.filter((r) => /\.(wasm|data|js)$/.test(r.url));
  check(bigOnes.length === 3 && bigOnes.every((r) => r.encoding === 'br'), 'the script, wasm and data come as brotli', perFile);
  // The worker took the build's files from the browser's cache: the server sent each file once.
  const counts = {};
  for (const r of served) if (r.status === 200) counts[r.path] = (counts[r.path] || 0) + 1;
  const twice = Object.entries(counts).filter(([p, n]) => n > 1 && p !== '/' && !p.startsWith('/?') && p !== '/sw.js' && p !== '/manifest.webmanifest');
  check(worker.active && twice.length === 0, 'the service worker is installed and the server sent each versioned file once',
    `worker ${JSON.stringify(worker)}; sent twice: ${JSON.stringify(twice)}`);
  const cached = await page.evaluate(async () => {
    const names = await caches.keys();
    const files = names.length ? (await (await caches.open(names[0])).keys()).map((r) => new URL(r.url).pathname) : [];
    return { names, files, build: tessarooBuild.id };
  });
  const versionedFiles = shipped.filter((f) => /\.[0-9a-f]{8,}\.[a-z]+$/.test(f));
  check(cached.names.length === 1 && cached.names[0] === 'tessaroo-' + cached.build && versionedFiles.every((f) => cached.files.includes('/' + f)),
    'one cache, named by the build, holds every versioned file of the build', JSON.stringify(cached));
  // Installable: the manifest names the game, its colours, portrait, standalone, and icons at 192 and 512.
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    return (await fetch(link.href)).json();
  });
  const iconSizes = [];
  for (const icon of manifest.icons || []) {
    const png = readPng(fs.readFileSync(path.join(site, icon.src)));
    iconSizes.push(`${icon.sizes}:${png.width}x${png.height}:${png.colours()}`);
  }
  check(manifest.name === 'Tessaroo' && manifest.short_name && manifest.display === 'standalone' && manifest.orientation === 'portrait' &&
    /^#[0-9a-f]{6}$/i.test(manifest.theme_color) && /^#[0-9a-f]{6}$/i.test(manifest.background_color) &&
    iconSizes.length === 2 && iconSizes[0].startsWith('192x192:192x192') && iconSizes[1].startsWith('512x512:512x512') &&
    iconSizes.every((i) => Number(i.split(':')[2]) > 20), 'the manifest makes the game installable, with drawn icons at 192 and 512 px', `${JSON.stringify(manifest)} ${iconSizes}`);
  // ... and Chromium itself finds nothing that keeps it from being installed.
  const installability = await network.send('Page.getInstallabilityErrors').catch((e) => ({ failed: e.message }));
  check(Array.isArray(installability.installabilityErrors) && installability.installabilityErrors.length === 0,
    'Chromium finds the page installable', JSON.stringify(installability));
  // The loading bar moved while the files came in, the wasm counted with the rest.
  const loader = await page.evaluate(() => ({ total: tessarooLoader.total, loaded: tessarooLoader.loaded, steps: tessarooLoader.progress.length,
    sizes: Object.values(tessarooBuild.files).map((f) => f.size) }));
  check(loader.loaded === loader.total && loader.total === loader.sizes.reduce((a, b) => a + b, 0) && loader.steps > 10,
    'the loading bar counts every file\'s bytes, the wasm included', JSON.stringify(loader));
  console.log(`figures: first visit ${sent} bytes over the wire: ${perFile}`);
  // ---- end of block 1 of 2 ----

  const audioBefore = await page.evaluate(() => Module.tessaroo.audioState());

  // Play, then the local tournament's lobby, by touch.
  s = await pressUntil('play', 'the lobby', (s) => s.platform.screen === 'lobby' && button(s, 'lobby_play'));
  s = await pressUntil('lobby_play', 'GamePlay', (s) => s.scene === 'GamePlay');
  check(true, 'a touch on Play and on the lobby starts a match (GamePlay)');
  // Sound starts with the first touch, and what the game mixes reaches the browser.
  const audioAfter = await page.evaluate(() => Module.tessaroo.audioState());
  const peak = await soundPeak(1000);
  check(audioBefore === 'suspended' && audioAfter === 'running' && peak > 0.01, 'sound starts at the first touch and plays',
    `before the touch ${audioBefore}, after ${audioAfter}, loudest sample ${peak.toFixed(3)}`);
  console.log(`figures: sound ${audioBefore} before the first touch, ${audioAfter} after, loudest sample ${peak.toFixed(3)} over 1 s`);
  // The first match opens with the tutorial; close it and wait for the board's intro to end.
  s = await waitFor('the tutorial or the tray', (s) => s.tutorial.visible || (s.tray || []).length > 0);
  if (s.tutorial.visible) await pressUntil('tutorial_close', 'the tutorial to close', (s) => !s.tutorial.visible);
  s = await waitFor('the first pieces', (s) => !s.gamePaused && (s.tray || []).length === 3);
  await sleep(500);  // the pieces finish flying in
  s = await state();
  const playable = s.cells.filter((c) => !c.disabled).length;
  check(playable === 61 && busyCount(s) === 0, 'the board starts empty, 61 cells', `${playable} cells, ${busyCount(s)} busy`);

  // Placements, each a real touch drag from a tray piece to a free cell near the middle. The piece
  // floats above the finger, so the finger ends below the cell (as the desktop's bot does it).
  const lift = 1.5 * 192 - 16;
  let placements = 0;
  for (let attempt = 0; attempt < 12 && placements < 3; attempt++) {
    s = await state();
    const piece = s.tray[attempt % s.tray.length];
    const free = s.cells.filter((c) => !c.busy && !c.disabled);
    const middle = { x: 540, y: 1100 };
    free.sort((p, q) => Math.hypot(p.x - middle.x, p.y - middle.y) - Math.hypot(q.x - middle.x, q.y - middle.y));
    const target = free[Math.floor(attempt / s.tray.length) % Math.min(free.length, 4)];
    const before = busyCount(s), scoreBefore = s.score;
    await drag({ x: piece.x, y: piece.y }, { x: target.x, y: target.y - lift });
    const after = await waitFor('the drop to settle', (t) => !(t.tray || []).some((p) => p.dragged), 5000);
    await sleep(300);
    const settled = await state();
    if (busyCount(settled) > before || settled.score > scoreBefore) placements++;
    void after;
  }
  s = await state();
  check(placements >= 2, 'pieces are placed on the board by touch drags', `${placements} placements, ${busyCount(s)} busy cells, score ${s.score}`);
  check(s.score > 0, 'the placements scored', `score ${s.score}`);
  const frameTimes = JSON.parse(await page.evaluate(() => Module.ccall('tess_web_frame_times', 'string', [], [])));
  const game = await shot('gameplay.png');
  check(game.colours() > 40, 'GamePlay is drawn (not blank)', `${game.colours()} colours`);
  // The board is visible: a busy cell is drawn unlike a free one.
  const dpr = viewport.deviceScaleFactor;
  const pixel = async (c) => { const p = await toPage(c.x, c.y); return game.at(p.x * dpr, p.y * dpr); };
  const busyCell = s.cells.find((c) => c.busy), freeCell = s.cells.find((c) => !c.busy && !c.disabled);
  if (busyCell && freeCell) {
    const d = colourDistance(await pixel(busyCell), await pixel(freeCell));
    check(d > 60, 'the board shows the placed pieces', `colour distance ${d}`);
  } else check(false, 'the board shows the placed pieces', 'no busy cell');

  // Sent to the background and back: the pause panel opens, as on a phone.
  const other = await browser.newPage();
  await other.bringToFront();
  await sleep(300);
  const hidden = await page.evaluate(() => document.visibilityState);
  await page.bringToFront();
  await other.close();
  await frames(3);
  s = await waitFor('the pause panel', (s) => s.pause.visible, 5000).catch(() => state());
  check(hidden === 'hidden' && s.pause.visible, 'a hidden page opens the pause panel', `visibility ${hidden}, pause ${JSON.stringify(s.pause)}`);
  const pausedShot = await shot('paused.png');
  void pausedShot;

  // End the match from the pause panel and submit: the score becomes the high score and the match
  // goes into the tournament's records.
  const finalScore = s.score;
  s = await pressUntil('pause_end', 'the confirmation', (s) => button(s, 'pause_end_confirm') || s.scene === 'GameOver');
  s = await pressUntil('pause_end_confirm', 'GameOver', (s) => s.scene === 'GameOver' || s.platform.screen === 'results');
  if (s.platform.screen !== 'results') s = await pressUntil('submit', 'the results', (s) => s.platform.screen === 'results' && button(s, 'results_leave'), 30000);
  s = await pressUntil('results_leave', 'Home again', (s) => s.scene === 'Home' && s.platform.screen === 'none');
  check(s.highScore === finalScore && finalScore > 0, 'the submitted score is the high score', `high score ${s.highScore}, score ${finalScore}`);

  // What the page stored, written back to IndexedDB.
  await page.waitForFunction(() => !Module.tessaroo.dirty && !Module.tessaroo.syncing, { timeout: 10000 });
  const stored = () => page.evaluate(() => {
    const read = (name) => { try { return Array.from(FS.readFile('/tessaroo/' + name)); } catch (e) { return null; } };
    return { tournament: read('tournament.db'), events: read('events.jsonl') };
  });
  const before = await stored();
  check(before.tournament && before.tournament.length > 0, 'the tournament records are on file', `${before.tournament && before.tournament.length} bytes`);
  const inputLog = await page.evaluate(() => Module.tessarooInputLog());
  const trace = await page.evaluate(() => Module.ccall('tess_web_trace', 'string', [], []));
  fs.writeFileSync(path.join(out, 'input.jsonl'), inputLog);
  fs.writeFileSync(path.join(out, 'trace.jsonl'), trace);
  check(inputLog.split('\n').length > 10 && JSON.parse(inputLog.split('\n')[0]).tessaroo === 'input-log', 'the page hands over its input log');

  // The page's input log replays on the desktop build to the same trace, byte for byte.
  if (args.desktop) {
    const replayed = path.join(out, 'desktop-trace.jsonl');
    execFileSync(args.desktop, ['--headless', '--replay', path.join(out, 'input.jsonl'), '--trace', replayed], { stdio: 'ignore' });
    const desktopTrace = fs.readFileSync(replayed, 'utf8');
    check(trace.includes('"type":"placement"') && trace.includes('"type":"submit"') && desktopTrace === trace,
      'the page\'s input log replays on the desktop to the same trace', `${trace.split('\n').length - 1} lines in the page, ${desktopTrace.split('\n').length - 1} on the desktop`);
  }

  // A reload keeps the player's data: the high score, the tutorial flag, the records and the log.
  s = await openPage(() => page.reload());
  check(s.highScore === finalScore, 'the high score survives a reload', `high score ${s.highScore}`);
  const after = await stored();
  check(after.tournament && Buffer.from(after.tournament).equals(Buffer.from(before.tournament)), 'the tournament records survive a reload byte for byte');
  // The new visit appends its own events after the old ones.
  check(after.events && before.events && before.events.length > 0 &&
    Buffer.from(after.events).subarray(0, before.events.length).equals(Buffer.from(before.events)), 'the event log survives a reload byte for byte');
  const header = JSON.parse((await page.evaluate(() => Module.tessarooInputLog())).split('\n')[0]);
  // A tournament's best is its ranked score (checked above); its points stay out of practice's high score.
  check(header.prefs.ShouldShowTutorialOnStart === 0 && header.prefs.IsFirstLaunch === 0 && header.prefs.HighScore === undefined,
    'the stored preferences read back after the reload', JSON.stringify(header.prefs));
  s = await pressUntil('play', 'the lobby', (s) => s.platform.screen === 'lobby' && button(s, 'lobby_play'));
  s = await pressUntil('lobby_play', 'GamePlay', (s) => s.scene === 'GamePlay');
  await sleep(1500);
  s = await state();
  check(!s.tutorial.visible, 'the tutorial, once closed, does not open again after the reload');

  // ---- Offline, installable and small (2 of 2): a new build replaces the old one's cache whole;
  // then, offline, the page reloads from the worker's cache and a whole match plays. ----
  // A new build is served (the same files under a new build name): its worker takes over with a cache
  // of its own, complete, and the old build's cache is gone, so the two never mix.
  // The match the tutorial check began is left behind here: the page asks before a reload drops it,
  // and the test says yes.
  const leaveMatch = (d) => { if (d.type() === 'beforeunload') d.accept().catch(() => {}); };
  page.on('dialog', leaveMatch);
  const next = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaroo-next-build-'));
  fs.cpSync(site, next, { recursive: true });
  const oldBuild = cached.build, newBuild = oldBuild.split('').reverse().join('');
  for (const f of ['sw.js', 'index.html']) {
    fs.writeFileSync(path.join(next, f), fs.readFileSync(path.join(next, f), 'utf8').split(oldBuild).join(newBuild));
    for (const ext of ['.br', '.gz']) fs.rmSync(path.join(next, f + ext), { force: true });
  }
  const port = new URL(address).port;
  await new Promise((resolve) => { server.once('exit', resolve); server.kill(); });
  const nextServer = spawn('python3', [path.join(root, 'web/serve.py'), '--port', port, '--dir', next], { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((resolve) => nextServer.stdout.once('data', resolve));
  try {
    s = await openPage(() => page.reload());
    // The page asks its worker to look for a new build, and so does the browser after a navigation;
    // here that check sometimes waits for a minute behind the browser's own, so the test asks too.
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()).catch(() => {}));
    await page.waitForFunction((build) => caches.keys().then((k) => k.length === 1 && k[0] === 'tessaroo-' + build), { timeout: 20000 }, newBuild).catch(() => {});
    const after = await page.evaluate(async () => {
      const names = await caches.keys();
      const files = [];
      for (const n of names) files.push(...(await (await caches.open(n)).keys()).map((r) => new URL(r.url).pathname));
      const r = await navigator.serviceWorker.getRegistration();
      const script = (w) => w && `${w.state}`;
      return { names, files, build: tessarooBuild.id, worker: r && { active: script(r.active), waiting: script(r.waiting), installing: script(r.installing) } };
    });
    check(after.build === newBuild && after.names.length === 1 && after.names[0] === 'tessaroo-' + newBuild &&
      versionedFiles.every((f) => after.files.includes('/' + f)), 'a new build\'s worker replaces the old cache whole', JSON.stringify(after));
  } finally {
    await new Promise((resolve) => { nextServer.once('exit', resolve); nextServer.kill(); });
    fs.rmSync(next, { recursive: true, force: true });
  }
  // Offline: no server answers (its port refuses connections, as the network does for a phone in
  // flight mode).
  const offlineFrom = served.length;
  s = await openPage(() => page.reload());
  page.off('dialog', leaveMatch);
  const fromWorker = await page.evaluate(() => !!navigator.serviceWorker.controller);
  check(s.scene === 'Home' && fromWorker && served.length === offlineFrom, 'offline, the page reloads from the service worker and reaches Home',
    `controlled ${fromWorker}, ${served.length - offlineFrom} requests answered after the server stopped`);
  s = await waitFor('Home taking presses', (st) => st.scene === 'Home' && !!button(st, 'play'), 15000);
  s = await pressUntil('play', 'the lobby', (s) => s.platform.screen === 'lobby' && button(s, 'lobby_play'));
  s = await pressUntil('lobby_play', 'GamePlay', (s) => s.scene === 'GamePlay');
  s = await waitFor('the first pieces', (s) => !s.gamePaused && (s.tray || []).length === 3, 20000);
  await sleep(500);
  let offlinePlaced = 0;
  for (let attempt = 0; attempt < 8 && offlinePlaced < 2; attempt++) {
    s = await state();
    const piece = s.tray[attempt % s.tray.length];
    const free = s.cells.filter((c) => !c.busy && !c.disabled);
    free.sort((p, q) => Math.hypot(p.x - 540, p.y - 1100) - Math.hypot(q.x - 540, q.y - 1100));
    const target = free[Math.floor(attempt / s.tray.length) % Math.min(free.length, 4)];
    const before = busyCount(s), scoreBefore = s.score;
    await drag({ x: piece.x, y: piece.y }, { x: target.x, y: target.y - lift });
    await waitFor('the drop to settle', (t) => !(t.tray || []).some((p) => p.dragged), 5000);
    await sleep(300);
    const settled = await state();
    if (busyCount(settled) > before || settled.score > scoreBefore) offlinePlaced++;
  }
  s = await state();
  const offlineScore = s.score;
  s = await pressUntil('pause', 'the pause panel', (s) => s.pause.visible);
  s = await pressUntil('pause_end', 'the confirmation', (s) => button(s, 'pause_end_confirm') || s.scene === 'GameOver');
  s = await pressUntil('pause_end_confirm', 'GameOver', (s) => s.scene === 'GameOver' || s.platform.screen === 'results');
  if (s.platform.screen !== 'results') s = await pressUntil('submit', 'the results', (s) => s.platform.screen === 'results' && button(s, 'results_leave'), 30000);
  check(offlinePlaced >= 1 && offlineScore > 0 && s.platform.screen === 'results', 'offline, a whole match plays and its score reaches the results',
    `${offlinePlaced} placements, score ${offlineScore}, screen ${s.platform.screen}`);
  await shot('offline-results.png');

  // ---- end of block 2 of 2 ----

  // What follows is online again: the site served at the same address.
  server = spawn('python3', [path.join(root, 'web/serve.py'), '--port', new URL(address).port, '--dir', site], { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((resolve) => server.stdout.once('data', resolve));

  console.log(`figures: main-thread time per frame over the last ${frameTimes.frames} frames: ` +
    `mean ${frameTimes.meanMs.toFixed(2)} ms, 95th percentile ${frameTimes.p95Ms.toFixed(2)} ms, max ${frameTimes.maxMs.toFixed(2)} ms`);
  console.log(`figures: first frame ${timing.firstFrame && timing.firstFrame.toFixed(0)} ms after navigation start`);

  await phoneHabits();
} catch (e) {
  check(false, 'the browser test ran to the end', e.stack);
} finally {
  fs.writeFileSync(path.join(out, 'console.log'), consoleLines.join('\n') + '\n');
  await browser.close();
  server.kill();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
