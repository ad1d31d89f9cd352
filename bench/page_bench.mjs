// The page on a slow phone: the game's page in headless Chromium at 360x740 with the CPU throttled
// 6 times, on a first game whose bag is full. It loads the page, opens the bag, fights, loads the
// page again (a second load fetches no static file), and compares the fight with a floor made of
// the same shown DOM saved as a static file with the same frame counter.
//
//   node bench/page_bench.mjs            fights for 60 s, then the floor for 60 s; judges the goals
//   node bench/page_bench.mjs --smoke    a few seconds of each: the measuring runs, nothing is judged
//   --seconds=N                          N seconds of fighting and of the floor
//
// TH_GAME_BIN: the game binary (default build/ci/bin/tavrinhollow); TH_LOOK_SAVE: the tool that fills
// the bag (default build/ci/tests/th_look_save); CHROMIUM_PATH: the browser
// (default: chromium on PATH). Uses playwright-core from tests/browser (npm install there). Exits 77
// when the browser or playwright-core is missing.
import { spawn, execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import readline from 'node:readline';

const here = dirname(fileURLToPath(import.meta.url));
const source = join(here, '..');
const args = process.argv.slice(2);
const smoke = args.includes('--smoke');
const secondsArg = args.find((a) => a.startsWith('--seconds='));
const seconds = secondsArg ? Number(secondsArg.slice(10)) : smoke ? 4 : 60;
const throttle = 6;

let chromium;
try {
  ({ chromium } = createRequire(join(source, 'tests/browser/package.json'))('playwright-core'));
} catch {
  console.log('page bench skipped: run npm install in tests/browser');
  process.exit(77);
}
function findChromium() {
  if (process.env.CHROMIUM_PATH) return process.env.CHROMIUM_PATH;
  for (const name of ['chromium', 'chromium-browser']) {
    try { return execFileSync('which', [name], { encoding: 'utf8' }).trim(); } catch { /* next */ }
  }
  return null;
}
const chromiumPath = findChromium();
if (!chromiumPath) { console.log('page bench skipped: chromium is not installed'); process.exit(77); }
const gameBin = process.env.TH_GAME_BIN || join(source, 'build/ci/bin/tavrinhollow');
const lookSave = process.env.TH_LOOK_SAVE || join(source, 'build/ci/tests/th_look_save');
const bagRows = 300;

// The frame counter, the same on the game's page and on the floor: every animation frame's
// distance from the one before (while not paused), and the long tasks the browser reports.
const counter = () => {
  window.__bench = { frames: [], longTasks: [], paused: false };
  let last = 0;
  const tick = (t) => {
    if (window.__bench.paused) last = 0;
    else if (last) window.__bench.frames.push(t - last);
    if (!window.__bench.paused) last = t;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__bench.longTasks.push({ start: e.startTime, duration: e.duration });
    }).observe({ type: 'longtask', buffered: true });
  } catch { /* no long task reports */ }
};

async function startGame(dataDir) {
  const game = spawn(gameBin, ['--seed', '1', '--language', 'en', '--port', '0', '--data-dir', dataDir],
    { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, TH_SERVER_IP: process.env.TH_SERVER_IP || '127.0.0.1:9' } });
  const err = [];
  game.stderr.on('data', (d) => err.push(String(d)));
  const lines = readline.createInterface({ input: game.stdout });
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no address printed: ' + err.join(''))), 20000);
    lines.on('line', (l) => { if (/^http:\/\//.test(l.trim())) { clearTimeout(timer); resolve(l.trim()); } });
    game.once('exit', () => reject(new Error('the game exited early: ' + err.join(''))));
  });
  return { game, url };
}

// A page of its own context at 360x740 with the frame counter and the CPU throttled.
async function slowPhone(browser) {
  const context = await browser.newContext({ viewport: { width: 360, height: 740 } });
  await context.addInitScript(counter);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttle });
  return { context, page, cdp };
}

// Main-thread busy share, frames and node count over `ms` milliseconds of measuring while
// `during(left, aside)` runs; what it does through aside(work) is left out of the figures.
async function measure(page, cdp, ms, during = (left) => page.waitForTimeout(left)) {
  const taskTime = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  await page.evaluate(() => { window.__bench.frames.length = 0; });
  let busy = 0, wall = 0, from = Date.now(), busyFrom = await taskTime();
  const aside = async (work) => {
    busy += (await taskTime()) - busyFrom;
    wall += Date.now() - from;
    await page.evaluate(() => { window.__bench.paused = true; });
    await work();
    await page.evaluate(() => { window.__bench.paused = false; });
    from = Date.now();
    busyFrom = await taskTime();
  };
  for (let left = ms; left > 0; left = ms - wall - (Date.now() - from)) await during(left, aside);
  busy += (await taskTime()) - busyFrom;
  wall = (wall + Date.now() - from) / 1000;
  const frames = await page.evaluate(() => window.__bench.frames.slice());
  const nodes = await page.evaluate(() => document.getElementsByTagName('*').length);
  return {
    busy: busy / wall,
    over33: frames.filter((f) => f > 33.4).length * (60 / wall),
    longest: frames.length ? Math.max(...frames) : NaN,
    fps: frames.length / wall,
    nodes,
  };
}

const node = (page, path) => page.locator('.root > ' + path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));

async function main() {
  const dataDir = mkdtempSync(join(tmpdir(), 'th-page-bench-'));
  execFileSync(lookSave, [dataDir, 'en', String(bagRows)], { stdio: 'ignore' });
  const browserArgs = typeof process.getuid === 'function' && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({ executablePath: chromiumPath, args: browserArgs });
  let game;
  try {
    let url;
    ({ game, url } = await startGame(dataDir));
    const { page, cdp } = await slowPhone(browser);
    page.setDefaultTimeout(60000);
    // Bytes the page fetched over the network (the event stream aside: that is the game, not the page).
    let fetched = 0;
    const paths = new Map();
    cdp.on('Network.requestWillBeSent', (e) => paths.set(e.requestId, new URL(e.request.url).pathname));
    cdp.on('Network.loadingFinished', (e) => { if (paths.get(e.requestId) !== '/events') fetched += e.encodedDataLength; });
    await cdp.send('Network.enable');
    const longestTask = (from, to) => page.evaluate(([a, b]) => Math.max(0, ...window.__bench.longTasks
      .filter((t) => t.start + t.duration > a && t.start < b).map((t) => t.duration)), [from, to]);
    const now = () => page.evaluate(() => performance.now());
    const loaded = async () => {
      await node(page, 'MenuPanel').waitFor({ state: 'visible', timeout: 120000 });
      await node(page, 'LoadingPanel').waitFor({ state: 'detached', timeout: 120000 });
    };

    // Loading ends with the notice that no game server answers; the backdrop closes it.
    await page.addLocatorHandler(page.locator('.root:not(:has(> [data-name="LoadingPanel"])) > [data-name="MessagePanel"]', { hasText: 'Network Error' }),
      async () => { await page.locator('.root > [data-name="BgButton"]').click({ position: { x: 4, y: 4 } }); });
    await page.goto(url);
    await loaded();
    const loadingTask = await longestTask(0, await now());

    const town = async () => {
      await node(page, 'MenuPanel/Buttons/MainButton').click();
      await node(page, 'MainPanel').waitFor({ state: 'visible' });
      await page.waitForTimeout(1000);
    };
    await town();
    const townNodes = await page.evaluate(() => document.getElementsByTagName('*').length);
    const firstLoadBytes = fetched;

    // The full bag, opened.
    const bagFrom = await now();
    await node(page, 'MenuPanel/Buttons/PacketButton').click();
    await node(page, 'PacketPanel/EquipmentScrollView/Viewport/Content').locator(':scope > .node').first().waitFor({ state: 'visible' });
    await page.waitForTimeout(1500);
    const bagTask = await longestTask(bagFrom, await now());

    // Fights one after the other: a fight that ends is left and the next one begun.
    const fight = async () => {
      await node(page, 'MenuPanel/Buttons/MainButton').click();
      await node(page, 'MainPanel/AdventureButton').click();
      await node(page, 'AdventurePanel/AdventureScrollView/Viewport/Content/1').locator(':scope > [data-name="0"]').click();
      await node(page, 'FightPanel').waitFor({ state: 'visible' });
    };
    await fight();
    await page.waitForTimeout(1000);
    const exit = node(page, 'FightPanel/ExitButton');
    // Only the fights count: leaving one and starting the next is left out.
    const fighting = await measure(page, cdp, seconds * 1000, async (left, aside) => {
      const ended = await exit.waitFor({ state: 'visible', timeout: left }).then(() => true, () => false);
      if (ended) await aside(async () => { await exit.click(); await fight(); await page.waitForTimeout(500); });
    });

    // The floor: the shown DOM of the fight as a static page, with the same styles, pictures and
    // frame counter but no script of the game.
    const html = await page.evaluate(() => {
      const copy = document.documentElement.cloneNode(true);
      // The copy keeps the page's inline styles, which the page's own policy would refuse.
      for (const s of copy.querySelectorAll('script, meta[http-equiv]')) s.remove();
      for (const h of copy.querySelectorAll('#stage .node[hidden]:not(.keep-place)')) h.remove();
      return '<!DOCTYPE html>\n' + copy.outerHTML;
    });
    const floorFile = join(process.env.TH_TEST_OUTPUT || tmpdir(), 'page-bench-floor.html');
    writeFileSync(floorFile, html);
    // The page loaded again, as a player comes back to it: the static files come from the cache.
    await page.goto('about:blank');
    const beforeSecond = fetched;
    await page.goto(url);
    await loaded();
    await page.waitForTimeout(1000);  // the fight goes on: its pictures, the music and effects
    const secondLoadBytes = fetched - beforeSecond;
    await page.goto('about:blank');
    const { context: floorContext, page: floorPage, cdp: floorCdp } = await slowPhone(browser);
    await floorPage.route((u) => u.pathname === '/floor.html', (r) => r.fulfill({ contentType: 'text/html', body: html }));
    await floorPage.goto(new URL('floor.html', url).href + new URL(url).search);
    await floorPage.evaluate(async (font) => { document.fonts.add(await new FontFace('GameSans', `url("${font}")`).load()); },
      new URL('fonts/game-sans.otf', url).href + new URL(url).search).catch(() => {});
    await floorPage.waitForTimeout(1000);
    const floor = await measure(floorPage, floorCdp, seconds * 1000);
    await floorContext.close();

    const goals = [
      ['fight: main thread busy', fighting.busy * 100, 15, '% of the time'],
      ['fight: busy over the floor', fighting.busy / floor.busy, 1.5, 'x the static floor'],
      ['fight: frames over 33 ms', fighting.over33, 0, 'a minute'],
      ['fight: longest frame', fighting.longest, 50, 'ms'],
      ['loading: longest task', loadingTask, 50, 'ms'],
      ['full bag opened: longest task', bagTask, 50, 'ms'],
      ['town: DOM nodes', townNodes, 5000, 'elements'],
      ['second load: bytes fetched', 100 * secondLoadBytes / firstLoadBytes, 5, `% of the first (${firstLoadBytes} bytes)`],
      ['fight: DOM nodes', fighting.nodes, 5000, 'elements'],
    ];
    console.log(`page at ${throttle}x CPU throttling, ${seconds} s each; fight ${fighting.fps.toFixed(1)} frames/s, ` +
      `floor busy ${(floor.busy * 100).toFixed(1)} %, ${floor.over33.toFixed(1)} frames over 33 ms a minute, longest ${floor.longest.toFixed(1)} ms`);
    console.log(`\n${'goal'.padEnd(34)} ${'value'.padStart(12)} ${'limit'.padStart(10)}  ${smoke ? '(smoke: not judged)' : 'holds'}`);
    let missed = 0;
    for (const [name, value, limit, unit] of goals) {
      const holds = Number.isFinite(value) && value <= limit;
      if (!holds) missed++;
      console.log(`${name.padEnd(34)} ${value.toFixed(3).padStart(12)} ${limit.toFixed(3).padStart(10)}  ${smoke ? '-' : holds ? 'HOLDS' : 'MISSED'}  ${unit}`);
    }
    if (!smoke) console.log(`${missed} of ${goals.length} goals missed`);
  } finally {
    await browser.close();
    if (game && game.exitCode === null) game.kill('SIGKILL');
    rmSync(dataDir, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
