// Plays the bag's main road in headless Chromium: a headless session first fights the first
// enemy thirty times on the virtual clock and saves (so the bag holds drops and stones); the game
// then loads that save in the page, where a row's popup is opened, the item worn and enhanced,
// another one decomposed at once and the rest in a batch. Screenshots go to TH_TEST_OUTPUT
// (items-*.png).
//
// TH_GAME_BIN: the game binary; CHROMIUM_PATH: the browser (default: chromium on PATH).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { startGameAndBrowser, review } from './harness.mjs';

const outDir = process.env.TH_TEST_OUTPUT || join(process.cwd(), 'test-output');

let url, page;
let run;

before(async () => {
  mkdirSync(outDir, { recursive: true });
  run = await startGameAndBrowser(['--seed', '5', '--language', 'en'], 'th-items-', fightForDrops);
  ({ url, page } = run);
});

after(async () => {
  await run?.stop();
});

// Thirty fights of stage 1's first enemy, each ended with the exit button (which saves).
function fightForDrops(dataDir) {
  // The loading's notice fails (no server here): its message covers the town until its backdrop
  // is pressed.
  const steps = ['wait 5', 'settle', 'press BgButton', 'press MenuPanel/Buttons/MainButton', 'press MainPanel/AdventureButton'];
  for (let i = 0; i < 30; i++)
    steps.push('press AdventurePanel/AdventureScrollView/Viewport/Content/1/0', 'wait 40', 'press FightPanel/ExitButton');
  const headless = join(dirname(process.env.TH_GAME_BIN), 'tavrinhollow-headless');
  execFileSync(headless, ['--data-dir', dataDir, '--seed', '5', '--language', 'en'], { input: steps.join('\n') + '\n' });
}

const node = (path) => page.locator('.root > ' + path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));
const text = async (path) => (await node(path).innerText()).trim();
// A backdrop is pressed beside the popup it lies under.
const backdrop = (path) => ({ click: async () => {
  const box = await node(path).boundingBox();
  await node(path).click({ position: { x: 8, y: box.height - 8 } });
} });
const shot = (name) => review(page, `items-${name}`);

const rows = () => node('PacketPanel/EquipmentScrollView/Viewport/Content').locator(':scope > .node');
const stoneRows = () =>
  node('PacketPanel/PropScrollView/Viewport/Content').locator(':scope > .node:has([data-sprite="Sprites/Items/29"])');

test('a drop is inspected, worn, enhanced and decomposed, one at a time and in a batch', async () => {
  await page.goto(url);
  await node('MenuPanel').waitFor({ state: 'visible', timeout: 15000 });
  await node('LoadingPanel').waitFor({ state: 'detached', timeout: 15000 });
  await node('MenuPanel/Buttons/PacketButton').click();
  await rows().first().waitFor({ state: 'visible' });
  assert.ok((await rows().count()) >= 2, 'two pieces of equipment dropped');
  await node('PacketPanel/PacketToggleGroup/PropToggle').click();
  await stoneRows().first().waitFor({ state: 'visible' }).catch(() => {});
  assert.ok((await stoneRows().count()) >= 1, 'a stone dropped');
  await node('PacketPanel/PacketToggleGroup/EquipmentToggle').click();
  await rows().first().waitFor({ state: 'visible' });

  // The bag, sorted; a row's popup over its backdrop with the coloured name and the base line.
  // The sort makes the rows afresh: wait until the page shows the new ones.
  const oldFirst = await rows().first().getAttribute('data-id');
  await node('PacketPanel/SortButton').click();
  await page.waitForFunction((id) => document.querySelector(
    '.root > [data-name="PacketPanel"] > [data-name="EquipmentScrollView"] > [data-name="Viewport"] > [data-name="Content"] > .node')
    ?.dataset.id !== id, oldFirst);
  const first = rows().first();
  await first.click();
  await node('EDetailPanel').waitFor({ state: 'visible' });
  assert.ok(await node('PopHideButton').isVisible(), 'the backdrop is under the popup');
  const name = node('EDetailPanel/NameText');
  assert.ok((await name.locator('span[style*="color"]').count()) > 0, 'the name line is coloured');
  assert.match(await text('EDetailPanel/BasePropertyText'), /↑/);
  assert.equal(await text('EDetailPanel/Buttons/EquipButton/Text'), 'Equip');
  // Each yield's picture sits on the row of its own count: coins (or artifact pieces), stones.
  const middle = async (path) => { const b = await node(path).boundingBox(); return b.y + b.height / 2; };
  for (const [picture, count] of [['PropImage', 'MoneyText'], ['StoneImage', 'PropText']])
    assert.ok(Math.abs((await middle('EDetailPanel/' + picture)) - (await middle('EDetailPanel/' + count))) < 6,
      picture + ' beside ' + count);
  await shot('popup');
  // Escape closes the popup as a press on its backdrop does; the row opens it again.
  await page.keyboard.press('Escape');
  await node('EDetailPanel').waitFor({ state: 'hidden' });
  assert.equal(await node('PopHideButton').isVisible(), false);
  await rows().nth(1).click();
  await node('EDetailPanel').waitFor({ state: 'visible' });
  await backdrop('PopHideButton').click();
  await node('EDetailPanel').waitFor({ state: 'hidden' });
  await first.click();
  await node('EDetailPanel').waitFor({ state: 'visible' });

  // Wear it: the row shows the worn mark, the role panel's slot fills.
  await node('EDetailPanel/Buttons/EquipButton').click();
  await node('EDetailPanel').waitFor({ state: 'hidden' });
  await first.locator(':scope > [data-name="EquipText"]').waitFor({ state: 'visible' });
  await shot('worn-row');
  await node('MenuPanel/Buttons/RoleButton').click();
  await node('RolePanel').waitFor({ state: 'visible' });
  const slot = page.locator('.root > [data-name="RolePanel"] > [data-name] > [data-name="EquipToggle"]:visible');
  assert.equal(await slot.count(), 1, 'one slot is filled');
  await shot('role');

  // Enhance from the slot's popup: the price reads owned/needed.
  await slot.first().click();
  await node('EDetailPanel/Buttons/EnhanceButton').click();
  await node('EnhancePanel').waitFor({ state: 'visible' });
  const price = await text('EnhancePanel/StuffCountText');
  assert.match(price, /^\d+\/\d+$/);
  const [owned, need] = price.split('/').map(Number);
  assert.ok(owned >= need, `enough stones: ${price}`);
  await node('EnhancePanel/EnhanceButton').click();
  await page.waitForFunction(
    (before) => document.querySelector('[data-name="EnhancePanel"] > [data-name="StuffCountText"]')?.innerText.trim() !== before,
    price);
  const toasts = await page.locator('[data-name="ToastPanel"] [data-name="ToastText"]').allInnerTexts();
  assert.ok(toasts.some((t) => /Success \+1|Failed/.test(t)), 'the attempt is told: ' + toasts.join(' | '));
  await shot('enhance');
  await backdrop('BgButton').click();
  await node('EnhancePanel').waitFor({ state: 'hidden' });

  // Decompose another piece at once: the coins rise.
  await node('MenuPanel/Buttons/PacketButton').click();
  const coins = Number(await text('MenuPanel/Property/MoneyText'));
  // The bag builds its rows a slice at a time: count them once the list has stopped growing.
  let before = -1;
  for (let n = await rows().count(); n !== before; n = await rows().count()) {
    before = n;
    await page.waitForTimeout(300);
  }
  await rows().nth(1).click();
  await node('EDetailPanel').waitFor({ state: 'visible' });
  await node('EDetailPanel/Buttons/DecomposeButton').click();
  await page.waitForFunction((n) => document.querySelectorAll(
    '.root > [data-name="PacketPanel"] > [data-name="EquipmentScrollView"] > [data-name="Viewport"] > [data-name="Content"] > .node').length === n - 1, before);
  assert.ok(Number(await text('MenuPanel/Property/MoneyText')) > coins, 'coins for the piece');

  // The batch of white items leaves only the worn piece.
  await node('PacketPanel/DecomposeButton').click();
  await node('BatchDecomposePanel').waitFor({ state: 'visible' });
  await node('BatchDecomposePanel/WToggle').click();
  await shot('batch');
  await node('BatchDecomposePanel/ConfirmButton').click();
  await node('BatchDecomposePanel').waitFor({ state: 'hidden' });
  await page.waitForFunction(() => document.querySelectorAll(
    '.root > [data-name="PacketPanel"] > [data-name="EquipmentScrollView"] > [data-name="Viewport"] > [data-name="Content"] > .node').length === 1);
  await rows().first().locator(':scope > [data-name="EquipText"]').waitFor({ state: 'visible' });
  await shot('after-batch');
});
