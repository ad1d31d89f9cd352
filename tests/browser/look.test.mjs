// The look of the game in headless Chromium, in English and in Chinese: the town, the bag with
// items of every colour, the role panel and a running fight are drawn with pictures (no stand-in
// boxes) and every character on them is covered by the font the game serves. Screenshots go to
// TH_TEST_OUTPUT as look-<language>-<screen>.png.
//
// TH_GAME_BIN: the game binary; TH_LOOK_SAVE: the tool that fills a data folder's bag.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { startGameAndBrowser, review } from './harness.mjs';

const outDir = process.env.TH_TEST_OUTPUT || join(process.cwd(), 'test-output');
mkdirSync(outDir, { recursive: true });

// The code points the served font covers, as the build wrote them beside the font.
function servedCoverage() {
  const file = join(dirname(process.env.TH_GAME_BIN), 'assets', 'web', 'fonts', 'coverage.json');
  const { ranges } = JSON.parse(readFileSync(file, 'utf8'));
  return (cp) => {
    let lo = 0, hi = ranges.length - 1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if (cp < ranges[mid][0]) hi = mid - 1; else if (cp > ranges[mid][1]) lo = mid + 1; else return true;
    }
    return false;
  };
}
const covered = servedCoverage();

const runs = [];
after(async () => { for (const r of runs) await r.stop(); });

async function start(language) {
  const run = await startGameAndBrowser(['--seed', '3', '--language', language], 'th-look-', (dir) => {
    execFileSync(process.env.TH_LOOK_SAVE, [dir, language], { stdio: 'ignore' });
  });
  runs.push(run);
  return run;
}

// What the player sees: every shown picture slot that names a sprite, and whether it drew one.
async function pictures(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('.img-layer[data-sprite]'))
    .filter((l) => l.parentElement.checkVisibility() && l.getBoundingClientRect().width > 0)
    .map((l) => ({ sprite: l.dataset.sprite, drawn: !l.classList.contains('noart') })));
}

// Waits until every shown picture has decoded; returns the sprites whose file did not decode.
async function decodePictures(page) {
  return page.evaluate(async () => {
    const layers = Array.from(document.querySelectorAll('.img-layer[data-sprite]:not(.noart)'));
    const broken = [];
    await Promise.all(layers.map(async (l) => {
      const m = /url\("(.+)"\)/.exec(l.style.backgroundImage);
      if (!m) return;
      const img = new Image();
      img.src = m[1];
      try { await img.decode(); } catch { broken.push(l.dataset.sprite); }
    }));
    return broken;
  });
}

async function checkScreen(page, language, screen) {
  assert.deepEqual(await decodePictures(page), [], `${screen}: pictures that do not decode`);
  await page.waitForTimeout(150);
  await review(page, `look-${language}-${screen}`);
  const pics = await pictures(page);
  const missing = pics.filter((p) => !p.drawn).map((p) => p.sprite);
  assert.deepEqual(missing, [], `${screen}: pictures fell back to boxes`);
  const text = await page.locator('#stage').innerText();
  const unknown = [...new Set([...text].filter((ch) => ch.trim() && !covered(ch.codePointAt(0))))];
  assert.deepEqual(unknown, [], `${screen}: characters the served font lacks`);
  await page.waitForFunction(() => document.documentElement.classList.contains('game-font'), null, { timeout: 10000 });
  assert.ok(await page.evaluate(() => document.fonts.check('14px GameSans', '刘备！')), 'the served font is loaded');
  return pics;
}

const node = (page, path) => page.locator('.root > ' + path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));

for (const language of ['en', 'zh']) {
  test(`the screens are drawn with pictures and the served font (${language})`, async () => {
    const { page, url } = await start(language);
    await page.goto(url);
    await node(page, 'MenuPanel').waitFor({ state: 'visible', timeout: 20000 });
    await node(page, 'LoadingPanel').waitFor({ state: 'detached', timeout: 20000 });

    await node(page, 'MenuPanel/Buttons/MainButton').click();
    await node(page, 'MainPanel').waitFor({ state: 'visible' });
    await checkScreen(page, language, 'town');

    await node(page, 'MenuPanel/Buttons/PacketButton').click();
    await node(page, 'PacketPanel').waitFor({ state: 'visible' });
    const tiles = node(page, 'PacketPanel/EquipmentScrollView/Viewport/Content').locator(':scope > .node');
    await tiles.first().waitFor({ state: 'visible' });
    const pics = await checkScreen(page, language, 'bag');
    const frames = new Set(pics.filter((p) => p.sprite.startsWith('Sprites/Colors/')).map((p) => p.sprite.slice(-1)));
    assert.deepEqual([...frames].sort(), ['b', 'g', 'o', 'p', 'r', 'w'], 'the bag shows every colour');

    await node(page, 'MenuPanel/Buttons/RoleButton').click();
    await page.waitForTimeout(300);
    await checkScreen(page, language, 'role');

    await node(page, 'MenuPanel/Buttons/MainButton').click();
    await node(page, 'MainPanel/AdventureButton').click();
    const stage1 = node(page, 'AdventurePanel/AdventureScrollView/Viewport/Content/1');
    await stage1.waitFor({ state: 'visible' });
    await checkScreen(page, language, 'adventure');
    await stage1.locator(':scope > [data-name="0"]').click();
    await node(page, 'FightPanel').waitFor({ state: 'visible', timeout: 10000 });
    await node(page, 'FightPanel/FightScrollView/Viewport/Content').locator(':scope > .node').first()
      .waitFor({ state: 'attached', timeout: 10000 });
    await page.waitForTimeout(1200);
    await checkScreen(page, language, 'fight');
  });
}

const box = (loc) => loc.boundingBox();
const shown = (loc) => loc.evaluate((e) => e.checkVisibility({ visibilityProperty: true }));

test('the page behaves: readable loading, labels that fit, modal pops, toasts, the fight exit', async () => {
  const { page, url } = await start('en');
  await page.goto(url);

  // The loading percentage sits on its bar.
  const progress = node(page, 'LoadingPanel/ProgressText');
  await progress.waitFor({ state: 'visible', timeout: 10000 });
  const [bar, pct] = [await box(node(page, 'LoadingPanel/Slider')), await box(progress)];
  await review(page, 'look-en-loading');
  assert.ok(pct.y >= bar.y - 1 && pct.y + pct.height <= bar.y + bar.height + 1,
    `the percentage is on the bar: ${JSON.stringify(pct)} ${JSON.stringify(bar)}`);
  await node(page, 'LoadingPanel').waitFor({ state: 'detached', timeout: 20000 });

  // Labels fit at 360 px: nothing clipped in the menu bar, the player on one line and the coins
  // (five digits) on the next (the reviews check every label for broken words).
  await node(page, 'MenuPanel/Buttons/MainButton').click();
  await node(page, 'MainPanel').waitFor({ state: 'visible' });
  const clipped = await page.evaluate(() => Array.from(document.querySelectorAll('[data-name="MenuPanel"] .text'))
    .filter((t) => t.checkVisibility() && t.scrollWidth > t.clientWidth + 1).map((t) => t.textContent));
  assert.deepEqual(clipped, [], 'menu labels are cut');
  const top = async (name) => (await box(node(page, 'MenuPanel/Property/' + name))).y;
  assert.equal(await top('NameText'), await top('LevelText'));
  assert.equal(await top('VipLevelText'), await top('LevelText'));
  assert.equal(await top('GoldText'), await top('MoneyText'));

  // Toasts stack without covering each other, then fade away.
  await node(page, 'MainPanel/DungeonButton').click();
  await node(page, 'MainPanel/TowerButton').click();
  const toasts = page.locator('[data-name="ToastPanel"] .toast');
  await toasts.nth(1).waitFor({ state: 'visible' });
  const [t1, t2] = [await box(toasts.nth(0)), await box(toasts.nth(1))];
  assert.ok(t1.y + t1.height <= t2.y || t2.y + t2.height <= t1.y, 'the toasts do not overlap');
  await toasts.first().waitFor({ state: 'detached', timeout: 5000 });

  // A pop over its backdrop is modal; Escape closes it first, then opens the quit panel.
  await node(page, 'MenuPanel/Buttons/PacketButton').click();
  const tiles = node(page, 'PacketPanel/EquipmentScrollView/Viewport/Content').locator(':scope > .item');
  await tiles.nth(0).click();
  const pop = page.locator('.root > .pos-pop:not([hidden])').last();
  await pop.waitFor({ state: 'visible' });
  await checkScreen(page, 'en', 'item-pop');
  for (let i = 0; i < 12; i++) {
    await page.keyboard.press('Tab');
    const inPop = await page.evaluate(() => {
      const a = document.activeElement;
      return !a || a === document.body || !a.closest('[inert]');
    });
    assert.ok(inPop, 'keyboard focus stays out of the panels under the pop');
  }
  const tab = await box(node(page, 'MenuPanel/Buttons/MainButton'));
  await page.mouse.click(tab.x + tab.width / 2, tab.y + tab.height / 2);
  await pop.waitFor({ state: 'hidden' });
  assert.equal(await node(page, 'MainPanel').isVisible(), false, 'the press went to the backdrop, not the tab');
  await tiles.nth(1).click();
  await pop.waitFor({ state: 'visible' });
  await page.keyboard.press('Escape');
  await pop.waitFor({ state: 'hidden' });
  assert.equal(await node(page, 'QuitPanel').isVisible(), false, 'the first Escape closes only the pop');
  await page.keyboard.press('Escape');
  await node(page, 'QuitPanel').waitFor({ state: 'visible' });
  await node(page, 'QuitPanel/CancelButton').click();
  await node(page, 'QuitPanel').waitFor({ state: 'hidden' });

  // A one-fight series: the fighters keep their places, and once it ends the stop button is
  // gone and a tap anywhere on the panel leaves it.
  await node(page, 'MenuPanel/Buttons/MainButton').click();
  await node(page, 'MainPanel/AdventureButton').click();
  for (let i = 0; i < 4; i++) await node(page, 'AdventurePanel/ReduceButton').click();
  await page.waitForFunction(() => document.querySelector('[data-name="FightCountText"] .text')?.textContent.trim() === '1');
  await node(page, 'AdventurePanel/AdventureScrollView/Viewport/Content/1').locator(':scope > [data-name="0"]').click();
  await node(page, 'FightPanel/Player').waitFor({ state: 'visible', timeout: 10000 });
  const places = new Set();
  const exit = node(page, 'FightPanel/ExitButton');
  for (let i = 0; i < 200 && !(await exit.isVisible()); i++) {
    const p = await box(node(page, 'FightPanel/Player')).catch(() => null);
    if (p) places.add(Math.round(p.x));
    await page.waitForTimeout(100);
  }
  await exit.waitFor({ state: 'visible' });
  assert.equal(places.size, 1, 'the player fighter never moved: ' + [...places].join(', '));
  assert.equal(await shown(node(page, 'FightPanel/CancelButton')), false, 'the stop button is gone');
  const [panel, cover] = [await box(node(page, 'FightPanel')), await box(exit)];
  assert.deepEqual(cover, panel, 'the exit covers the fight panel');
  await review(page, 'look-en-fight-end');
  const log = await box(node(page, 'FightPanel/FightScrollView'));
  await page.mouse.click(log.x + log.width / 2, log.y + 20);
  await node(page, 'FightPanel').waitFor({ state: 'hidden', timeout: 5000 });
});

test('every clip the page is served plays in Chromium, and the music is a long loop', async () => {
  const { page, url } = await start('en');
  await page.goto(url);
  await node(page, 'MenuPanel').waitFor({ state: 'visible', timeout: 20000 });
  const clips = await page.evaluate(async () => {
    const token = new URLSearchParams(location.search).get('token');
    const list = await (await fetch('media?token=' + token)).json();
    const out = {};
    for (const f of list.audio.filter((a) => a.endsWith('.ogg'))) {
      const a = new Audio(`audio/${f}?token=${token}`);
      out[f] = await new Promise((resolve) => {
        a.addEventListener('loadedmetadata', () => resolve(a.duration));
        a.addEventListener('error', () => resolve(-1));
      });
    }
    return out;
  });
  for (const name of ['Musics/bg.ogg', 'Effects/Button.ogg', 'Effects/Win.ogg', 'Effects/Lost.ogg']) {
    assert.ok(clips[name] > 0, `${name} plays: ${JSON.stringify(clips)}`);
  }
  assert.ok(clips['Musics/bg.ogg'] >= 15, 'the music is a piece, not a jingle');
  assert.ok(Object.entries(clips).every(([f, d]) => f.startsWith('Musics/') || (d > 0 && d < 3)), 'effects are short');
});
