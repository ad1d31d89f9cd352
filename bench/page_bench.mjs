// The page on a slow phone: the game's page in headless Chromium at 360x740 with the CPU throttled
// 6 times, on a first game whose bag is full. It loads the page, opens the bag, fights, loads the
// page again (a second load fetches no static file), and compares the fight with a floor made of
// the same shown DOM saved as a static file with the same frame counter. The frame counter makes
// the browser draw at every display refresh, which costs as much as the page's own work: each run
// goes in windows with it (frames, and the busy share against the floor) and without it (the
// page's own busy share).
//
//   node bench/page_bench.mjs            fights for 60 s, then the floor for 60 s; judges the goals
//   node bench/page_bench.mjs --smoke    a few seconds of each: the measuring runs, nothing is judged
//   --seconds=N                          N seconds of fighting and of the floor
//   --bag                                loading and the full bag opened only (their longest tasks)
//   --trace=DIR                          Chrome's traces of the fight and of the floor in DIR, and
//                                        what the main thread's time and the long frames are made of
//                                        (TH_TRACE_CATEGORIES: more trace categories, comma-separated)
//
// TH_GAME_BIN: the game binary (default build/ci/bin/tavrinhollow); TH_LOOK_SAVE: the tool that fills
// the bag (default build/ci/tests/th_look_save); CHROMIUM_PATH: the browser
// (default: chromium on PATH). Uses playwright-core from tests/browser (npm install there). Exits 77
// when the browser or playwright-core is missing.
import { spawn, execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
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
const traceArg = args.find((a) => a.startsWith('--trace='));
const traceDir = traceArg ? traceArg.slice(8) : null;
const bagOnly = args.includes('--bag');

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

// The frame counter, the same on the game's page and on the floor: while it counts, every
// animation frame's distance from the one before; and the long tasks the browser reports.
// Counting makes the browser draw a frame at every display refresh, which on a slow phone costs
// about as much as the page's own work (every running animation is styled again each frame), so
// it counts only when asked to.
const counter = () => {
  const bench = window.__bench = { frames: [], longTasks: [], on: false };
  let last = 0, looping = false;
  const tick = (t) => {
    if (!bench.on) { looping = false; last = 0; return; }
    if (last) bench.frames.push(t - last);
    last = t;
    requestAnimationFrame(tick);
  };
  bench.count = (on) => {
    bench.on = on;
    if (on && !looping) { looping = true; requestAnimationFrame(tick); }
  };
  // A long task is script alone; a long animation frame also holds the style, layout and paint
  // that drawing what the script changed took (opening a full bag is mostly that).
  for (const type of ['longtask', 'long-animation-frame']) {
    try {
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) bench.longTasks.push({ start: e.startTime, duration: e.duration });
      }).observe({ type, buffered: true });
    } catch { /* no such reports */ }
  }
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

// An expression's value in the page, by plain evaluation (no script of the test tool's).
const ask = async (cdp, expression) => (await cdp.send('Runtime.evaluate', { expression, returnByValue: true })).result.value;
// Whether the fight's exit is shown, asked once a second by plain evaluation, on the game's page
// and on the floor alike: a locator's wait would poll the page many times a second through the
// test tool's own script, work of the bench's that the floor would not pay. The floor is asked
// the same, and waits on whatever it answers.
const EXIT_SHOWN = `!!document.querySelector('.root > [data-name="FightPanel"] > [data-name="ExitButton"]:not([hidden])')`;
async function exitWithin(page, cdp, ms, stopWhenShown = true) {
  for (const until = Date.now() + ms; ;) {
    if ((await ask(cdp, EXIT_SHOWN)) && stopWhenShown) return true;
    const left = until - Date.now();
    if (left <= 0) return false;
    await page.waitForTimeout(Math.min(1000, left));
  }
}

// Main-thread busy share, frames and node count over `ms` milliseconds of measuring while
// `during(left, aside)` runs; what it does through aside(work) is left out of the figures. The
// time goes in windows of WINDOW_MS, in turn drawn (the frame counter counts: the frames and the
// busy share with it) and quiet (no counter: the busy share of the page alone).
const WINDOW_MS = 5000;
async function measure(page, cdp, ms, during = (left) => exitWithin(page, cdp, left, false)) {
  const taskTime = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const counting = (on, mark) => page.evaluate(([v, m]) => { window.__bench.count(v); if (m) performance.mark(m); }, [on, mark]);
  const time = { drawn: { busy: 0, wall: 0 }, quiet: { busy: 0, wall: 0 } };
  // A short run still has a window of each.
  const windowMs = Math.min(WINDOW_MS, ms / 2);
  let drawn = true, from = 0, busyFrom = 0, windowLeft = windowMs;
  const open = async () => { from = Date.now(); busyFrom = await taskTime(); };
  const close = async () => {
    const t = time[drawn ? 'drawn' : 'quiet'];
    t.busy += (await taskTime()) - busyFrom;
    const w = Date.now() - from;
    t.wall += w;
    windowLeft -= w;
  };
  const aside = async (work) => {
    await close();
    await counting(false, 'bench-aside');
    await work();
    await counting(drawn, 'bench-back');
    await open();
  };
  await page.evaluate(() => { window.__bench.frames.length = 0; });
  await counting(true, 'bench-drawn');
  await open();
  for (;;) {
    const inWindow = windowLeft - (Date.now() - from);
    const left = ms - time.drawn.wall - time.quiet.wall - (Date.now() - from);
    if (left <= 0) break;
    if (inWindow <= 0) {
      await close();
      drawn = !drawn;
      windowLeft = windowMs;
      await counting(drawn, drawn ? 'bench-drawn' : 'bench-quiet');
      await open();
      continue;
    }
    await during(Math.min(left, inWindow), aside);
  }
  await close();
  await counting(false, 'bench-end');
  const frames = await page.evaluate(() => window.__bench.frames.slice());
  const nodes = await page.evaluate(() => document.getElementsByTagName('*').length);
  const share = (t) => (t.wall ? t.busy / (t.wall / 1000) : NaN);
  const drawnSeconds = time.drawn.wall / 1000;
  return {
    busy: share(time.quiet),
    drawnBusy: share(time.drawn),
    over33: frames.filter((f) => f > 33.4).length * (60 / drawnSeconds),
    longest: frames.length ? Math.max(...frames) : NaN,
    fps: frames.length / drawnSeconds,
    nodes,
  };
}

// Chrome's trace of what `work` makes the page do, written to DIR/NAME.json; then what the main
// thread's time was made of (self time by event, share of the wall time) and the longest frames
// with what ran in them. Time the bench itself left out (leaving a fight) is left out here too.
const traceCategories = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink.user_timing', 'v8', 'blink.animations',
  ...(process.env.TH_TRACE_CATEGORIES ? process.env.TH_TRACE_CATEGORIES.split(',') : [])];
async function traced(browser, page, name, work) {
  if (!traceDir) return work();
  mkdirSync(traceDir, { recursive: true });
  const file = join(traceDir, name + '.json');
  await browser.startTracing(page, { path: file, categories: traceCategories });
  const result = await work();
  await browser.stopTracing();
  summarizeTrace(name, JSON.parse(readFileSync(file, 'utf8')).traceEvents);
  return result;
}

function summarizeTrace(name, events) {
  const threads = new Map();  // "pid:tid" -> events
  for (const e of events) {
    const key = e.pid + ':' + e.tid;
    if (!threads.has(key)) threads.set(key, []);
    threads.get(key).push(e);
  }
  const mainKeys = events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args.name === 'CrRendererMain').map((e) => e.pid + ':' + e.tid);
  const main = mainKeys.map((k) => threads.get(k)).sort((a, b) => b.length - a.length)[0] || [];
  // Complete events as spans, paired begin/end events too.
  const spans = [];
  const open = [];
  for (const e of main) {
    if (e.ph === 'X' && e.dur !== undefined) spans.push({ name: e.name, ts: e.ts, end: e.ts + e.dur });
    else if (e.ph === 'B') open.push(e);
    else if (e.ph === 'E' && open.length) { const b = open.pop(); spans.push({ name: b.name, ts: b.ts, end: e.ts }); }
  }
  spans.sort((a, b) => a.ts - b.ts || b.end - a.end);
  // Self time: a span's time less its children's.
  const stack = [];
  for (const s of spans) {
    s.self = s.end - s.ts;
    while (stack.length && stack[stack.length - 1].end <= s.ts) stack.pop();
    if (stack.length) { stack[stack.length - 1].self -= s.end - s.ts; s.top = false; } else s.top = true;
    stack.push(s);
  }
  // The bench's marks: drawn and quiet windows, and the time set aside (before, between, after).
  const segments = [];  // [from, to, 'drawn' | 'quiet' | 'aside']
  let current = 'aside';
  for (const m of main.filter((e) => /^bench-/.test(e.name)).sort((x, y) => x.ts - y.ts)) {
    const state = { 'bench-drawn': 'drawn', 'bench-quiet': 'quiet', 'bench-back': current }[m.name] || 'aside';
    if (m.name === 'bench-drawn' || m.name === 'bench-quiet') current = state;
    if (segments.length) segments[segments.length - 1][1] = m.ts;
    segments.push([m.ts, Infinity, state]);
  }
  // A trace without the bench's windows (loading, the bag) is one quiet window.
  if (!segments.length && spans.length) segments.push([spans[0].ts, Math.max(...spans.map((sp) => sp.end)), 'quiet']);
  const stateAt = (ts) => segments.find(([x, y]) => ts >= x && ts < y)?.[2] || 'aside';
  const kinds = ['drawn', 'quiet'];
  const wall = {}, busy = {}, by = {};
  for (const k of kinds) {
    wall[k] = segments.filter((g) => g[2] === k && g[1] !== Infinity).reduce((sum, [x, y]) => sum + y - x, 0);
    busy[k] = 0;
    by[k] = new Map();
  }
  for (const sp of spans) {
    const k = stateAt(sp.ts);
    if (k === 'aside') continue;
    if (sp.top) busy[k] += sp.end - sp.ts;
    if (sp.name !== 'ThreadControllerImpl::RunTask') by[k].set(sp.name, (by[k].get(sp.name) || 0) + sp.self);
  }
  if (!wall.drawn && !wall.quiet) { console.log(`trace ${name}: no measured time`); return; }
  const pct = (t, k) => (wall[k] ? (100 * t / wall[k]).toFixed(2) : '-').padStart(7);
  console.log(`\ntrace ${name}: main thread busy drawn ${pct(busy.drawn, 'drawn')} % of ${(wall.drawn / 1e6).toFixed(1)} s, ` +
    `quiet ${pct(busy.quiet, 'quiet')} % of ${(wall.quiet / 1e6).toFixed(1)} s; self time by event (drawn, quiet):`);
  const names = [...new Set([...by.drawn.keys(), ...by.quiet.keys()])]
    .map((n) => [n, (by.drawn.get(n) || 0) / (wall.drawn || 1) + (by.quiet.get(n) || 0) / (wall.quiet || 1)])
    .sort((x, y) => y[1] - x[1]).slice(0, 16).map(([n]) => n);
  for (const n of names) console.log(`  ${n.padEnd(44)} ${pct(by.drawn.get(n) || 0, 'drawn')} % ${pct(by.quiet.get(n) || 0, 'quiet')} %`);
  // The frames of the drawn windows: from one animation frame's callbacks to the next.
  const ticks = spans.filter((sp) => sp.name === 'FireAnimationFrame').map((sp) => sp.ts);
  const gaps = [];
  for (let i = 1; i < ticks.length; i++) {
    const [x, y] = [ticks[i - 1], ticks[i]];
    if (y - x > 33400 && !segments.some(([p, q, k]) => k !== 'drawn' && p < y && q > x)) gaps.push([x, y]);
  }
  gaps.sort((g, h) => (h[1] - h[0]) - (g[1] - g[0]));
  const start = segments[0][0];
  const show = (x, y) => {
    const inside = new Map();
    for (const sp of spans) if (sp.ts >= x && sp.ts < y && sp.name !== 'ThreadControllerImpl::RunTask') inside.set(sp.name, (inside.get(sp.name) || 0) + sp.self);
    const parts = [...inside].sort((g, h) => h[1] - g[1]).slice(0, 6).map(([n, t]) => `${n} ${(t / 1000).toFixed(1)}`).join(', ');
    console.log(`  ${((y - x) / 1000).toFixed(1)} ms at ${((x - start) / 1e6).toFixed(2)} s: ${parts}`);
  };
  console.log(`  ${gaps.length} frames over 33 ms; the longest, with what the main thread did in them (ms):`);
  for (const [x, y] of gaps.slice(0, 6)) show(x, y);
  console.log('  the longest tasks:');
  const tasks = spans.filter((sp) => sp.top && stateAt(sp.ts) !== 'aside').sort((g, h) => (h.end - h.ts) - (g.end - g.ts));
  for (const t of tasks.slice(0, 4)) show(t.ts, t.end);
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
    // Waited for by plain evaluation: a locator would first load the test tool's own script
    // into the page, a long task of its own on a slow phone that is not the game's.
    const loaded = async () => {
      const expression = `!!document.querySelector('.root > [data-name="MenuPanel"]:not([hidden])') &&
        !document.querySelector('.root > [data-name="LoadingPanel"]')`;
      for (const until = Date.now() + 120000; ;) {
        if (await ask(cdp, expression)) return;
        if (Date.now() > until) throw new Error('the game did not finish loading');
        await new Promise((r) => setTimeout(r, 100));
      }
    };

    // Loading ends with the notice that no game server answers; the backdrop closes it.
    await page.addLocatorHandler(page.locator('.root:not(:has(> [data-name="LoadingPanel"])) > [data-name="MessagePanel"]', { hasText: 'Network Error' }),
      async () => { await page.locator('.root > [data-name="BgButton"]').click({ position: { x: 4, y: 4 } }); });
    await traced(browser, page, 'loading', async () => { await page.goto(url); await loaded(); });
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
    await traced(browser, page, 'bag', async () => {
      await node(page, 'MenuPanel/Buttons/PacketButton').click();
      await node(page, 'PacketPanel/EquipmentScrollView/Viewport/Content').locator(':scope > .node').first().waitFor({ state: 'visible' });
      await page.waitForTimeout(1500);
    });
    const bagTask = await longestTask(bagFrom, await now());
    if (bagOnly) {
      console.log(`loading: longest task ${loadingTask.toFixed(1)} ms\nfull bag opened: longest task ${bagTask.toFixed(1)} ms`);
      return;
    }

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
    const fighting = await traced(browser, page, 'fight', () => measure(page, cdp, seconds * 1000, async (left, aside) => {
      if (await exitWithin(page, cdp, left)) await aside(async () => { await exit.click(); await fight(); await page.waitForTimeout(500); });
    }));

    // The floor: the shown DOM of the fight as a static page, with the same styles, pictures and
    // frame counter but no script of the game.
    const html = await page.evaluate(() => {
      const copy = document.documentElement.cloneNode(true);
      // The copy keeps the page's inline styles, which the page's own policy would refuse.
      for (const s of copy.querySelectorAll('script, meta[http-equiv]')) s.remove();
      for (const h of copy.querySelectorAll('#stage .node[hidden]:not(.keep-place)')) h.remove();
      return '<!DOCTYPE html>\n' + copy.outerHTML;
    });
    const outDir = process.env.TH_TEST_OUTPUT || tmpdir();
    mkdirSync(outDir, { recursive: true });
    writeFileSync(join(outDir, 'page-bench-floor.html'), html);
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
    // The copy starts again what was animating once when it was saved (a toast, a damage number):
    // the floor is measured once only what runs on for good is left (at most 5 s).
    const settled = `document.getAnimations().every((a) => a.playState !== 'running' || a.effect.getComputedTiming().iterations === Infinity)`;
    for (const until = Date.now() + 5000; Date.now() < until && !(await ask(floorCdp, settled));) await floorPage.waitForTimeout(200);
    const floor = await traced(browser, floorPage, 'floor', () => measure(floorPage, floorCdp, seconds * 1000));
    await floorContext.close();

    const goals = [
      ['fight: main thread busy', fighting.busy * 100, 15, '% of the time, no frame counter'],
      ['fight: busy with the frame counter', fighting.drawnBusy * 100, null, '% of the time'],
      ['fight: busy over the floor', fighting.drawnBusy / floor.drawnBusy, 1.5, 'x the static floor, both with the frame counter'],
      ['fight: frames over 33 ms', fighting.over33, null, 'a minute'],
      ['fight: longest frame', fighting.longest, 50, 'ms'],
      ['loading: longest task', loadingTask, 50, 'ms'],
      ['full bag opened: longest task', bagTask, 50, 'ms'],
      ['town: DOM nodes', townNodes, 5000, 'elements'],
      ['second load: bytes fetched', 100 * secondLoadBytes / firstLoadBytes, 5, `% of the first (${firstLoadBytes} bytes)`],
      ['fight: DOM nodes', fighting.nodes, 5000, 'elements'],
    ];
    console.log(`page at ${throttle}x CPU throttling, ${seconds} s each (half of it with the frame counter); fight ${fighting.fps.toFixed(1)} frames/s, ` +
      `floor busy ${(floor.drawnBusy * 100).toFixed(1)} % with the frame counter, ${(floor.busy * 100).toFixed(1)} % without, ` +
      `${floor.over33.toFixed(1)} frames over 33 ms a minute, longest ${floor.longest.toFixed(1)} ms`);
    console.log(`\n${'goal'.padEnd(34)} ${'value'.padStart(12)} ${'limit'.padStart(10)}  ${smoke ? '(smoke: not judged)' : 'holds'}`);
    let missed = 0;
    // A figure with no limit is printed beside the goals and judged by none.
    for (const [name, value, limit, unit] of goals) {
      if (limit === null) {
        console.log(`${name.padEnd(34)} ${value.toFixed(3).padStart(12)} ${'-'.padStart(10)}  figure  ${unit}`);
        continue;
      }
      const holds = Number.isFinite(value) && value <= limit;
      if (!holds) missed++;
      console.log(`${name.padEnd(34)} ${value.toFixed(3).padStart(12)} ${limit.toFixed(3).padStart(10)}  ${smoke ? '-' : holds ? 'HOLDS' : 'MISSED'}  ${unit}`);
    }
    if (!smoke) console.log(`${missed} of ${goals.filter((g) => g[2] !== null).length} goals missed`);
  } finally {
    await browser.close();
    if (game && game.exitCode === null) game.kill('SIGKILL');
    rmSync(dataDir, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
