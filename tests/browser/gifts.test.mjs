// Plays the gift panels a new player reaches in headless Chromium: the level gift list with its
// first gift closed. Screenshots go to TH_TEST_OUTPUT.
//
// TH_GAME_BIN: the game binary; CHROMIUM_PATH: the browser (default: chromium on PATH).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startGameAndBrowser } from './harness.mjs';

const outDir = process.env.TH_TEST_OUTPUT || join(process.cwd(), 'test-output');

let url, page;
let run;

before(async () => {
  mkdirSync(outDir, { recursive: true });
  run = await startGameAndBrowser(['--seed', '7', '--language', 'en'], 'th-gifts-');
  ({ url, page } = run);
});

after(async () => {
  await run?.stop();
});

const node = (path) => page.locator('.root > ' + path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));
const text = async (path) => (await node(path).innerText()).trim();

test('level gifts listed and closed at level 1', async () => {
  await page.goto(url);
  await node('MenuPanel').waitFor({ state: 'visible', timeout: 15000 });
  await node('LoadingPanel').waitFor({ state: 'detached', timeout: 15000 });
  await node('MenuPanel/Buttons/MainButton').click();
  await node('MainPanel').waitFor({ state: 'visible' });

  await node('MainPanel/LevelGiftButton').click();
  await node('LevelGiftPanel').waitFor({ state: 'visible' });
  const first = 'LevelGiftPanel/ScrollView/Viewport/Content/1';
  await node(first).waitFor({ state: 'visible' });
  assert.equal(await text(first + '/AhPointText'), 'Reach level 3');
  assert.equal(await node(first + '/Button').isVisible(), false);
  assert.equal(await node('LevelGiftPanel/ScrollView/Viewport/Content').locator(':scope > .node').count(), 25);
  await page.screenshot({ path: join(outDir, 'gifts-level.png') });

});
