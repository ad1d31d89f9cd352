// The forges in headless Chromium, as a player plays them on a prepared game at level 40: the
// smithy makes a sword, a chest opens from the bag, and the worn items go through quality
// re-roll, enchant, stars and treasure enhance. Screenshots go to TH_TEST_OUTPUT as forges-*.png.
//
// TH_GAME_BIN: the game binary; TH_FORGES_SAVE: the tool that prepares the data folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startGameAndBrowser, review, scrollToRow } from './harness.mjs';

const outDir = process.env.TH_TEST_OUTPUT || join(process.cwd(), 'test-output');

let run, page;

before(async () => {
  mkdirSync(outDir, { recursive: true });
  run = await startGameAndBrowser(['--seed', '5', '--language', 'en'], 'th-forges-', (dir) => {
    execFileSync(process.env.TH_FORGES_SAVE, [dir, 'en'], { stdio: 'ignore' });
  });
  ({ page } = run);
});

after(async () => {
  await run?.stop();
});

const node = (path) => page.locator('.root > ' + path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));
const text = async (path) => (await node(path).innerText()).trim();
const toasts = () => page.locator('[data-name="ToastPanel"] [data-name="ToastText"]');
const shot = (name) => review(page, `forges-${name}`);

// A worn item's slot on the role panel; every click opens its popup.
async function openSlot(letter, popup) {
  await node('MenuPanel/Buttons/RoleButton').click();
  await node(`RolePanel/${letter}/EquipToggle`).click();
  await node(popup).waitFor({ state: 'visible' });
}

test('the smithy, a chest and every forge, played in the page', async () => {
  await page.goto(run.url);
  await node('MenuPanel').waitFor({ state: 'visible', timeout: 15000 });
  await node('LoadingPanel').waitFor({ state: 'detached', timeout: 15000 });

  // The smithy makes the blue sword of level 40.
  await node('MenuPanel/Buttons/MainButton').click();
  await node('MainPanel/SmithyButton').click();
  await node('SmithyPanel').waitFor({ state: 'visible' });
  // The recipe lies far down its long list: scrolled to first.
  await (await scrollToRow(page, 'SmithyPanel/EquipmentScrollView/Viewport/Content', 279)).click();
  await node('SmithyPanel/DetailPanel').waitFor({ state: 'visible' });
  assert.equal(await text('SmithyPanel/DetailPanel/MoneyText'), '48000');
  assert.equal(await text('SmithyPanel/DetailPanel/CountText0'), '40/40');
  // The detail lies below the recipe list, not over it, with each count under its material.
  const list = await node('SmithyPanel/EquipmentScrollView').boundingBox();
  const detail = await node('SmithyPanel/DetailPanel').boundingBox();
  assert.ok(detail.y >= list.y + list.height - 1, `detail at ${detail.y}, list ends at ${list.y + list.height}`);
  const stuff = await node('SmithyPanel/DetailPanel/Content').locator('> .item').first().boundingBox();
  const need = await node('SmithyPanel/DetailPanel/CountText0').boundingBox();
  assert.ok(need.y >= stuff.y + stuff.height - 1 && Math.abs(need.x + need.width / 2 - (stuff.x + stuff.width / 2)) <= 2,
    `count ${JSON.stringify(need)} under its material ${JSON.stringify(stuff)}`);
  await shot('smithy');
  await node('SmithyPanel/DetailPanel/MakeButton').click();
  // (An achievement's toast from loading may still be fading.)
  await assert.doesNotReject(toasts().filter({ hasText: /^Forged \[Lv40 \S/ }).last().waitFor({ state: 'visible' }));
  assert.equal(await text('SmithyPanel/DetailPanel/CountText0'), '0/40');

  // A chest opens from the bag's prop popup.
  await node('MenuPanel/Buttons/PacketButton').click();
  await node('PacketPanel/PacketToggleGroup/PropToggle').click();
  const chest = page.locator('[data-name="PacketPanel"] [data-name="PropScrollView"] [data-name="Content"] > .node')
    .filter({ has: page.locator('[data-name="CountText"]', { hasText: /^11$/ }) });
  await chest.first().click();
  await node('PDetailPanel').waitFor({ state: 'visible' });
  await shot('chest-popup');
  await node('PDetailPanel/Buttons/UseButton').click();
  await node('PDetailPanel').waitFor({ state: 'hidden' });
  await shot('chest-opened');

  // Quality re-roll of the worn sword.
  await openSlot('w', 'EDetailPanel');
  await node('EDetailPanel/Buttons/QualityButton').click();
  await node('QualityPanel').waitFor({ state: 'visible' });
  const stones = Number((await text('QualityPanel/StuffCountText')).split('/')[0]);
  assert.match(await text('QualityPanel/StuffCountText'), /^\d+\/24$/);
  assert.ok(stones >= 24, 'stones for one re-roll: ' + stones);
  await shot('quality');
  await node('QualityPanel/QualityButton').click();
  await page.waitForFunction((left) => document.querySelector('[data-name="QualityPanel"] > [data-name="StuffCountText"]')?.innerText.trim() === left + '/24', stones - 24);
  assert.match(await text('QualityPanel/PopertyText'), /\(\d+~\d+\)$/);
  await node('BgButton').click({ position: { x: 10, y: 10 } });  // beside the panel
  await node('QualityPanel').waitFor({ state: 'hidden' });

  // Enchant for coins, then for diamonds.
  await openSlot('w', 'EDetailPanel');
  await node('EDetailPanel/Buttons/EnchantButton').click();
  await node('EnchantPanel').waitFor({ state: 'visible' });
  assert.equal(await text('EnchantPanel/PopertyText'), 'None');
  await node('EnchantPanel/MoneyEnchantButton').click();
  await page.waitForFunction(() => document.querySelector('[data-name="EnchantPanel"] > [data-name="PopertyText"]')?.innerText.trim() !== 'None');
  await node('EnchantPanel/GoldEnchantButton').click();
  await shot('enchant');
  await node('BgButton').click({ position: { x: 10, y: 10 } });  // beside the panel

  // The star forge on the red helmet: "Add star" before, "Re-roll star" after.
  await openSlot('h', 'EDetailPanel');
  await node('EDetailPanel/Buttons/ArtifactButton').click();
  await node('StarPanel').waitFor({ state: 'visible' });
  assert.equal(await text('StarPanel/StarButton/Text'), 'Add star');
  await shot('stars-before');
  await node('StarPanel/StarButton').click();
  await page.waitForFunction(() => document.querySelector('[data-name="StarPanel"] > [data-name="StarButton"] > [data-name="Text"]')?.innerText.trim() === 'Re-roll star');
  // The filled slot's mark is drawn, and each material's count sits centred under its tile.
  assert.equal(await node('StarPanel/mStar2').locator('.img-layer').evaluate((e) => e.classList.contains('noart')), false);
  const tile = await node('StarPanel/ScrollView/Viewport/Content/31').boundingBox();
  const count = await node('StarPanel/ScrollView/Viewport/Content/31/CountText').boundingBox();
  assert.ok(count.y >= tile.y + tile.height - 1, `count at ${count.y}, tile ends at ${tile.y + tile.height}`);
  assert.ok(Math.abs(count.x + count.width / 2 - (tile.x + tile.width / 2)) <= 2, `count centred under its tile: ${JSON.stringify([tile, count])}`);
  await shot('stars-after');
  await node('BgButton').click({ position: { x: 10, y: 10 } });  // beside the panel

  // Treasure enhance from 0 to 5; the panel closes at 5.
  await openSlot('t', 'TDetailPanel');
  await node('TDetailPanel/Buttons/LevelButton').click();
  await node('TreasureEnhancePanel').waitFor({ state: 'visible' });
  await shot('treasure');
  for (let step = 1; step <= 5; step++) {
    if (step < 5) {
      await node('TreasureEnhancePanel/Button').click();
      await page.waitForFunction((n) => document.querySelector('[data-name="TreasureEnhancePanel"] > [data-name="NameText1"]')?.innerText.includes('+' + n), step);
    } else {
      await node('TreasureEnhancePanel/Button').click();
      await node('TreasureEnhancePanel').waitFor({ state: 'hidden' });
    }
  }
  await shot('treasure-done');
});
