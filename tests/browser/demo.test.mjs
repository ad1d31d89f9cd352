// Plays the demo scene in headless Chromium through the real game binary.
//
// TH_GAME_BIN: the game binary; TH_TEST_OUTPUT: where the screenshot goes;
// CHROMIUM_PATH: the browser (default: chromium on PATH). No browser is ever downloaded.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import http from 'node:http';
import { startGameAndBrowser } from './harness.mjs';

const outDir = process.env.TH_TEST_OUTPUT || join(process.cwd(), 'test-output');

let game, url, exited, stderr, page;
let run;

before(async () => {
  run = await startGameAndBrowser(['--demo', '--seed', '1'], 'th-browser-');
  ({ game, url, exited, stderr, page } = run);
});

after(async () => {
  await run?.stop();
});

function get(path, host) {
  const u = new URL(url);
  return new Promise((resolve, reject) => {
    const req = http.request({ host: u.hostname, port: u.port, path, headers: host ? { Host: host } : {} }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    req.on('error', reject);
    req.end();
  });
}

test('the address holds a session token of 128 bits', () => {
  assert.match(url, /^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32}$/);
});

test('requests without the token or from another host are refused', async () => {
  const u = new URL(url);
  assert.equal(await get('/'), 403);
  assert.equal(await get('/events?token=0123'), 403);
  assert.equal(await get('/' + u.search, 'example.com:' + u.port), 403);
  assert.equal(await get('/' + u.search), 200);
});

const node = (path) => page.locator(path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));

test('a player presses, toggles, types and goes back', async () => {
  await page.goto(url);
  const count = node('mainCanvas/MenuPanel/CountText');
  await assert.doesNotReject(count.waitFor());
  assert.equal(await count.innerText(), '0');

  // Rich text arrives as styled nodes, not markup.
  const title = node('mainCanvas/MenuPanel/Title').locator('.text > span');
  assert.equal(await title.innerText(), 'Demo');
  assert.equal(await title.evaluate((el) => getComputedStyle(el).color), 'rgb(255, 204, 0)');

  await node('mainCanvas/MenuPanel/AddButton').click();
  await page.waitForFunction(() => document.querySelector('[data-name="CountText"]')?.innerText === '1');
  await node('mainCanvas/MenuPanel/AddButton').click();
  await page.waitForFunction(() => document.querySelector('[data-name="CountText"]')?.innerText === '2');

  // A locked button sends nothing that changes the scene.
  await node('mainCanvas/MenuPanel/LockedButton').click({ force: true });

  const sound = node('mainCanvas/MenuPanel/SoundToggle');
  assert.equal(await sound.getAttribute('aria-checked'), 'true');
  await sound.click();
  await page.waitForFunction(() => document.querySelector('[data-name="StatusText"]')?.innerText === 'sound off');
  assert.equal(await sound.getAttribute('aria-checked'), 'false');

  // Toggle groups: picking the other tab turns the first one off.
  await node('mainCanvas/MenuPanel/Tabs/BTab').click();
  await page.waitForFunction(() => document.querySelector('[data-name="ATab"]')?.getAttribute('aria-checked') === 'false');
  assert.equal(await node('mainCanvas/MenuPanel/Tabs/BTab').getAttribute('aria-checked'), 'true');

  const field = node('mainCanvas/MenuPanel/NameInput').locator('input');
  await field.fill('<b>Wei</b>');
  await field.press('Enter');
  const status = node('mainCanvas/MenuPanel/StatusText');
  await page.waitForFunction(() => document.querySelector('[data-name="StatusText"]')?.innerText === 'hello Wei');
  assert.equal(await status.locator('b').innerText(), 'Wei');

  // Markup that is not one of the rich-text tags stays text: nothing of it is run or loaded.
  await field.fill('<img src=x onerror="window.pwned=1">');
  await field.press('Enter');
  await page.waitForFunction(() => document.querySelector('[data-name="StatusText"]')?.innerText.startsWith('hello <img'));
  assert.equal(await status.locator('img').count(), 0);
  assert.equal(await page.evaluate(() => window.pwned), undefined);

  await node('mainCanvas/MenuPanel/Difficulty').locator('select').selectOption({ index: 0 });
  await page.waitForFunction(() => document.querySelector('[data-name="Difficulty"] select')?.selectedIndex === 0);

  assert.equal(await node('mainCanvas/QuitPanel').isVisible(), false);
  await page.keyboard.press('Escape');
  await node('mainCanvas/QuitPanel').waitFor({ state: 'visible' });

  mkdirSync(outDir, { recursive: true });
  await page.screenshot({ path: join(outDir, 'browser_demo.png') });
});

test('quitting shows the stopped page and the game exits', async () => {
  await node('mainCanvas/QuitPanel/ConfirmButton').click();
  await page.getByText('The game has stopped: quit').waitFor();
  const { code } = await exited;
  assert.equal(code, 0, stderr.join(''));
});
