// Measures the web build's first visit on a slow phone link and unthrottled: when the loading bar
// first moves, when the game draws its first frame, and what went over the wire, file by file.
// Chromium's network emulation (DevTools) stands in for the link; each run has a fresh profile, so
// nothing comes from a cache. Too slow for the browser test; run it by hand:
//
// node web/test/slow-link.mjs [--site build/web/site] [--modules build/web-test/node_modules]
//      [--kbits 1600] [--latency 150] [--runs 1] [--out build/web-test/out]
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
const out = path.resolve(args.out || path.join(root, 'build/web-test/out'));
const modules = path.resolve(args.modules || path.join(root, 'build/web-test/node_modules'));
const puppeteer = createRequire(path.join(modules, 'x.js'))('puppeteer-core');
const kbits = Number(args.kbits || 1600), latency = Number(args.latency || 150), runs = Number(args.runs || 1);
fs.mkdirSync(out, { recursive: true });
const chromium = process.env.TESS_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser']).toString().trim();

const server = spawn('python3', [path.join(root, 'web/serve.py'), '--port', '0', '--dir', site], { stdio: ['ignore', 'pipe', 'inherit'] });
const address = await new Promise((resolve, reject) => {
  server.stdout.once('data', (d) => resolve(d.toString().trim()));
  server.once('exit', (code) => reject(new Error('the server stopped: ' + code)));
});

async function visit(throttled) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaroo-slow-'));
  const flags = ['--disable-gpu', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: flags, userDataDir: profile });
  try {
    const page = await browser.newPage();
    await page.emulate({ viewport: { width: 412, height: 915, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true },
      userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36' });
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    const wire = new Map();
    cdp.on('Network.responseReceived', (e) => wire.set(e.requestId, { url: e.response.url, bytes: 0 }));
    cdp.on('Network.loadingFinished', (e) => { const r = wire.get(e.requestId); if (r) r.bytes = e.encodedDataLength; });
    if (throttled) {
      await cdp.send('Network.emulateNetworkConditions', { offline: false, latency, downloadThroughput: kbits * 1000 / 8, uploadThroughput: kbits * 1000 / 8 });
    }
    await page.goto(address, { waitUntil: 'domcontentloaded', timeout: 120000 });
    let shotTaken = false;
    const end = Date.now() + 120000;
    let result = null;
    while (Date.now() < end) {
      result = await page.evaluate(() => ({
        firstFrame: window.Module && Module.tessaroo && Module.tessaroo.firstFrameAt,
        progress: window.tessarooLoader ? tessarooLoader.progress.filter((p) => p[1] > 0).slice(0, 1) : [],
        width: document.getElementById('fill') && document.getElementById('fill').style.width,
        now: performance.now(),
      }));
      if (throttled && !shotTaken && result.now > 3000) { await page.screenshot({ path: path.join(out, 'loading.png') }); shotTaken = true; }
      if (result.firstFrame) break;
      await new Promise((r) => setTimeout(r, 100));
    }
    const files = [...wire.values()].filter((r) => r.url.startsWith(address));
    return { firstFrameMs: result.firstFrame, barMovedMs: result.progress.length ? result.progress[0][0] : null,
      bytes: files.reduce((n, r) => n + r.bytes, 0), files: files.map((r) => `${new URL(r.url).pathname.slice(1) || 'index.html'} ${r.bytes}`) };
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

try {
  console.log(`load: ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}`);
  for (let i = 0; i < runs; i++) {
    for (const throttled of [true, false]) {
      const r = await visit(throttled);
      const link = throttled ? `${kbits} kbit/s, ${latency} ms` : 'unthrottled';
      console.log(`${link}: loading bar moves at ${r.barMovedMs} ms, first frame at ${r.firstFrameMs && r.firstFrameMs.toFixed(0)} ms, ` +
        `${r.bytes} bytes over the wire (${r.files.join(', ')})`);
    }
  }
} finally {
  server.kill();
}
