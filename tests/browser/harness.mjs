// Starting the game binary on a fresh data folder and a headless Chromium for the browser tests.
//
// TH_GAME_BIN: the game binary; CHROMIUM_PATH: the browser (default: chromium on PATH). No
// browser is ever downloaded.
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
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
// `prepare(dataDir)`, when given, runs on the fresh folder before the game starts.
// Returns { game, url, exited, stderr, browser, page, stop }.
export async function startGameAndBrowser(flags, folderPrefix, prepare = null) {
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
  const game = spawn(gameBin, [...flags, '--port', '0', '--data-dir', dataDir], { stdio: ['ignore', 'pipe', 'pipe'] });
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
  return { game, url, exited, stderr, browser, page, stop };
}

