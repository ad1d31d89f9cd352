// The game against the real game server in headless Chromium: the loading notice, a gift code
// redeemed through the gift-code panel, and the backup panel with the request overlay while a
// server keeps the game waiting. Screenshots go to TH_TEST_OUTPUT.
//
// TH_GAME_BIN, TH_SERVER_BIN: the binaries; CHROMIUM_PATH: the browser (default: chromium on PATH).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import net from 'node:net';
import readline from 'node:readline';
import { startGameAndBrowser, review } from './harness.mjs';

const outDir = process.env.TH_TEST_OUTPUT || join(process.cwd(), 'test-output');
const serverBin = process.env.TH_SERVER_BIN;

let server, serverDir, run, page, url;

before(async () => {
  mkdirSync(outDir, { recursive: true });
  assert.ok(serverBin, 'TH_SERVER_BIN names the server binary');
  serverDir = mkdtempSync(join(tmpdir(), 'th-server-'));
  const op = (...args) => execFileSync(serverBin, [...args, '--data-dir', serverDir]);
  op('set-notice', '--create', '--language', 'en', 'Welcome to the hollow, traveller!');
  op('add-gift-code', '--code', 'BROWSER50', '--type', 'normal', '--gold', '50');
  server = spawn(serverBin, ['--port', '0', '--data-dir', serverDir], { stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the server printed no address')), 10000);
    readline.createInterface({ input: server.stdout }).on('line', (l) => {
      const m = /^https:\/\/([^/]+)\//.exec(l.trim());
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
  });
  process.env.TH_SERVER_IP = address;
  process.env.TH_SERVER_CA = join(serverDir, 'cert.pem');
  run = await startGameAndBrowser(['--seed', '2', '--language', 'en'], 'th-online-');
  ({ url, page } = run);
});

after(async () => {
  await run?.stop();
  if (server && server.exitCode === null) server.kill('SIGTERM');
  if (serverDir) rmSync(serverDir, { recursive: true, force: true });
});

const node = (path) => page.locator('.root > ' + path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));

test('the notice at loading, then a gift code that works once', async () => {
  await page.goto(url);
  // (Before the first scene there is no loading panel either: the menu bar says loading is over.)
  await node('MenuPanel').waitFor({ state: 'visible', timeout: 20000 });
  await node('LoadingPanel').waitFor({ state: 'detached', timeout: 20000 });
  const message = node('MessagePanel/ScrollView/Viewport/Text');
  await message.waitFor({ state: 'visible', timeout: 15000 });
  assert.equal((await message.innerText()).trim(), 'Welcome to the hollow, traveller!');
  await review(page, 'online-notice');
  await node('BgButton').click({ position: { x: 4, y: 4 } });
  await node('MessagePanel').waitFor({ state: 'hidden' });

  // The hidden sequence of menu tabs opens the gift-code panel.
  const tabs = ['', 'MainButton', 'RoleButton', 'PacketButton', 'MissionButton', 'OtherButton'];
  for (const t of [3, 5, 1, 4, 2, 4, 1, 5, 3, 2]) await node('MenuPanel/Buttons/' + tabs[t]).click();
  await node('CdkeyPanel').waitFor({ state: 'visible' });
  const field = node('CdkeyPanel/InputField').locator('input');
  await field.fill('BROWSER50');
  await field.press('Enter');
  await node('CdkeyPanel/Button').click();
  const toast = page.locator('[data-name="ToastPanel"] [data-name="ToastText"]').last();
  await toast.waitFor({ state: 'visible', timeout: 15000 });
  assert.match(await toast.innerText(), /x50/);
  await review(page, 'online-gift-code');

  // Once only: the second press is refused by the game itself.
  await node('CdkeyPanel/Button').click();
  await message.waitFor({ state: 'visible' });
  assert.match(await message.innerText(), /already been used/);
});

test('the backup panel, and the overlay that covers the screen while a request waits', async () => {
  const message = node('MessagePanel/ScrollView/Viewport/Text');
  const closeMessage = async () => {
    await node('BgButton').click({ position: { x: 4, y: 4 } });
    await node('MessagePanel').waitFor({ state: 'hidden' });
  };
  const fill = async (path, text) => {
    const field = node(path).locator('input');
    await field.fill(text);
    await field.press('Enter');
  };
  await closeMessage();

  // A server that takes the connection and never answers, set through the hidden address panel.
  const silent = net.createServer(() => {});
  await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
  try {
    const tabs = ['', 'MainButton', 'RoleButton', 'PacketButton', 'MissionButton', 'OtherButton'];
    for (const t of [1, 5, 2, 5, 1, 2, 1, 4, 5, 1]) await node('MenuPanel/Buttons/' + tabs[t]).click();
    await node('IpPanel').waitFor({ state: 'visible' });
    await fill('IpPanel/InputField', '127.0.0.1:' + silent.address().port);
    await node('IpPanel/Button').click();
    await message.waitFor({ state: 'visible' });
    assert.match(await message.innerText(), /Success/);
    await closeMessage();

    await node('MenuPanel/Buttons/MainButton').click();
    await node('MainPanel/MoreButton').click();
    await node('SettingPanel/BackupButton').click();
    await node('BackupPanel').waitFor({ state: 'visible' });
    await fill('BackupPanel/AccountInputField', 'abcde');
    await fill('BackupPanel/PasswordInputField', 'Secret99');
    await fill('BackupPanel/ComfirmPasswordInputField', 'Secret99');
    await review(page, 'online-backup');
    await node('BackupPanel/SignupButton').click();
    await message.waitFor({ state: 'visible' });
    assert.match(await message.innerText(), /at least 6 characters/);
    await closeMessage();

    await fill('BackupPanel/AccountInputField', 'player01');
    await node('BackupPanel/SignupButton').click();
    const overlay = node('HttpPanel');
    await overlay.waitFor({ state: 'visible' });
    // Dimmed over the whole screen, the menu bar included: a press anywhere lands on it.
    const look = await overlay.evaluate((el) => {
      const tab = document.querySelector('.root > [data-name="MenuPanel"] [data-name="MainButton"]').getBoundingClientRect();
      const hit = document.elementFromPoint(tab.x + tab.width / 2, tab.y + tab.height / 2);
      return { background: getComputedStyle(el).backgroundColor, covers: el.contains(hit) };
    });
    assert.notEqual(look.background, 'rgba(0, 0, 0, 0)');
    assert.ok(look.covers, 'the menu bar lies under the overlay');
    await review(page, 'online-waiting');
  } finally {
    silent.close();
  }
});
