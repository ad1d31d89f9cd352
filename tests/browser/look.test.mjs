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
import { startGameAndBrowser } from './harness.mjs';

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
  await page.screenshot({ path: join(outDir, `look-${language}-${screen}.png`) });
  const pics = await pictures(page);
  const missing = pics.filter((p) => !p.drawn).map((p) => p.sprite);
  assert.deepEqual(missing, [], `${screen}: pictures fell back to boxes`);
  const text = await page.locator('#stage').innerText();
  const unknown = [...new Set([...text].filter((ch) => ch.trim() && !covered(ch.codePointAt(0))))];
  assert.deepEqual(unknown, [], `${screen}: characters the served font lacks`);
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
