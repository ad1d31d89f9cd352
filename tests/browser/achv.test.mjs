// Plays the long game's panels in headless Chromium: the hero panel with its lists, a fight
// until the first batch of missions, the mission and exchange lists, the achievement button's
// gate; and a veteran's 500th kill, its claim and the title it opens. Screenshots go to
// TH_TEST_OUTPUT.
//
// TH_GAME_BIN: the game binary; TH_ACHV_SAVE: the tool that makes a veteran's data folder;
// CHROMIUM_PATH: the browser (default: chromium on PATH).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startGameAndBrowser, review } from './harness.mjs';

const outDir = process.env.TH_TEST_OUTPUT || join(process.cwd(), 'test-output');

let url, page;
let run;

before(async () => {
  mkdirSync(outDir, { recursive: true });
  run = await startGameAndBrowser(['--seed', '7', '--language', 'en'], 'th-achv-');
  ({ url, page } = run);
});

after(async () => {
  await run?.stop();
});

// An object by its path under mainCanvas.
const node = (path) => page.locator('.root > ' + path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));
const text = async (path) => (await node(path).innerText()).trim();
const toasts = () => page.locator('[data-name="ToastPanel"] [data-name="ToastText"]');

test('heroes, a first batch of missions, the exchange and the achievement gate', async () => {
  await page.goto(url);
  await node('MenuPanel').waitFor({ state: 'visible', timeout: 15000 });
  await node('LoadingPanel').waitFor({ state: 'detached', timeout: 15000 });
  await node('MenuPanel/Buttons/MainButton').click();
  await node('MainPanel').waitFor({ state: 'visible' });

  // The achievement button opens at level 7: a new player hears so.
  await node('MainPanel/AhButton').click();
  await toasts().last().waitFor({ state: 'visible' });
  assert.match(await toasts().last().innerText(), /Lv7/);

  // The hero panel: the first general is deployed; the others are locked.
  await node('MenuPanel/Buttons/OtherButton').click();
  await node('HeroPanel').waitFor({ state: 'visible' });
  const liuBei = 'HeroPanel/wScrollView/Viewport/Content/LiuBei';
  await node(liuBei).waitFor({ state: 'visible' });
  assert.equal(await text(liuBei + '/MarkText'), 'Deployed');
  assert.match(await text(liuBei + '/PointText'), /^Loyalty: 0\/10$/);
  assert.equal(await text('HeroPanel/wScrollView/Viewport/Content/HuaXiong/PropertyText'), 'Locked');
  assert.equal(await text('HeroPanel/CountText'), '1/120');
  await review(page, 'achv-heroes');
  await node('HeroPanel/ToggleGroup/SToggle').click();
  await node('HeroPanel/sScrollView').waitFor({ state: 'visible' });
  // A long list's rows come with their pictures, in the frames after the list.
  await node('HeroPanel/sScrollView/Viewport/Content').locator(':scope > .node').nth(10).waitFor();
  assert.ok(await node('HeroPanel/sScrollView/Viewport/Content').locator(':scope > .node').count() > 10);
  await review(page, 'achv-skills');
  await node('HeroPanel/ToggleGroup/HeroGiftToggle').click();
  await node('HeroPanel/HeroGiftScrollView/Viewport/Content/1').waitFor({ state: 'visible' });
  assert.equal(await text('HeroPanel/HeroGiftScrollView/Viewport/Content/1/AhPointText'), 'Unlock 2 generals');
  await review(page, 'achv-hero-gifts');

  // The mission panel starts empty, with the exchange list beside it.
  await node('MenuPanel/Buttons/MissionButton').click();
  await node('MissionPanel').waitFor({ state: 'visible' });
  assert.equal(await node('MissionPanel/AScrollView/Viewport/Content').locator(':scope > .node').count(), 0);
  await node('MissionPanel/ToggleGroup/BToggle').click();
  await node('MissionPanel/BScrollView/Viewport/Content/1').waitFor({ state: 'visible' });
  assert.equal(await node('MissionPanel/BScrollView/Viewport/Content').locator(':scope > .node').count(), 28);
  assert.equal(await text('MissionPanel/BScrollView/Viewport/Content/5/PointText'), 'Mission points: 10');
  await node('MissionPanel/BScrollView/Viewport/Content/5/Button').click();
  // (The toast of an earlier press may still be fading.)
  await assert.doesNotReject(toasts().filter({ hasText: /Not enough mission points!/ }).last().waitFor({ state: 'visible' }));
  await review(page, 'achv-exchange');

  // Fights until a kill hands out the first batch of missions.
  let batch = false;
  for (let series = 0; series < 12 && !batch; series++) {
    await node('MenuPanel/Buttons/MainButton').click();
    await node('MainPanel/AdventureButton').click();
    await node('AdventurePanel/AdventureScrollView/Viewport/Content/1').locator(':scope > [data-name="1"]').click();
    await node('FightPanel').waitFor({ state: 'visible', timeout: 10000 });
    await node('FightPanel/ExitButton').waitFor({ state: 'visible', timeout: 30000 });
    const lines = await node('FightPanel/FightScrollView/Viewport/Content').innerText();
    batch = /Obtained \d+ new missions/.test(lines);
    await node('FightPanel/ExitButton').click();
  }
  assert.ok(batch, 'a batch of missions came within twelve fights');
  await node('MenuPanel/Buttons/MissionButton').click();
  await node('MissionPanel/ToggleGroup/AToggle').click();
  const rows = node('MissionPanel/AScrollView/Viewport/Content').locator(':scope > .node');
  await rows.first().waitFor({ state: 'visible' });
  assert.ok(await rows.count() >= 1);
  assert.match(await rows.first().locator(':scope > [data-name="ExpText"]').innerText(), /^EXP: \d+$/);
  await review(page, 'achv-missions');
});

test('a veteran reaches an achievement, claims it and wears the title it opens', async () => {
  const veteran = await startGameAndBrowser(['--seed', '3', '--language', 'en'], 'th-achv-veteran-', (dir) => {
    execFileSync(process.env.TH_ACHV_SAVE, [dir, 'en'], { stdio: 'ignore' });
  });
  const p = veteran.page;
  const at = (path) => p.locator('.root > ' + path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));
  const say = async (path) => (await at(path).innerText()).trim();
  try {
    await p.goto(veteran.url);
    await at('MainPanel').waitFor({ state: 'visible', timeout: 15000 });
    assert.equal(await say('MenuPanel/Property/LevelText'), '20');

    // One fight: the 500th kill is announced.
    await at('MainPanel/AdventureButton').click();
    await at('AdventurePanel/AdventureScrollView/Viewport/Content/1').locator(':scope > [data-name="0"]').click();
    await at('FightPanel/ExitButton').waitFor({ state: 'visible', timeout: 30000 });
    assert.match(await at('FightPanel/FightScrollView/Viewport/Content').innerText(), /New achievement \[Defeat 500 enemies\]/);
    await at('FightPanel/ExitButton').click();

    // The achievement panel: the combat list carries the reached row; its claim pays 10.
    await at('MenuPanel/Buttons/MainButton').click();
    await at('MainPanel/AhButton/MarkRed').waitFor({ state: 'visible' });  // its red dot
    await at('MainPanel/AhButton').click();
    await at('AhPanel').waitFor({ state: 'visible' });
    await at('AhPanel/ToggleGroup/AhToggle6').click();
    const row = 'AhPanel/AhScrollView6/Viewport/Content/79';
    await at(row + '/Button').waitFor({ state: 'visible' });
    assert.equal(await say(row + '/DoneText'), 'Achieved');
    await review(p, 'achv-achievements');
    const diamonds = Number(await say('MenuPanel/Property/GoldText'));
    await at(row + '/Button').click();
    await at(row + '/Button').waitFor({ state: 'hidden' });
    assert.equal(await say('AhPanel/CountText'), '10');
    assert.equal(Number(await say('MenuPanel/Property/GoldText')), diamonds + 10);

    // The level-10 achievement brings the points to 20: the first title opens and is worn.
    await at('AhPanel/ToggleGroup/AhToggle3').click();
    await at('AhPanel/AhScrollView3/Viewport/Content/25/Button').click();
    // The claim reaches the page with the next frame.
    await p.waitForFunction(() =>
      document.querySelector('.root > [data-name="AhPanel"] > [data-name="CountText"]')?.innerText.trim() === '20');
    assert.equal(await say('AhPanel/CountText'), '20');
    await at('AhPanel/ToggleGroup/TitleToggle').click();
    const title = 'AhPanel/TitleScrollView/Viewport/Content/1';
    await at(title).waitFor({ state: 'visible' });
    await at(title).click();
    await p.waitForTimeout(300);
    assert.equal(await say('MenuPanel/Property/TitleText'), 'Recruit');
    await review(p, 'achv-titles');
  } finally {
    await veteran.stop();
  }
});
