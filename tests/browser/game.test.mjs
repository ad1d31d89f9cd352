// Plays the game itself in headless Chromium: a fresh data folder, the loading bar, the town,
// the adventure and a fight with its log. Screenshots go to TH_TEST_OUTPUT.
//
// TH_GAME_BIN: the game binary; CHROMIUM_PATH: the browser (default: chromium on PATH).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startGameAndBrowser, review } from './harness.mjs';

const outDir = process.env.TH_TEST_OUTPUT || join(process.cwd(), 'test-output');

let url, page;
let run;

before(async () => {
  mkdirSync(outDir, { recursive: true });
  run = await startGameAndBrowser(['--seed', '1', '--language', 'en'], 'th-game-');
  ({ url, page } = run);
});

after(async () => {
  await run?.stop();
});

// An object by its path under mainCanvas.
const node = (path) => page.locator('.root > ' + path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));

test('a new player loads, visits the town and the adventure, and fights', async () => {
  await page.goto(url);

  // The loading bar runs while the game loads.
  const bar = node('LoadingPanel/Slider').locator('.slider-fill');
  await bar.waitFor({ state: 'attached', timeout: 10000 });
  const widths = new Set();
  for (let i = 0; i < 40 && widths.size < 3; i++) {
    widths.add(await bar.evaluate((el) => el.style.width).catch(() => 'gone'));
    await page.waitForTimeout(50);
  }
  assert.ok(widths.size >= 2, 'the bar moved: ' + [...widths].join(', '));

  // A first game ends on the language panel under the menu bar; the town tab leads home.
  await node('MenuPanel').waitFor({ state: 'visible', timeout: 15000 });
  await node('LoadingPanel').waitFor({ state: 'detached', timeout: 15000 });
  await node('MenuPanel/Buttons/MainButton').click();
  await node('MainPanel').waitFor({ state: 'visible' });
  assert.equal((await node('MenuPanel/Property/LevelText').innerText()).trim(), '1');
  assert.equal((await node('MenuPanel/Property/MoneyText').innerText()).trim(), '0');
  assert.equal((await node('MenuPanel/Title').innerText()).trim(), 'Town');
  // A locked feature is drawn grey.
  const dungeonTint = await node('MainPanel/DungeonButton').evaluate((el) => el.classList.contains('tinted'));
  assert.ok(dungeonTint, 'the locked dungeon button is tinted');
  await review(page, 'game-main-panel');

  // A locked feature answers with a toast.
  await node('MainPanel/DungeonButton').click();
  await page.locator('[data-name="ToastPanel"] [data-name="ToastText"]').first().waitFor({ state: 'visible' });
  assert.match(await page.locator('[data-name="ToastPanel"] [data-name="ToastText"]').first().innerText(), /Lv10/);

  // The adventure shows stage 1 with its first enemies.
  await node('MainPanel/AdventureButton').click();
  await node('AdventurePanel').waitFor({ state: 'visible' });
  const stage1 = node('AdventurePanel/AdventureScrollView/Viewport/Content/1');
  await stage1.waitFor({ state: 'visible' });
  assert.equal(await node('AdventurePanel/AdventureScrollView/Viewport/Content/2').isVisible(), false);
  await review(page, 'game-adventure');

  // An enemy press runs a fight, which writes its log.
  await stage1.locator(':scope > [data-name="0"]').click();
  await node('FightPanel').waitFor({ state: 'visible', timeout: 10000 });
  const log = node('FightPanel/FightScrollView/Viewport/Content');
  await log.locator(':scope > .node').first().waitFor({ state: 'attached', timeout: 10000 });
  await page.waitForTimeout(1500);
  await review(page, 'game-fight');
  assert.ok(await log.locator(':scope > .node').count() > 0, 'the fight log has lines');
});
