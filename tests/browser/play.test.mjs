// The play command's road in headless Chromium: scripts/start-game runs the game beside a game
// server of its own, so a first game opens on the welcome notice; the tips, and the quit question
// that holds the town beneath it; the server ends with the game. With TH_SERVER_IP set, the game
// runs alone. Screenshots go to TH_TEST_OUTPUT.
//
// TH_GAME_BIN: the game binary, with the server binary beside it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import net from 'node:net';
import readline from 'node:readline';
import { startGameAndBrowser, review } from './harness.mjs';

const launcher = join(import.meta.dirname, '..', '..', 'scripts', 'start-game');
const binDir = () => dirname(process.env.TH_GAME_BIN);
const welcome = readFileSync(join(import.meta.dirname, '..', '..', 'scripts', 'welcome', 'en.txt'), 'utf8').trim();

const refused = (hostport) => new Promise((resolve) => {
  const [host, port] = hostport.split(':');
  const s = net.connect(Number(port), host);
  s.once('connect', () => { s.destroy(); resolve(false); });
  s.once('error', () => resolve(true));
});

test('the play road: the welcome notice first, the tips, a modal quit question, the server ends with the game', async () => {
  const env = { ...process.env };
  delete env.TH_SERVER_IP;
  delete env.TH_SERVER_CA;
  const run = await startGameAndBrowser(['--seed', '4', '--language', 'en'], 'th-play-', null,
    { command: [launcher, binDir()], env });
  const { page, url, dataDir, game, exited } = run;
  const node = (path) => page.locator('.root > ' + path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));
  try {
    await page.goto(url);
    await node('LoadingPanel').waitFor({ state: 'detached', timeout: 20000 });
    const message = node('MessagePanel/ScrollView/Viewport/Text');
    await message.waitFor({ state: 'visible', timeout: 15000 });
    assert.equal((await message.innerText()).trim(), welcome);
    await review(page, 'play-notice');
    await node('BgButton').click({ position: { x: 4, y: 4 } });
    await node('MessagePanel').waitFor({ state: 'hidden' });

    await node('MenuPanel/Buttons/MainButton').click();
    await node('MainPanel/TipButton').click();
    await node('TipPanel').waitFor({ state: 'visible' });
    assert.match(await node('TipPanel').innerText(), /Quitting saves nothing/);
    await review(page, 'play-tips');

    // The back key asks whether to quit; nothing beneath takes a press until it is answered.
    await node('MenuPanel/Buttons/MainButton').click();
    await page.keyboard.press('Escape');
    await node('QuitPanel').waitFor({ state: 'visible' });
    assert.ok(await node('MainPanel').evaluate((el) => el.inert), 'the town is held under the quit question');
    await review(page, 'play-quit');
    await node('QuitPanel/CancelButton').click();
    await node('QuitPanel').waitFor({ state: 'hidden' });
    assert.ok(!(await node('MainPanel').evaluate((el) => el.inert)), 'the town takes presses again');

    const server = readFileSync(join(dataDir, 'server', 'address'), 'utf8').trim().replace(/^https:\/\/([^/]+)\/.*$/, '$1');
    assert.ok(!(await refused(server)), 'the server answers while the game runs');
    game.kill('SIGTERM');
    assert.equal((await exited).code, 0);
    assert.ok(await refused(server), 'the server ended with the game');
  } finally {
    await run.stop();
  }
});

test('with TH_SERVER_IP set, the game runs alone', async () => {
  const dataDir = mkdtempSync(join(tmpdir(), 'th-play-alone-'));
  const game = spawn(launcher, [binDir(), '--port', '0', '--data-dir', dataDir],
    { stdio: ['ignore', 'pipe', 'ignore'], env: { ...process.env, TH_SERVER_IP: '127.0.0.1:9' } });
  try {
    const first = await new Promise((resolve) => readline.createInterface({ input: game.stdout }).once('line', resolve));
    assert.match(first, /^http:\/\/127\.0\.0\.1:\d+\/\?token=/);
    assert.ok(!existsSync(join(dataDir, 'server')), 'no server folder is made');
  } finally {
    game.kill('SIGTERM');
    await new Promise((resolve) => game.exitCode !== null ? resolve() : game.once('exit', resolve));
    rmSync(dataDir, { recursive: true, force: true });
  }
});
