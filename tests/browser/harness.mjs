// Starting the game binary on a fresh data folder and a headless Chromium for the browser tests.
//
// TH_GAME_BIN: the game binary; CHROMIUM_PATH: the browser (default: chromium on PATH). No
// browser is ever downloaded.
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import readline from 'node:readline';
import { chromium } from 'playwright-core';

function findChromium() {
  if (process.env.CHROMIUM_PATH) return process.env.CHROMIUM_PATH;
  for (const name of ['chromium', 'chromium-browser']) {
    try { return execFileSync('which', [name], { encoding: 'utf8' }).trim(); } catch { /* next */ }
  }
  return null;
}

// Starts the game with these flags (plus --port 0 and a fresh --data-dir) and a phone-sized page.
// `prepare(dataDir)`, when given, runs on the fresh folder before the game starts. `launch`, when
// given, starts the game instead of the binary: { command: [program, ...args], env }.
// Returns { game, url, dataDir, exited, stderr, browser, page, stop }.
export async function startGameAndBrowser(flags, folderPrefix, prepare = null, launch = null) {
  const gameBin = process.env.TH_GAME_BIN;
  assert.ok(gameBin, 'TH_GAME_BIN names the game binary');
  const chromiumPath = findChromium();
  assert.ok(chromiumPath, 'chromium is on PATH or CHROMIUM_PATH is set');
  const dataDir = mkdtempSync(join(tmpdir(), folderPrefix));
  if (prepare) await prepare(dataDir);
  // The browser first: the game loads in real time from its start, and a page that comes late
  // on a busy machine would miss the loading bar.
  const args = typeof process.getuid === 'function' && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({ executablePath: chromiumPath, args });
  const page = await browser.newPage({ viewport: { width: 360, height: 640 } });
  const stderr = [];
  const [program, ...before] = launch ? launch.command : [gameBin];
  const game = spawn(program, [...before, ...flags, '--port', '0', '--data-dir', dataDir],
    { stdio: ['ignore', 'pipe', 'pipe'], env: launch?.env ?? process.env });
  game.stderr.on('data', (d) => stderr.push(String(d)));
  const exited = new Promise((resolve) => game.on('exit', (code, signal) => resolve({ code, signal })));
  const lines = readline.createInterface({ input: game.stdout });
  let url;
  try {
    url = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('no address printed; stderr: ' + stderr.join(''))), 10000);
      lines.on('line', (l) => {
        if (/^http:\/\//.test(l.trim())) { clearTimeout(timer); resolve(l.trim()); }
      });
      game.once('exit', () => reject(new Error('the game exited early: ' + stderr.join(''))));
    });
  } catch (e) {
    await browser.close();
    if (game.exitCode === null) game.kill('SIGKILL');
    throw e;
  }
  // Loading asks the game server for its notice; with no server running, the message panel then
  // says "Network Error" over the first screen. The player closes it with the backdrop, once.
  // (Only once loading is over: while it runs, the loading panel covers everything.)
  const notice = '.root:not(:has(> [data-name="LoadingPanel"])) > [data-name="MessagePanel"]';
  await page.addLocatorHandler(page.locator(notice, { hasText: 'Network Error' }),
    async () => { await page.locator('.root > [data-name="BgButton"]').click({ position: { x: 4, y: 4 } }); },
    { times: 1 });
  const stop = async () => {
    await browser.close();
    if (game.exitCode === null) game.kill('SIGKILL');
    rmSync(dataDir, { recursive: true, force: true });
  };
  return { game, url, dataDir, exited, stderr, browser, page, stop };
}


// ------------------------------------------------------------------ the review of a screen

const outDir = process.env.TH_TEST_OUTPUT || join(process.cwd(), 'test-output');
const sizes = [[360, 740, ''], [1280, 800, '-1280']];

// Every shown text of the page that can be measured: its colour, the rectangles of its runs on
// the screen, and whether it overflows its box or breaks a word. Runs beneath a modal, beneath
// another layer (a panel, a pop, a toast) or beneath something that moves are left out.
function shownTexts() {
  // Held animations are measured where they stand; one begun since (a toast just come) is still
  // on its way, and so is what it passes over.
  const held = (window.reviewHeld || []).map(([a]) => a.effect?.target).filter(Boolean);
  const moving = document.getAnimations().filter((a) => a.playState === 'running').map((a) => a.effect?.target).filter(Boolean);
  // A layer: a panel of the canvas, or a panel or pop inside one.
  const layer = (el) => el.closest('.pos-fill, .pos-pop, .pos-top, .pos-bottom, .root > .node');
  const path = (el) => {
    const names = [];
    for (let n = el.closest('.node'); n && !n.classList.contains('root'); n = n.parentElement.closest('.node')) names.unshift(n.dataset.name);
    return names.join('/');
  };
  const cut = (s) => (s.length > 40 ? s.slice(0, 40) + '...' : s);
  const runs = [];
  const boxes = [];
  window.reviewRuns = [];
  // Texts take no presses; while they are measured they do, so that what is hit at a text's
  // middle is the text itself unless something is drawn over it.
  const probe = new CSSStyleSheet();
  probe.replaceSync('#stage .text, #stage .text * { pointer-events: auto !important; }');
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, probe];
  for (const t of document.querySelectorAll('#stage .text')) {
    if (!t.textContent.trim() || t.closest('[inert]') || !t.checkVisibility({ opacityProperty: true, visibilityProperty: true })) continue;
    // A button that cannot be pressed is drawn faint on purpose (a row of a list or a tab that
    // cannot be chosen still tells the player something, and reads).
    if (t.closest('.button[aria-disabled="true"]:not(.list-row)')) continue;
    if (moving.some((m) => m.contains(t))) continue;
    const node = t.closest('.node');
    const where = path(t);
    // Overflow: the text is wider than its block, its block leaves the object that holds it, or
    // a box that clips its content cuts it (up to the list that scrolls it, which may hide it
    // downwards).
    const r = t.getBoundingClientRect(), nr = node.getBoundingClientRect();
    const clipper = () => {
      for (let a = node.parentElement; a && a.id !== 'stage'; a = a.parentElement) {
        const cs = getComputedStyle(a);
        const q = a.getBoundingClientRect();
        const [bl, br] = [parseFloat(cs.borderLeftWidth), parseFloat(cs.borderRightWidth)];
        if (cs.overflowX !== 'visible' && (r.left < q.left + bl - 1 || r.right > q.right - br + 1)) return a;
        if (/hidden|clip/.test(cs.overflowY) && (r.top < q.top - 1 || r.bottom > q.bottom + 1)) return a;
        if (/auto|scroll/.test(cs.overflowY)) break;
      }
      return null;
    };
    if (t.scrollWidth > t.clientWidth + 1 || t.scrollHeight > t.clientHeight + 1) {
      boxes.push(`"${cut(t.textContent)}" (${where}) is cut off: ${t.scrollWidth}x${t.scrollHeight} in ${t.clientWidth}x${t.clientHeight}`);
    } else if (r.left < nr.left - 1 || r.right > nr.right + 1 || r.top < nr.top - 1 || r.bottom > nr.bottom + 1) {
      boxes.push(`"${cut(t.textContent)}" (${where}) runs out of its box`);
    } else if (clipper()) {
      boxes.push(`"${cut(t.textContent)}" (${where}) is cut off by ${path(clipper()) || 'the page'}`);
    }
    const walker = document.createTreeWalker(t, NodeFilter.SHOW_TEXT);
    for (let tn = walker.nextNode(); tn; tn = walker.nextNode()) {
      if (!tn.data.trim()) continue;
      const el = tn.parentElement;
      const range = document.createRange();
      // A Latin word or number drawn on two lines is broken (Chinese breaks between characters).
      for (const m of tn.data.matchAll(/[A-Za-z0-9\u00c0-\u024f]{2,}/g)) {
        range.setStart(tn, m.index);
        range.setEnd(tn, m.index + m[0].length);
        const tops = new Set(Array.from(range.getClientRects()).filter((q) => q.width > 0).map((q) => Math.round(q.top)));
        if (tops.size > 1) boxes.push(`"${m[0]}" (${where}) is broken across lines`);
      }
      // The run's rectangles as far as they are on the screen and inside every box that clips them.
      range.selectNodeContents(tn);
      const view = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
      for (let a = t.parentElement; a && a !== document.body; a = a.parentElement) {
        const cs = getComputedStyle(a);
        if (cs.overflowX === 'visible' && cs.overflowY === 'visible') continue;
        const q = a.getBoundingClientRect();
        view.left = Math.max(view.left, q.left + a.clientLeft);
        view.top = Math.max(view.top, q.top + a.clientTop);
        view.right = Math.min(view.right, q.left + a.clientLeft + a.clientWidth);
        view.bottom = Math.min(view.bottom, q.top + a.clientTop + a.clientHeight);
      }
      const rects = Array.from(range.getClientRects()).map((q) => {
        const x = Math.max(q.left, view.left, 0), y = Math.max(q.top, view.top, 0);
        return { x, y, w: Math.min(q.right, view.right, innerWidth) - x, h: Math.min(q.bottom, view.bottom, innerHeight) - y, full: q.height };
      }).filter((q) => q.w >= 2 && q.h >= q.full / 2);  // a sliver at a list's edge is not read
      if (!rects.length) continue;
      // Under something that moves, what is drawn beneath changes as it goes; under a held toast
      // of another layer (which takes no presses) it is hidden.
      const over = (a, b) => a.x < b.right && a.x + a.w > b.left && a.y < b.bottom && a.y + a.h > b.top;
      const above = [...moving, ...held.filter((m) => !m.contains(t) && !layer(m)?.contains(t))].map((m) => m.getBoundingClientRect());
      if (rects.some((q) => above.some((m) => over(q, m)))) continue;
      // Drawn over at its middle by another layer: hidden there on purpose. Something of its own
      // layer drawn over it must let it show through (its pixels say whether it does).
      const mid = rects[0];
      const hit = document.elementFromPoint(mid.x + mid.w / 2, mid.y + mid.h / 2);
      if (!hit) continue;
      if (!t.contains(hit) && !layer(hit)?.contains(t)) continue;
      const cs = getComputedStyle(el);
      let alpha = 1;
      for (let a = el; a && a !== document.body; a = a.parentElement) alpha *= parseFloat(getComputedStyle(a).opacity);
      runs.push({ text: cut(tn.data.trim()), where, color: cs.color, alpha, rects });
      window.reviewRuns.push([tn, tn.data, range.getBoundingClientRect()]);
    }
  }
  document.adoptedStyleSheets = document.adoptedStyleSheets.filter((x) => x !== probe);
  return { runs, boxes };
}

// Which runs are as and where they were when measured, with nothing that moves come over them
// since (a fight goes on while it is reviewed: a new toast pushes the others up).
function stillRuns() {
  const movers = document.getAnimations().filter((a) => a.playState === 'running' && a.effect?.target)
    .map((a) => a.effect.target.getBoundingClientRect());
  const over = (a, b) => a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
  return window.reviewRuns.map(([tn, data, was]) => {
    if (!tn.isConnected || tn.data !== data) return false;
    const range = document.createRange();
    range.selectNodeContents(tn);
    const now = range.getBoundingClientRect();
    return Math.abs(now.left - was.left) < 1 && Math.abs(now.top - was.top) < 1 && !movers.some((m) => over(now, m));
  });
}

// Holds every animation (or lets them go on where they were): a toast or a floating number is
// held where it is fullest, so that it is measured as the player reads it and nothing beneath it
// moves between the two pictures.
function holdAnimations(on) {
  if (on) {
    window.reviewHeld = document.getAnimations().filter((a) => a.playState === 'running').map((a) => {
      const at = a.currentTime;
      a.pause();
      const timing = a.effect?.getComputedTiming();
      const frames = a.effect?.getKeyframes?.() ?? [];
      if (timing && Number.isFinite(timing.activeDuration) && frames.some((f) => f.opacity !== undefined)) {
        let best = frames[0];
        const opacity = (f) => parseFloat(f.opacity ?? 1);
        for (const f of frames) if (opacity(f) > opacity(best)) best = f;
        a.currentTime = timing.delay + best.computedOffset * timing.duration;
      }
      return [a, at];
    });
  } else {
    for (const [a, at] of window.reviewHeld || []) { a.currentTime = at; a.play(); }
    window.reviewHeld = [];
  }
}

// The contrast of each run against what is drawn around its letters. The letters are where the
// picture as shown (`shown`) differs from one with every text made clear (`clear`, which keeps
// their edges: text-shadow); the run fails when a fifth of the pixels that touch its letters read
// below 4.5:1 against its ink, so that an edge counts as far as it is drawn. A run none of whose
// letters show is drawn over (or drawn in the colour beneath it).
function contrastProblems({ runs, shown, clear }) {
  const rgb = (c) => {
    const m = /rgba?\(([^)]+)\)/.exec(c);
    if (!m) return null;
    const v = m[1].split(/[\s,/]+/).filter(Boolean).map(Number);
    return [v[0], v[1], v[2], v.length > 3 ? v[3] : 1];
  };
  const lum = ([r, g, b]) => {
    const f = (x) => { x /= 255; return x <= 0.04045 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4; };
    return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
  };
  const ratio = (a, b) => (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
  const hex = (c) => '#' + c.slice(0, 3).map((x) => Math.round(x).toString(16).padStart(2, '0')).join('');
  const pixels = async (png) => {
    const bytes = Uint8Array.from(atob(png), (ch) => ch.charCodeAt(0));
    const bmp = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bmp.width, bmp.height);
    const ctx = canvas.getContext('2d');
    ctx.drawImage(bmp, 0, 0);
    return { width: bmp.width, height: bmp.height, data: ctx.getImageData(0, 0, bmp.width, bmp.height).data };
  };
  return (async () => {
    const { width, height, data: img } = await pixels(clear);
    const seen = (await pixels(shown)).data;
    const out = [];
    for (const run of runs) {
      const ink = rgb(run.color);
      if (!ink) continue;
      const a = ink[3] * run.alpha;
      const ratios = [];
      let sum = [0, 0, 0], letters = 0;
      // How far the full ink is from what is beneath a pixel.
      const ink3diff = (i) => Math.max(24, Math.abs(ink[0] - img[i]) + Math.abs(ink[1] - img[i + 1]) + Math.abs(ink[2] - img[i + 2]));
      for (const q of run.rects) {
        // Only inside the run's box (a list's edge may cut it, and beyond that edge is another place).
        const [x0, y0] = [Math.max(0, Math.ceil(q.x)), Math.max(0, Math.ceil(q.y))];
        const [x1, y1] = [Math.min(width, Math.floor(q.x + q.w)), Math.min(height, Math.floor(q.y + q.h))];
        const w = x1 - x0, h = y1 - y0;
        if (w <= 2 || h <= 2) continue;
        const letter = new Uint8Array(w * h);
        for (let y = 1; y < h - 1; y++) {
          for (let x = 1; x < w - 1; x++) {
            const i = ((y0 + y) * width + x0 + x) * 4;
            const d = Math.abs(seen[i] - img[i]) + Math.abs(seen[i + 1] - img[i + 1]) + Math.abs(seen[i + 2] - img[i + 2]);
            if (d > 24) letters++;
            // The letter's body: where its ink covers well (its soft rim is what touches it).
            if (d > 0.4 * ink3diff(i)) letter[y * w + x] = 1;
          }
        }
        // The pixels that touch a letter and are none.
        for (let y = 0; y < h; y++) {
          for (let x = 0; x < w; x++) {
            if (letter[y * w + x]) continue;
            let touches = false;
            for (let dy = -1; dy <= 1 && !touches; dy++) for (let dx = -1; dx <= 1; dx++) if (letter[(y + dy) * w + x + dx]) { touches = true; break; }
            if (!touches) continue;
            const i = ((y0 + y) * width + x0 + x) * 4;
            const bg = [img[i], img[i + 1], img[i + 2]];
            const drawn = ink.slice(0, 3).map((c, k) => a * c + (1 - a) * bg[k]);
            ratios.push(ratio(lum(drawn), lum(bg)));
            sum = sum.map((s, k) => s + bg[k]);
          }
        }
      }
      if (!letters) {
        out.push(`"${run.text}" (${run.where}) does not show: drawn over, or in the colour beneath it`);
        continue;
      }
      if (!ratios.length) continue;
      ratios.sort((x, y) => x - y);
      const worst = ratios[Math.floor(ratios.length / 5)];
      if (worst < 4.5) {
        const mean = sum.map((s) => s / ratios.length);
        out.push(`"${run.text}" (${run.where}) reads ${worst.toFixed(1)}:1, ${hex(ink)} on about ${hex(mean)}`);
      }
    }
    return out;
  })();
}

// Makes every text clear (or shows them again), for a picture of what is drawn beneath and around
// their letters (their edges stay). A sheet of the page's own (the page's policy takes no inline
// style).
function clearTexts(on) {
  if (on) {
    const sheet = new CSSStyleSheet();
    sheet.replaceSync('#stage .text, #stage .text * { color: transparent !important; }');
    window.reviewSheet = sheet;
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
  } else {
    document.adoptedStyleSheets = document.adoptedStyleSheets.filter((s) => s !== window.reviewSheet);
  }
}

const nextFrame = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// What the review finds on the screen as it stands, at a phone's and at a desktop's size: every
// shown text that does not read 4.5:1 against its background, does not fit its box or breaks a
// word. With a name, a screenshot at each size (NAME.png, NAME-1280.png in TH_TEST_OUTPUT). The
// page keeps its size afterwards.
export async function reviewFindings(page, name = null) {
  const original = page.viewportSize();
  const problems = [];
  for (const [width, height, suffix] of sizes) {
    await page.setViewportSize({ width, height });
    await nextFrame(page);
    await page.evaluate(holdAnimations, true);
    await nextFrame(page);
    const { runs, boxes } = await page.evaluate(shownTexts);
    const shown = await page.screenshot(name ? { path: join(outDir, `${name}${suffix}.png`) } : {});
    await page.evaluate(clearTexts, true);
    await nextFrame(page);
    const clear = await page.screenshot();
    await page.evaluate(clearTexts, false);
    const still = await page.evaluate(stillRuns);
    await page.evaluate(holdAnimations, false);
    const dim = await page.evaluate(contrastProblems,
      { runs: runs.filter((_, i) => still[i]), shown: shown.toString('base64'), clear: clear.toString('base64') });
    for (const p of [...boxes, ...dim]) problems.push(`${width}px: ${p}`);
  }
  await page.setViewportSize(original);
  await nextFrame(page);
  return problems;
}

// The review of a screen: its screenshots, and a failure for any text that does not read (the
// findings are also kept in NAME-review.txt beside the screenshots; with TH_REVIEW_STRICT=0 they
// are only listed there).
export async function review(page, name) {
  // A fight goes on while it is reviewed: a fighter that falls or a panel that comes between the
  // pictures can make a text seem not to show. A fault of the screen is found again a moment
  // later; what is not found twice was the screen changing.
  let problems = await reviewFindings(page, name);
  if (problems.length) {
    // The same text with the same fault (its measured figures may differ a little).
    const kind = (p) => p.replace(/ reads .*$/, ' reads').replace(/: \d+x\d+ in \d+x\d+$/, '');
    const again = new Set((await reviewFindings(page)).map(kind));
    problems = problems.filter((p) => again.has(kind(p)));
  }
  writeFileSync(join(outDir, `${name}-review.txt`), problems.map((p) => `${p}\n`).join(''));
  if (process.env.TH_REVIEW_STRICT !== '0') assert.deepEqual(problems, [], `${name}: texts that do not read`);
  else if (problems.length) console.log(`${name}: ${problems.length} texts that do not read (${name}-review.txt)`);
}

// ------------------------------------------------------------------ long lists

// A long list draws only the rows in and near its view: scrolls the list whose content is at
// `listPath` (from the canvas) half a screen at a time, down and then up, until its row `name`
// has an element, and brings that row into view. Returns the row's locator.
export async function scrollToRow(page, listPath, name) {
  const list = page.locator('.root > ' + listPath.split('/').map((n) => `[data-name="${n}"]`).join(' > '));
  const found = await list.evaluate(async (l, want) => {
    const scroller = l.closest('.scroll');
    const rows = () => Array.from(l.children).filter((c) => c.classList.contains('node'));
    const row = () => rows().find((c) => c.dataset.name === want);
    // At an end of the list, the rows near it may still be coming: it is given a second.
    for (const step of [0.5, -0.5]) {
      for (let i = 0, still = 0; i < 400 && !row() && still < 10; i++) {
        const before = [scroller.scrollTop, rows().length];
        scroller.scrollTop += step * scroller.clientHeight;
        await new Promise((r) => setTimeout(r, 100));
        still = scroller.scrollTop === before[0] && rows().length === before[1] ? still + 1 : 0;
      }
    }
    row()?.scrollIntoView({ block: 'center' });
    return !!row();
  }, String(name));
  assert.ok(found, `${listPath} has a row ${name}`);
  return list.locator(`:scope > [data-name="${name}"]`);
}
