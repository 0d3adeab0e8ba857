// Frame time and input lag of the web build at a phone's viewport (412x915, a 2.6 screen), with the
// canvas drawn at pixel ratios 1, 2 and 3, the CPU unthrottled and slowed 4 times (Chromium's CPU
// throttling), in Debian's Chromium with software drawing (SwiftShader), as the browser test runs it.
//
// node web/test/measure-frames.mjs [--site build/web/site] [--modules build/web-test/node_modules]
//      [--seconds 5] [--ratios 1,2,3] [--throttles 1,4]
//
// Frame time: the intervals between animation frames while a finger drags a piece over the board
// (median, 95th percentile, frames a second). Input lag: from a touch's event to the end of the game
// frame that took it in and drew its answer (the browser shows that frame at its next refresh), over 12
// presses on tray pieces. The machine's load goes beside the figures: note it.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, arg, i, all) => {
  if (arg.startsWith('--')) pairs.push([arg.slice(2), all[i + 1] && !all[i + 1].startsWith('--') ? all[i + 1] : true]);
  return pairs;
}, []));
const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..', '..');
const site = path.resolve(args.site || path.join(root, 'build/web/site'));
const modules = path.resolve(args.modules || path.join(root, 'build/web-test/node_modules'));
const puppeteer = createRequire(path.join(modules, 'x.js'))('puppeteer-core');
const seconds = Number(args.seconds || 5);
const ratios = String(args.ratios || '1,2,3').split(',').map(Number);
const throttles = String(args.throttles || '1,4').split(',').map(Number);
const chromium = args.chromium || process.env.TESS_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser']).toString().trim();

const server = spawn('python3', [path.join(root, 'web/serve.py'), '--port', '0', '--dir', site], { stdio: ['ignore', 'pipe', 'inherit'] });
const address = await new Promise((resolve, reject) => {
  server.stdout.once('data', (d) => resolve(d.toString().trim()));
  server.once('exit', (code) => reject(new Error('the server stopped: ' + code)));
});
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaroo-measure-'));
const flags = ['--disable-gpu', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: flags, userDataDir: profile });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const quantile = (values, q) => { const v = [...values].sort((a, b) => a - b); return v.length ? v[Math.min(v.length - 1, Math.floor(v.length * q))] : NaN; };

async function measure(ratio, throttle) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  try {
    await page.emulate({ viewport: { width: 412, height: 915, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true },
      userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36' });
    await page.goto(`${address}?arg=--seed&arg=7&pixel-ratio=${ratio}`);
    await page.waitForFunction(() => window.Module && Module.tessaroo && Module.tessaroo.started, { timeout: 60000 });
    const state = async () => JSON.parse(await page.evaluate(() => Module.tessarooControl('{"cmd":"state"}')));
    const box = await page.evaluate(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return { w: r.width, h: r.height }; });
    const k = Math.min(box.w / 1080, box.h / 1920);
    const at = (x, y) => ({ x: (box.w - 1080 * k) / 2 + x * k, y: (box.h - 1920 * k) / 2 + (1920 - y) * k });
    async function until(what, predicate, press, timeoutMs = 30000) {
      for (const end = Date.now() + timeoutMs; Date.now() < end;) {
        const s = await state();
        if (predicate(s)) return s;
        const b = press && s.buttons.find((x) => x.name === press && x.visible && x.interactable);
        if (b) { const p = at(b.x, b.y); await page.touchscreen.tap(p.x, p.y); }
        await sleep(400);
      }
      throw new Error('timed out waiting for ' + what);
    }
    await until('the lobby', (s) => s.platform.screen === 'lobby', 'play');
    await until('the match', (s) => s.scene === 'GamePlay', 'lobby_play');
    await until('the tutorial or the tray', (s) => s.tutorial.visible || (s.tray || []).length === 3);
    await until('the tray', (s) => !s.tutorial.visible && (s.tray || []).length === 3, 'tutorial_close');
    await sleep(800);
    const canvas = await page.evaluate(() => document.getElementById('canvas').width);
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttle });
    // Frame time while a finger drags the first piece to and fro over the board.
    let s = await state();
    const piece = at(s.tray[0].x, s.tray[0].y);
    await page.evaluate(() => { window.__frames = []; const tick = (t) => { window.__frames.push(t); if (window.__frames.length < 100000) requestAnimationFrame(tick); }; requestAnimationFrame(tick); });
    await page.touchscreen.touchStart(piece.x, piece.y);
    const end = Date.now() + seconds * 1000;
    for (let i = 0; Date.now() < end; i++) {
      const p = at(540 + 300 * Math.sin(i / 8), 1000 + 200 * Math.cos(i / 11));
      await page.touchscreen.touchMove(p.x, p.y);
    }
    await page.touchscreen.touchEnd();
    const stamps = await page.evaluate(() => { const f = window.__frames; window.__frames = [1e12]; return f; });
    const intervals = stamps.slice(1).map((t, i) => t - stamps[i]);
    const fps = (stamps.length - 1) / ((stamps[stamps.length - 1] - stamps[0]) / 1000);
    const work = JSON.parse(await page.evaluate(() => Module.ccall('tess_web_frame_times', 'string', [], [])));
    // Input lag over presses on the tray's pieces (each picked up and let go where it was).
    await sleep(1500);
    await page.evaluate(() => { Module.tessaroo.lags = []; Module.tessaroo.inputAt = 0; });
    for (let i = 0; i < 12; i++) {
      s = await state();
      if (!s.tray || !s.tray.length) break;
      const p = at(s.tray[i % s.tray.length].x, s.tray[i % s.tray.length].y);
      await page.touchscreen.touchStart(p.x, p.y);
      await sleep(150);
      await page.touchscreen.touchEnd();
      await sleep(400);
    }
    const lags = await page.evaluate(() => Module.tessaroo.lags.slice());
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    return { ratio, throttle, canvas: `${canvas} px wide`, fps: fps.toFixed(1), frameMedianMs: quantile(intervals, 0.5).toFixed(1),
      frameP95Ms: quantile(intervals, 0.95).toFixed(1), mainThreadMeanMs: work.meanMs && work.meanMs.toFixed(2),
      lagMedianMs: quantile(lags, 0.5).toFixed(0), lagP95Ms: quantile(lags, 0.95).toFixed(0), presses: lags.length };
  } finally {
    await context.close();
  }
}

try {
  console.log(`load before: ${fs.readFileSync('/proc/loadavg', 'utf8').trim()}`);
  for (const throttle of throttles)
    for (const ratio of ratios) console.log(JSON.stringify(await measure(ratio, throttle)));
  console.log(`load after: ${fs.readFileSync('/proc/loadavg', 'utf8').trim()}`);
} finally {
  await browser.close();
  server.kill();
  fs.rmSync(profile, { recursive: true, force: true });
}
