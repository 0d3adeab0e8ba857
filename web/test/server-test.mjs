// The browser test of the page on tessaroo-server: Debian's Chromium, headless, at a phone's viewport
// (390 x 844 CSS pixels at 3 device pixels each, touch), with the page opened from the server itself.
// By touch only, a first visit makes a guest, joins the practice tournament, plays the match, submits
// it and sees the server's verified result; a reload keeps the player signed in, with the match in the
// history. The screenshots of the sign-in, lobby, waiting and result screens land in --out.
//
// node web/test/server-test.mjs --url http://127.0.0.1:PORT/ [--out DIR] [--modules DIR] [--chromium PATH]
// (scripts/test-web.sh starts the server with its own database and a practice tournament first)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, arg, i, all) => {
  if (arg.startsWith('--')) pairs.push([arg.slice(2), all[i + 1] && !all[i + 1].startsWith('--') ? all[i + 1] : true]);
  return pairs;
}, []));
const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..', '..');
if (!args.url) throw new Error('--url names the tessaroo-server that serves the page');
const address = String(args.url).replace(/\/$/, '');
const out = path.resolve(args.out || path.join(root, 'build/web-test/server-out'));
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

const viewport = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaroo-chromium-'));
const flags = ['--disable-gpu', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args: flags, userDataDir: profile });
const page = await browser.newPage();
const consoleLines = [];
page.on('console', (m) => consoleLines.push(m.text()));
page.on('pageerror', (e) => { consoleLines.push('page error: ' + e.message); console.log('page error: ' + e.message); });
await page.emulate({ viewport, userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36' });
// Every request the page makes to the API, to tell the page's origin was used.
const apiCalls = [];
page.on('request', (r) => { if (r.url().includes('/v1/')) apiCalls.push(r.url()); });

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
  const brief = s && { ...s, cells: undefined, tray: undefined, buttons: (s.buttons || []).filter((b) => b.visible).map((b) => b.name) };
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
const button = (s, name) => (s.buttons || []).find((b) => (typeof name === 'string' ? b.name === name : name.test(b.name)) && b.visible && b.interactable);
// Presses a button until what it does shows (a screen still fading in may let the first tap go by).
async function pressUntil(name, what, predicate, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const s = await state();
    if (predicate(s)) return s;
    const b = button(s, name);
    if (b) {
      await tap(b.x, b.y);
      try { return await waitFor(what, predicate, 1500); } catch { /* press again */ }
    } else await sleep(100);
  }
  return waitFor(what, predicate, 1);
}
async function shot(name) { await page.screenshot({ path: path.join(out, name) }); }
const busyCount = (s) => (s.cells || []).filter((c) => c.busy).length;
const field = (s, name) => ((s.platform && s.platform.fields) || []).find((f) => f.name === name);

const started = Date.now();
try {
  // The page from the server: it plays on the server it came from.
  let s = await openPage(() => page.goto(address + '/'));
  check(s.platform.kind === 'remote', 'the page served by tessaroo-server plays on it', JSON.stringify(s.platform.kind));
  s = await waitFor('Home taking presses', (st) => st.scene === 'Home' && !!button(st, 'play'), 15000);

  // First visit: a name typed after a tap on the field, and a guest made by a tap.
  s = await pressUntil('play', 'the sign-in screen', (st) => st.platform.screen === 'sign_in' && !!button(st, 'remote_guest'));
  await shot('sign-in.png');
  const name = 'Phone Ann';
  const nameField = button(s, 'remote_name') || field(s, 'remote_name');
  check(!!nameField, 'the sign-in screen asks for a display name', JSON.stringify((s.buttons || []).filter((b) => b.visible).map((b) => b.name)));
  await tap(nameField.x, nameField.y);
  s = await state();
  // Whatever the field suggested goes first.
  for (let i = 0; i < 40 && (field(s, 'remote_name') || {}).text; i++) { await page.keyboard.press('Backspace'); await frames(1); if (i % 8 === 7) s = await state(); }
  await page.keyboard.type(name, { delay: 30 });
  s = await waitFor('the typed name', (st) => (field(st, 'remote_name') || {}).text === name, 5000);
  s = await pressUntil('remote_guest', 'the lobby', (st) => st.platform.screen === 'lobby' && st.platform.player === name &&
    !!button(st, /^lobby_tournament_/), 20000);
  check(s.platform.signedIn === true && s.platform.player === name, 'a tap makes the guest, signed in on the server', JSON.stringify(s.platform.player));
  await shot('lobby.png');

  // Join the practice tournament, by touch, and play.
  s = await pressUntil(/^lobby_tournament_/, 'the joining screen', (st) => st.platform.screen === 'joining' && !!button(st, 'joining_confirm'));
  s = await pressUntil('joining_confirm', 'GamePlay', (st) => st.scene === 'GamePlay', 20000);
  const matchId = s.platform.matchId;
  check(Number.isInteger(matchId) && s.platform.inProgress, 'joining plays the ticket\'s match at once', `match ${matchId}`);
  s = await waitFor('the tutorial or the tray', (st) => st.tutorial.visible || (st.tray || []).length > 0);
  if (s.tutorial.visible) await pressUntil('tutorial_close', 'the tutorial to close', (st) => !st.tutorial.visible);
  s = await waitFor('the first pieces', (st) => !st.gamePaused && (st.tray || []).length === 3);
  await sleep(500);
  const lift = 1.5 * 192 - 16;  // the piece floats above the finger
  let placements = 0;
  for (let attempt = 0; attempt < 30 && placements < 4; attempt++) {
    s = await state();
    if (s.scene !== 'GamePlay' || !(s.tray || []).length) break;
    const piece = s.tray[attempt % s.tray.length];
    const free = s.cells.filter((c) => !c.busy && !c.disabled);
    const middle = { x: 540, y: 1100 };
    free.sort((p, q) => Math.hypot(p.x - middle.x, p.y - middle.y) - Math.hypot(q.x - middle.x, q.y - middle.y));
    const target = free[Math.floor(attempt / s.tray.length) % Math.min(free.length, 6)];
    const before = busyCount(s);
    await drag({ x: piece.x, y: piece.y }, { x: target.x, y: target.y - lift });
    await waitFor('the drop to settle', (t) => !(t.tray || []).some((p) => p.dragged), 5000);
    await sleep(300);
    if (busyCount(await state()) > before) placements++;
  }
  s = await state();
  check(placements >= 2 && s.score > 0, 'pieces placed by touch score points', `${placements} placements, score ${s.score}`);

  // The countdown ends the match; the submit button sends it (or its drain does).
  s = await waitFor('the end of the match', (st) => st.scene === 'GameOver', 40000);
  const finalScore = s.score;
  s = await pressUntil('submit', 'the results screen', (st) => st.platform.screen === 'results', 20000);
  const phase = (st) => st.platform.submission && st.platform.submission.phase;
  check(['sending', 'verifying'].includes(phase(s)) || phase(s) === 'outcome', 'the results screen says where the submission stands',
    JSON.stringify(s.platform.submission));
  if (phase(s) !== 'outcome') await shot('waiting.png');
  s = await waitFor('the verified result', (st) => phase(st) === 'outcome', 60000);
  await frames(10);
  await shot('result.png');
  const result = s.platform.lastResult || {};
  check(result.match === matchId && result.state === 'verified' && result.status === 'practice',
    'the server verified the match played by touch', JSON.stringify(result));
  check(result.verifiedScore === finalScore && s.platform.submission.score === finalScore,
    'the replayed score is the score played', `played ${finalScore}, verified ${result.verifiedScore}`);
  check(s.platform.outbox === 0, 'nothing is left in the outbox', `${s.platform.outbox}`);
  check(apiCalls.length > 0 && apiCalls.every((u) => u.startsWith(address + '/v1/')), 'every API request went to the page\'s own server',
    apiCalls.filter((u) => !u.startsWith(address)).join(', '));

  // A reload: the same player, signed in, with the match in the history.
  await sleep(1000);  // the last write-back to the browser's storage
  s = await openPage(() => page.reload());
  check(s.platform.kind === 'remote' && s.platform.signedIn === true, 'after a reload the player is still signed in', JSON.stringify(s.platform));
  s = await waitFor('Home taking presses', (st) => st.scene === 'Home' && !!button(st, 'play'), 15000);
  s = await pressUntil('play', 'the lobby with the history', (st) => st.platform.screen === 'lobby' && (st.platform.history || []).length > 0, 20000);
  check(s.platform.player === name, 'the lobby greets the same player', JSON.stringify(s.platform.player));
  const row = s.platform.history.find((h) => h.match === matchId);
  check(!!row && row.state === 'verified', 'the history lists the verified match', JSON.stringify(s.platform.history));
  check(s.platform.outbox === 0, 'the outbox stays empty across the reload');
} catch (e) {
  failed++;
  console.log('FAIL  ' + e.message);
  await shot('failure.png').catch(() => {});
} finally {
  fs.writeFileSync(path.join(out, 'console.txt'), consoleLines.join('\n') + '\n');
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(`figures: the server's browser test took ${((Date.now() - started) / 1000).toFixed(1)} s`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
