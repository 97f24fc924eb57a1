// The web version's tests: the page in a real headless Chromium, driven as a player drives it.
//   node tests/web/web_test.mjs SITE_DIR
// A desktop window (1280x720, mouse) and a phone (844x390 at a pixel ratio of 3, touch) each go from the
// loading screen through the menu, a crate and a match to its game-over panel and back to the menu; coins
// survive a reload; a second tab waits for the first; with FLOPFIGHT_SERVER and FLOPFIGHT_GAME naming the
// room server and the native game programs, the page's bot plays a 60 s match through the server's WebSocket
// port with two native games over ENet, and all three agree on every fighter's hit points and death; a
// failed load and bad data show a message. It ends
// with one line of figures:  web: fps F, frame p99 X ms, wasm Y MB gzip, ready Z ms
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const site = path.resolve(process.argv[2] || 'build-web/site');
const MATCH_SECONDS_MEASURED = 8;
const GAME_OVER_TIMEOUT_MS = 180000;

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- the site, served compressed from memory as a static host would; two broken variants beside it ----
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.json': 'application/json', '.webmanifest': 'application/manifest+json',
  '.png': 'image/png', '.svg': 'image/svg+xml' };
const files = new Map();
function load(file) {
  if (!files.has(file)) {
    const body = fs.readFileSync(file);
    files.set(file, { body, gzip: zlib.gzipSync(body, { level: 9 }) });
  }
  return files.get(file);
}
// Bad data: the build list inside the packed assets no longer parses.
function brokenData() {
  const js = fs.readFileSync(path.join(site, 'flopfight.js'), 'utf8');
  const m = /"filename":"\/assets\/scenes\/build\.json","start":(\d+),"end":(\d+)/.exec(js);
  if (!m) throw new Error('flopfight.js lists no build.json');
  const data = Buffer.from(fs.readFileSync(path.join(site, 'flopfight.data')));
  data.fill(0x7b, Number(m[1]), Number(m[2]));  // '{{{{': not JSON
  return { body: data, gzip: zlib.gzipSync(data) };
}
let broken = null;
const server = http.createServer((req, res) => {
  let url = decodeURIComponent(new URL(req.url, 'http://host').pathname);
  let variant = '';
  const v = /^\/(missing|baddata)(\/.*)$/.exec(url);
  if (v) { variant = v[1]; url = v[2]; }
  if (url.endsWith('/')) url += 'index.html';
  const file = path.join(site, path.normalize(url));
  if (!file.startsWith(site) || !fs.existsSync(file) || !fs.statSync(file).isFile() ||
      (variant === 'missing' && url.endsWith('.data'))) {
    res.writeHead(404);
    res.end();
    return;
  }
  let entry = load(file);
  if (variant === 'baddata' && url.endsWith('.data')) entry = broken || (broken = brokenData());
  const gzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '');
  res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream',
    'cache-control': 'no-cache', ...(gzip ? { 'content-encoding': 'gzip' } : {}) });
  res.end(gzip ? entry.gzip : entry.body);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const origin = `http://127.0.0.1:${server.address().port}`;

// ---- the browser ----
function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try { return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim(); } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (apt-get install chromium)');
}
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'flopfight-web-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
  // WebGL in software: headless Chromium without a GPU draws with SwiftShader only when told it may.
  '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--remote-debugging-pipe', 'about:blank'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromiumPath(), ignoreDefaultArgs: true, pipe: true, args });

async function openPage(context, viewport, query = '') {
  const page = await context.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('pageerror: ' + e.message));
  await page.setViewport(viewport);
  page.flopLog = log;
  return page;
}
const probe = (page) => page.evaluate(() => (window.flopfight ? window.flopfight.probe() : {}));
async function waitFor(page, what, test, timeoutMs) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const state = await probe(page).catch(() => ({}));
    if (test(state)) return state;
    await sleep(100);
  }
  check(false, `${what} (within ${timeoutMs / 1000} s)`);
  throw new Error(`timed out: ${what}\n` + page.flopLog.slice(-15).join('\n'));
}
const messageShown = (page) => page.evaluate(() => getComputedStyle(document.getElementById('message')).display !== 'none');

// The centre of a control in CSS pixels: the game's screen is the canvas's backing store.
async function controlAt(page, state, name) {
  const c = (state.controls || []).find((x) => x.name === name && x.reaches);
  if (!c) return null;
  const ratio = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    return canvas.width / canvas.getBoundingClientRect().width;
  });
  return { x: (c.x + c.w / 2) / ratio, y: (c.y + c.h / 2) / ratio };
}
async function press(page, touch, name, within = 15000) {
  const state = await waitFor(page, `control ${name} on screen`, (s) => (s.controls || []).some((c) => c.name === name && c.reaches), within);
  const at = await controlAt(page, state, name);
  if (touch) await page.touchscreen.tap(at.x, at.y);
  else await page.mouse.click(at.x, at.y, { delay: 40 });
  await sleep(300);  // as a player's next press comes
}

function percentile(list, p) {
  if (!list.length) return NaN;
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

// Two fingers at once: one drags the move stick right, the other the attack stick up, and both hold.
async function holdBothSticks(page, client, label) {
  const state = await probe(page);
  const stick = (name) => (state.sticks || []).find((s) => s.name === name);
  const move = stick('MoveStick');
  const attack = stick('AttackStick');
  if (!check(move && attack, `${label}: both sticks on screen`)) return;
  const ratio = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    return canvas.width / canvas.getBoundingClientRect().width;
  });
  const centre = (s) => ({ x: (s.x + s.w / 2) / ratio, y: (s.y + s.h / 2) / ratio });
  const a = centre(move);
  const b = centre(attack);
  const points = (t) => [{ x: a.x + 40 * t, y: a.y, id: 1 }, { x: b.x, y: b.y - 40 * t, id: 2 }];
  await client.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points(0) });
  for (let i = 1; i <= 10; i++) {
    await client.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: points(i / 10) });
    await sleep(50);
  }
  await sleep(300);
  const held = await probe(page);
  await client.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await sleep(300);
  const released = await probe(page);
  const find = (s, name) => (s.sticks || []).find((x) => x.name === name) || {};
  const [m, k] = [find(held, 'MoveStick'), find(held, 'AttackStick')];
  check(m.touch && k.touch && Math.hypot(...m.move) > 0.1 && Math.hypot(...k.move) > 0.1,
    `${label}: two fingers hold both sticks at once (move ${JSON.stringify(m.move)}, attack ${JSON.stringify(k.move)})`);
  check(!find(released, 'MoveStick').touch && !find(released, 'AttackStick').touch, `${label}: both sticks let go`);
}

// ---- one player's way through the game ----
async function playThrough(label, context, viewport, touch, networkLimit) {
  const page = await openPage(context, viewport);
  const client = await page.createCDPSession();
  if (networkLimit) {
    // A 20 Mbit/s link with 40 ms of latency, nothing cached.
    await client.send('Network.enable');
    await client.send('Network.setCacheDisabled', { cacheDisabled: true });
    await client.send('Network.emulateNetworkConditions',
      { offline: false, latency: 40, downloadThroughput: 20e6 / 8, uploadThroughput: 20e6 / 8 });
  }
  const opened = Date.now();
  await page.goto(`${origin}/?seed=3`);
  const menu = await waitFor(page, `${label}: the loading screen leads to the menu`, (s) => s.scene === 'StartScene', 60000);
  const menuMs = Date.now() - opened;
  const readyMs = await page.evaluate(() => window.flopfightReadyMs);
  check(menu.scene === 'StartScene', `${label}: menu after ${menuMs} ms (runtime ready ${Math.round(readyMs)} ms)`);
  if (networkLimit) await client.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });

  await press(page, touch, 'Standard');
  await press(page, touch, 'Open');
  await waitFor(page, `${label}: the crate opens the match`, (s) => s.scene === 'MainGame_off', 20000);
  check(true, `${label}: in the match`);

  await sleep(1500);  // the match's first frames load its pieces
  await page.evaluate(() => window.flopfight.clearStats());
  await sleep(MATCH_SECONDS_MEASURED * 1000);
  const stats = await page.evaluate(() => window.flopfight.stats());
  const fps = 1000 / (stats.gaps.reduce((a, b) => a + b, 0) / Math.max(1, stats.gaps.length));
  const p99 = percentile(stats.work, 0.99);
  await page.screenshot({ path: path.join(os.tmpdir(), `flopfight-web-${label}.png`) });

  if (touch) await holdBothSticks(page, client, label);

  // The player stands still; the computer fighters end the match.
  await waitFor(page, `${label}: the game-over panel`, (s) => (s.controls || []).some((c) => c.name === 'Collect' && c.reaches), GAME_OVER_TIMEOUT_MS);
  await press(page, touch, 'Collect');
  await waitFor(page, `${label}: back to the menu`, (s) => s.scene === 'StartScene', 30000);
  check(!(await messageShown(page)), `${label}: no message over the game`);
  return { page, fps, p99, readyMs, menuMs };
}

const freePort = () => new Promise((resolve) => {
  const probeServer = net.createServer().listen(0, '127.0.0.1', () => {
    const { port } = probeServer.address();
    probeServer.close(() => resolve(port));
  });
});

// A click of the native game's scripted input at `at` (screen pixels), `t` seconds into its run.
const scriptedClick = (t, at) => [{ t, type: 'pointer', x: at.x, y: at.y, down: true },
  { t: t + 0.05, type: 'pointer', x: at.x, y: at.y, down: false }];
const centreOf = (state, name) => {
  const c = (state.controls || []).find((x) => x.name === name && x.reaches);
  return c && { x: c.x + c.w / 2, y: c.y + c.h / 2 };
};

// Whether `part` stands in `whole` as one unbroken run (nothing stands in anything).
function isWindowOf(part, whole) {
  if (!part.length) return true;
  for (let i = 0; i + part.length <= whole.length; i++)
    if (part.every((v, k) => whole[i + k] === v)) return true;
  return false;
}

// Every game saw the same hit points in the same order for every fighter while it watched it; at rest each
// copy stands as its owner's fighter does; a copy died only if its owner's fighter died, and then on every
// game that heard its owner's last word. `reports`: game name → the "match" part of its report. One check
// for each, naming what disagrees.
const detail = (list) => (list.length ? ': ' + list.join('; ') : '');
function compareGames(reports) {
  const games = Object.keys(reports);
  const seen = new Map();  // fighter view → what each game saw
  const own = new Map();   // fighter name → its owner's entry
  const copies = [];       // [game, its entry of another's fighter]
  const blind = [];
  for (const [game, r] of Object.entries(reports)) {
    const histories = r.hitPointHistory || {};
    if (Object.keys(histories).length !== games.length) blind.push(`${game} saw ${Object.keys(histories).join(', ') || 'none'}`);
    for (const [fighter, values] of Object.entries(histories)) {
      if (!seen.has(fighter)) seen.set(fighter, []);
      seen.get(fighter).push({ game, values });
    }
    for (const f of r.fighters || []) {
      if (f.mine) own.set(f.name, f);
      else copies.push([game, f]);
    }
  }
  check(!blind.length, `online: every game saw all ${games.length} fighters${detail(blind)}`);
  const longestOf = (views) => views.reduce((a, b) => (b.values.length > a.values.length ? b : a)).values;
  let changes = 0;
  const reordered = [];
  for (const [fighter, views] of seen) {
    const longest = longestOf(views);
    changes += longest.length;
    for (const { game, values } of views)
      if (!isWindowOf(values, longest)) reordered.push(`${game} saw ${fighter} at ${JSON.stringify(values)} of ${JSON.stringify(longest)}`);
  }
  check(changes > 0 && !reordered.length,
    `online: every game saw each fighter's hit points in the same order (${changes} changes)${detail(reordered)}`);
  const astray = copies.filter(([, copy]) => {
    const owner = own.get(copy.name);
    return !owner || copy.hitPoints !== owner.hitPoints || copy.isDead !== owner.isDead;
  }).map(([game, copy]) => `${game}'s ${copy.name} at ${copy.hitPoints}${copy.isDead ? ' dead' : ''}`);
  check(!astray.length, `online: at rest every copy stands as its owner's fighter (${copies.length} copies)${detail(astray)}`);
  let deathsCompared = 0;
  const wrongDeaths = [];
  for (const [fighter, views] of seen) {
    const longest = longestOf(views);
    const ownerSawItDie = longest.length > 0 && longest[longest.length - 1] <= 0;
    for (const [game, r] of Object.entries(reports)) {
      const died = (r.deathsSeen || []).includes(fighter);
      const heard = (r.hitPointHistory || {})[fighter] || [];
      if (!ownerSawItDie && died) wrongDeaths.push(`${game} saw ${fighter} die while its owner's lived`);
      if (ownerSawItDie && heard.length && heard[heard.length - 1] <= 0) {
        if (!died) wrongDeaths.push(`${game}'s ${fighter} lived on after its owner's died`);
        deathsCompared++;
      }
    }
  }
  check(!wrongDeaths.length && copies.length + deathsCompared > 0,
    `online: every game saw the deaths its fighters' owners saw (${deathsCompared} compared)${detail(wrongDeaths)}`);
}

// A room of the native room server: two native headless games over ENet and the page over the server's
// WebSocket port play a 60 s match, every bot plays its player; then all hold still and every game's view
// of every fighter is compared with its owner's.
const ONLINE_MATCH_MS = 60000;
// Longer than a copy's estimate stands, plus what is in flight (a shot, a call).
const AT_REST_MS = 2500;
async function playOnline() {
  const program = process.env.FLOPFIGHT_SERVER;
  const gameProgram = process.env.FLOPFIGHT_GAME;
  if (!program || !fs.existsSync(program) || !gameProgram || !fs.existsSync(gameProgram)) {
    console.log('skip online: FLOPFIGHT_SERVER and FLOPFIGHT_GAME name no room server and game programs');
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'flopfight-online-'));
  const children = [];
  const run = (file, args, name) => {
    const child = spawn(file, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    child.said = '';
    child.stdout.on('data', (d) => { child.said += d; });
    child.stderr.on('data', (d) => { child.said += d; });
    child.ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal)));
    child.label = name;
    children.push(child);
    return child;
  };
  const waitForLine = async (what, text, pattern, ms) => {
    const end = Date.now() + ms;
    while (Date.now() < end && !pattern.test(text())) await sleep(100);
    return check(pattern.test(text()), what);
  };
  const context = await browser.createBrowserContext();
  try {
    const udpPort = await freePort();
    const wsPort = await freePort();
    const server = run(program, ['--port', String(udpPort), '--ws-port', String(wsPort)], 'server');
    if (!(await waitForLine('the room server listens for WebSocket clients', () => server.said, /WebSocket clients on TCP port/, 5000))) return;

    // The page's menu at 1280x720 by real clicks, its bot playing only in matches: the multi-player mode
    // and the Standard crate, whose panel shows where its Open button is. The native games' menus at the
    // same size are laid out alike: their scripted clicks go where the page shows these controls.
    const page = await openPage(context, { width: 1280, height: 720 });
    await page.goto(`${origin}/?server=ws://127.0.0.1:${wsPort}&autoplay=matches`);
    const menu = await waitFor(page, 'online: the menu', (s) => s.scene === 'StartScene' && centreOf(s, 'Multi'), 60000);
    const [multi, standard] = [centreOf(menu, 'Multi'), centreOf(menu, 'Standard')];
    await press(page, false, 'Multi');
    await press(page, false, 'Standard');
    const open = centreOf(await waitFor(page, 'online: the crate panel', (s) => centreOf(s, 'Open'), 15000), 'Open');
    const input = path.join(dir, 'input.json');
    fs.writeFileSync(input, JSON.stringify([...scriptedClick(2.5, multi), ...scriptedClick(3.0, standard), ...scriptedClick(3.5, open)]));

    // The native games, each in the room before the next starts; they run until told to stop.
    const natives = ['a', 'b'].map((name) => ({ name, report: path.join(dir, `${name}.json`) }));
    for (const [i, g] of natives.entries()) {
      g.child = run(gameProgram, ['--headless', '--realtime', '--autoplay', '--seconds', '600', '--seed', String(100 + i),
        '--size', '1280x720', '--server', `127.0.0.1:${udpPort}`, '--input', input, '--data-dir', path.join(dir, g.name),
        '--report', g.report], g.name);
      if (!(await waitForLine(`online: native game ${g.name} joins the room`, () => g.child.said, /joined the room/, 30000))) return;
    }
    // The page opens its crate and joins the room third.
    await press(page, false, 'Open');
    await waitFor(page, 'online: the browser joins the room and plays its match', (s) => s.scene === 'MainGame', 30000);
    await waitForLine('online: the browser plays in the room with both native games', () => page.flopLog.join('\n'), /3 in the room/, 10000);
    check(/connected by WebSocket/.test(server.said), 'online: the browser plays through the WebSocket port');

    await sleep(ONLINE_MATCH_MS);
    for (const g of natives) g.child.kill('SIGUSR1');
    await page.evaluate(() => window.flopfight.holdStill());
    await sleep(AT_REST_MS);
    const reports = { browser: await page.evaluate(() => window.flopfight.report()) };
    for (const g of natives) g.child.kill('SIGTERM');
    for (const g of natives) {
      const status = await Promise.race([g.child.ended, sleep(30000).then(() => 'still running')]);
      check(status === 0, `online: native game ${g.name} ends well (${status})`);
      const r = fs.existsSync(g.report) ? JSON.parse(fs.readFileSync(g.report, 'utf8')) : {};
      reports[g.name] = r.match || {};
    }
    compareGames(reports);
  } finally {
    await context.close();
    for (const child of children) if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    if (failures) for (const child of children) console.log(`--- ${child.label}:\n${child.said.split('\n').slice(-15).join('\n')}`);
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// ---- the tests ----
const figures = {};
try {
  // Desktop: mouse clicks, the first load over the slow link.
  const desktop = await browser.createBrowserContext();
  const d = await playThrough('desktop', desktop, { width: 1280, height: 720, deviceScaleFactor: 1 }, false, true);
  figures.desktop = d;

  // Coins are earned and survive a reload (the page's storage written after the change).
  const before = await probe(d.page);
  await press(d.page, false, 'Community');
  const earned = await waitFor(d.page, 'the community button pays its coins', (s) => s.coins > before.coins, 10000);
  // The link opened a tab of its own; the player comes back to the game's (a hidden tab gets no frames).
  for (const other of await desktop.pages()) if (other !== d.page) await other.close();
  await d.page.bringToFront();
  await d.page.reload();
  const after = await waitFor(d.page, 'the menu after a reload', (s) => s.scene === 'StartScene', 60000);
  check(after.coins === earned.coins && earned.coins > 0, `coins survive a reload (${earned.coins} before, ${after.coins} after)`);

  // A second tab of the same site waits for the first and is told why; it plays once the first is gone.
  const second = await openPage(desktop, { width: 800, height: 450 });
  await second.goto(`${origin}/`);
  await sleep(3000);
  const waiting = await second.evaluate(() => document.getElementById('message-title').textContent);
  check((await messageShown(second)) && /already/i.test(waiting) && !(await probe(second)).scene,
    'a second tab waits and says so');
  await d.page.close();
  const took = await waitFor(second, 'the second tab plays once the first is closed', (s) => s.scene === 'StartScene', 30000);
  check(took.coins === after.coins && !(await messageShown(second)), `the second tab has the same coins (${took.coins})`);
  await second.close();
  await desktop.close();

  // A phone: touch, landscape, three device pixels to a CSS pixel.
  const phone = await browser.createBrowserContext();
  const p = await playThrough('phone', phone, { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true }, true, false);
  // The game draws at the screen's pixel ratio within the page's budget of a 1280x720 screen's pixels, and
  // the browser scales its canvas up to the screen's.
  const backing = await p.page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  const drawn = Math.min(3, Math.max(1, Math.sqrt((1280 * 720) / (844 * 390))));
  check(Math.abs(backing[0] - Math.floor(844 * drawn)) <= 1 && Math.abs(backing[1] - Math.floor(390 * drawn)) <= 1,
    `the phone's canvas draws ${drawn.toFixed(2)} pixels to a CSS pixel, within 1280x720 pixels (${backing.join('x')} for a screen of ${844 * 3}x${390 * 3})`);
  figures.phone = p;
  await phone.close();

  // Online: the page joins a room server through its WebSocket port (when a server program is given).
  await playOnline();

  // A bad page parameter is refused and said so; the page plays without it (no bot opens a crate).
  {
    const context = await browser.createBrowserContext();
    const page = await openPage(context, { width: 800, height: 450 });
    await page.goto(`${origin}/?autoplay=yes`);
    await waitFor(page, 'the menu with a refused page parameter', (s) => s.scene === 'StartScene', 60000);
    await sleep(3000);
    check(page.flopLog.some((line) => /autoplay=yes is refused/.test(line)) && (await probe(page)).scene === 'StartScene',
      'a bad autoplay parameter is refused and said so, and no bot plays');
    await context.close();
  }

  // A failed load and bad data each show a message, never a blank canvas.
  for (const [variant, what] of [['missing', 'a data file that does not arrive'], ['baddata', 'a build list that does not parse']]) {
    const context = await browser.createBrowserContext();
    const page = await openPage(context, { width: 1280, height: 720 });
    await page.goto(`${origin}/${variant}/`);
    let shown = false;
    for (let i = 0; i < 100 && !shown; i++) { await sleep(100); shown = await messageShown(page); }
    const text = await page.evaluate(() => document.getElementById('message').innerText);
    check(shown && text.trim().length > 0, `${what} shows a message: ${text.replace(/\s+/g, ' ').slice(0, 100)}`);
    await context.close();
  }
} catch (e) {
  failures++;
  console.log(String(e && e.stack ? e.stack : e));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}

const wasmGzip = zlib.gzipSync(fs.readFileSync(path.join(site, 'flopfight.wasm')), { level: 9 }).length / 1e6;
const d = figures.desktop || {};
const p = figures.phone || {};
const fps = Math.min(d.fps ?? NaN, p.fps ?? NaN);
const p99 = Math.max(d.p99 ?? NaN, p.p99 ?? NaN);
console.log(`desktop 1280x720: ${(d.fps ?? NaN).toFixed(1)} fps, frame p99 ${(d.p99 ?? NaN).toFixed(2)} ms, ` +
  `menu ${d.menuMs} ms over 20 Mbit/s + 40 ms; phone 844x390 DPR 3: ${(p.fps ?? NaN).toFixed(1)} fps, frame p99 ${(p.p99 ?? NaN).toFixed(2)} ms`);
console.log(`web: fps ${fps.toFixed(0)}, frame p99 ${p99.toFixed(1)} ms, wasm ${wasmGzip.toFixed(3)} MB gzip, ready ${Math.round(d.readyMs ?? NaN)} ms`);
if (failures) console.log(`web: ${failures} check(s) failed`);
process.exit(failures ? 1 : 0);
