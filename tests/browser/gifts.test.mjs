// Plays the gift panels and the shop in headless Chromium: the level gift list of a new player,
// then, with a level-12 player written through the real store by the scenario binary, the shop
// (an offer bought, the recharge tab without a server, the gift and VIP lists, the video button,
// the hidden merchant after a fight), the collection (a sword's reward claimed) and a level gift.
// Screenshots go to TH_TEST_OUTPUT.
//
// TH_GAME_BIN: the game binary; TH_SCENARIO_BIN: the scenario test binary; CHROMIUM_PATH: the
// browser (default: chromium on PATH).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startGameAndBrowser, review } from './harness.mjs';

const outDir = process.env.TH_TEST_OUTPUT || join(process.cwd(), 'test-output');
mkdirSync(outDir, { recursive: true });

let page, run, saveDir;

after(async () => {
  await run?.stop();
  if (saveDir) rmSync(saveDir, { recursive: true, force: true });
});

const node = (path) => page.locator('.root > ' + path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));
const text = async (path) => (await node(path).innerText()).trim();
const shot = (name) => review(page, name.replace(/\.png$/, ''));
const message = 'MessagePanel/ScrollView/Viewport/Text';

async function load(prepare) {
  await run?.stop();
  run = await startGameAndBrowser(['--seed', '7', '--language', 'en'], 'th-gifts-', prepare);
  page = run.page;
  await page.goto(run.url);
  await node('MenuPanel').waitFor({ state: 'visible', timeout: 15000 });
  await node('LoadingPanel').waitFor({ state: 'detached', timeout: 15000 });
  await town();
}

async function town() {
  await node('MenuPanel/Buttons/MainButton').click();
  await node('MainPanel').waitFor({ state: 'visible' });
}

// The message panel shows `expected`; the player closes it with the backdrop.
async function closeMessage(expected) {
  await node('MessagePanel').waitFor({ state: 'visible', timeout: 15000 });
  assert.equal(await text(message), expected);
  await page.locator('.root > [data-name="BgButton"]').click({ position: { x: 4, y: 4 } });
  await node('MessagePanel').waitFor({ state: 'hidden' });
}

// The text of the newest toast that says `what`: the toast of an earlier press may still be fading.
async function toastSaying(what) {
  const toast = page.locator('[data-name="ToastPanel"] [data-name="ToastText"]').filter({ hasText: what }).last();
  await toast.waitFor({ state: 'visible' });
  return (await toast.innerText()).trim();
}

test('level gifts listed and closed at level 1', async () => {
  await load(null);
  await node('MainPanel/LevelGiftButton').click();
  await node('LevelGiftPanel').waitFor({ state: 'visible' });
  const first = 'LevelGiftPanel/ScrollView/Viewport/Content/1';
  await node(first).waitFor({ state: 'visible' });
  assert.equal(await text(first + '/AhPointText'), 'Reach level 3');
  assert.equal(await node(first + '/Button').isVisible(), false);
  assert.equal(await node('LevelGiftPanel/ScrollView/Viewport/Content').locator(':scope > .node').count(), 25);
  await shot('gifts-level.png');
});

test('a level-12 player shops, meets the hidden merchant and claims a collection reward', async () => {
  assert.ok(process.env.TH_SCENARIO_BIN, 'TH_SCENARIO_BIN names the scenario test binary');
  saveDir = mkdtempSync(join(tmpdir(), 'th-gifts-save-'));
  execFileSync(process.env.TH_SCENARIO_BIN, ['--gtest_filter=GiftsBrowser.WritesTheBrowserTestPlayer'], {
    env: { ...process.env, TH_GIFTS_SAVE_OUT: saveDir },
    stdio: 'ignore',
  });
  await load((dir) => cpSync(saveDir, dir, { recursive: true }));
  assert.equal(await text('MenuPanel/Property/LevelText'), '12');
  assert.equal(await text('MenuPanel/Property/GoldText'), '3000');

  // The normal offers; the first one bought.
  await node('MainPanel/ShopButton').click();
  await node('ShopPanel/PropScrollView').waitFor({ state: 'visible' });
  assert.equal(await node('ShopPanel/DetailPanel').isVisible(), false);
  const offer = 'ShopPanel/PropScrollView/Viewport/Content/1';
  assert.equal(await text(offer + '/CountText'), '100');
  await shot('gifts-shop.png');
  await node(offer).click();
  await node('ShopPanel/DetailPanel').waitFor({ state: 'visible' });
  assert.equal(await text('ShopPanel/DetailPanel/GoldText'), '10');
  assert.notEqual(await text('ShopPanel/DetailPanel/NameText'), '');
  await shot('gifts-shop-detail.png');
  await node('ShopPanel/DetailPanel/BuyButton').click();
  assert.match(await toastSaying(/x100/), /x100/);
  assert.equal(await text('MenuPanel/Property/GoldText'), '2990');
  assert.equal(await node('ShopPanel/DetailPanel').isVisible(), true, 'a normal offer stays selected');

  // The recharge tab asks the server for orders; there is none here.
  await node('ShopPanel/ToggleGroup/RechargeToggle').click();
  await closeMessage('Network Error');
  await node('ShopPanel/RechargeScrollView').waitFor({ state: 'visible' });
  assert.equal(await node('ShopPanel/DetailPanel').isVisible(), false);
  assert.equal(await text('ShopPanel/RechargeScrollView/Viewport/Content/Sale/Text'), 'Recharge');
  assert.equal(await node('ShopPanel/RechargeScrollView/Viewport/Content').locator(':scope > .node').count(), 8);
  await shot('gifts-shop-recharge.png');

  await node('ShopPanel/ToggleGroup/GiftToggle').click();
  await node('ShopPanel/GiftScrollView').waitFor({ state: 'visible' });
  const gift1 = 'ShopPanel/GiftScrollView/Viewport/Content/1';
  assert.match(await text(gift1 + '/GoldPayText'), /120/);
  assert.equal(await node(gift1 + '/Button').isVisible(), false);
  await shot('gifts-shop-gifts.png');

  await node('ShopPanel/ToggleGroup/VipToggle').click();
  await node('ShopPanel/VipScrollView').waitFor({ state: 'visible' });
  assert.equal(await node('ShopPanel/VipScrollView/Viewport/Content').locator(':scope > .node').count(), 25);
  assert.match(await node('ShopPanel/VipScrollView/Viewport/Content').innerText(), /Exchange up to 1000 Diamonds\n/);
  await shot('gifts-shop-vip.png');

  // No advert service on this platform.
  await node('ShopPanel/VideoButton').click();
  await closeMessage('No video available right now');

  // A fight: after a kill the hidden merchant comes with new stock.
  await town();
  await node('MainPanel/AdventureButton').click();
  const stage1 = node('AdventurePanel/AdventureScrollView/Viewport/Content/1');
  await stage1.waitFor({ state: 'visible' });
  await stage1.locator(':scope > [data-name="0"]').click();
  await node('FightPanel/ExitButton').waitFor({ state: 'visible', timeout: 60000 });
  assert.match(await node('FightPanel/FightScrollView/Viewport/Content').innerText(), /black-market merchant/);
  await node('FightPanel/ExitButton').click();
  await town();
  assert.equal(await node('MainPanel/ShopButton/MarkRed').isVisible(), true);
  await node('MainPanel/ShopButton').click();
  await node('ShopPanel/ToggleGroup/HideToggle').click();
  const hidden = node('ShopPanel/HideScrollView/Viewport/Content').locator(':scope > .node');
  await hidden.first().waitFor({ state: 'visible' });
  assert.equal(await node('ShopPanel/ToggleGroup/HideToggle/MarkRed').isVisible(), false);
  const before = await hidden.count();
  assert.ok(before >= 1 && before <= 5, `${before} hidden offers`);
  await hidden.first().click();
  await node('ShopPanel/DetailPanel').waitFor({ state: 'visible' });
  await shot('gifts-shop-hidden.png');
  await node('ShopPanel/DetailPanel/BuyButton').click();
  await node('ShopPanel/DetailPanel').waitFor({ state: 'hidden' });
  await page.waitForFunction((n) => document.querySelectorAll(
    '.root > [data-name="ShopPanel"] > [data-name="HideScrollView"] > [data-name="Viewport"] > [data-name="Content"] > .node').length === n,
  before - 1);

  // The collection: both swords collected, one reward claimed.
  await town();
  await node('MainPanel/ManualButton').click();
  await node('ManualPanel/WeaponScrollView').waitFor({ state: 'visible' });
  assert.equal(await text('ManualPanel/CountText'), '0');
  assert.equal(await text('ManualPanel/AllCountText'), '/389');
  const top = async (path) => (await node(path).boundingBox()).y;
  assert.ok(Math.abs(await top('ManualPanel/CountLabel') - await top('ManualPanel/AllCountText')) < 6,
    'the claimed count and the total read as one line');
  const sword = 'ManualPanel/WeaponScrollView/Viewport/Content/231';
  await node(sword + '/Button').waitFor({ state: 'visible' });
  assert.equal(await node('ManualPanel/ToggleGroup/WeaponToggle/MarkRed').isVisible(), true);
  await shot('gifts-manual.png');
  await node(sword + '/Button').click();
  assert.equal(await toastSaying('Diamonds x10'), 'Diamonds x10');
  assert.equal(await text('ManualPanel/CountText'), '1');
  assert.equal(await node(sword + '/Button').isVisible(), false);
  await node('ManualPanel/ToggleGroup/GiftToggle').click();
  await node('ManualPanel/GiftScrollView').waitFor({ state: 'visible' });
  assert.match(await text('ManualPanel/GiftScrollView/Viewport/Content/1/AhPointText'), / 3$/);
  await shot('gifts-manual-gifts.png');

  // Level gift 1 (a mount at level 3) claimed: its row leaves the list.
  await town();
  await node('MainPanel/LevelGiftButton').click();
  const levelGifts = 'LevelGiftPanel/ScrollView/Viewport/Content';
  await node(levelGifts + '/1/Button').waitFor({ state: 'visible' });
  assert.equal(await node(levelGifts + '/8/Button').isVisible(), false, 'level 15 is not reached');
  await shot('gifts-level-claimable.png');
  await node(levelGifts + '/1/Button').click();
  await node(levelGifts + '/1').waitFor({ state: 'detached' });
  assert.equal(await node(levelGifts).locator(':scope > .node').count(), 24);
});
