// Plays the stages in headless Chromium with a level-30 player (written through the real store
// by the scenario binary): a dungeon, a tower floor, the chest panel and a mount scout.
// Screenshots go to TH_TEST_OUTPUT.
//
// TH_GAME_BIN: the game binary; TH_SCENARIO_BIN: the scenario test binary; CHROMIUM_PATH: the
// browser (default: chromium on PATH).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startGameAndBrowser, review } from './harness.mjs';

const outDir = process.env.TH_TEST_OUTPUT || join(process.cwd(), 'test-output');

let url, page, run, saveDir;

before(async () => {
  mkdirSync(outDir, { recursive: true });
  assert.ok(process.env.TH_SCENARIO_BIN, 'TH_SCENARIO_BIN names the scenario test binary');
  saveDir = mkdtempSync(join(tmpdir(), 'th-stages-save-'));
  execFileSync(process.env.TH_SCENARIO_BIN, ['--gtest_filter=Stages.WritesTheBrowserTestPlayer'], {
    env: { ...process.env, TH_STAGES_SAVE_OUT: saveDir },
    stdio: 'ignore',
  });
  run = await startGameAndBrowser(['--seed', '1', '--language', 'en'], 'th-stages-', (dir) =>
    cpSync(saveDir, dir, { recursive: true }));
  ({ url, page } = run);
});

after(async () => {
  await run?.stop();
  if (saveDir) rmSync(saveDir, { recursive: true, force: true });
});

const node = (path) => page.locator('.root > ' + path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));
const text = async (path) => (await node(path).innerText()).trim();

async function town() {
  await node('MenuPanel/Buttons/MainButton').click();
  await node('MainPanel').waitFor({ state: 'visible' });
}

// Runs the series that a press started to its end and closes the fight panel.
async function fightToTheEnd() {
  await node('FightPanel').waitFor({ state: 'visible', timeout: 10000 });
  await node('FightPanel/ExitButton').waitFor({ state: 'visible', timeout: 60000 });
}

test('a level-30 player runs a dungeon, climbs a floor, opens the chests and scouts a beast', async () => {
  await page.goto(url);
  await node('MenuPanel').waitFor({ state: 'visible', timeout: 15000 });
  await node('LoadingPanel').waitFor({ state: 'detached', timeout: 15000 });
  await town();
  assert.equal(await text('MenuPanel/Property/LevelText'), '30');

  // A dungeon: the ticket count falls by one and the series ends with its reward line.
  await node('MainPanel/DungeonButton').click();
  await node('DungeonPanel').waitFor({ state: 'visible' });
  const tickets = 'DungeonPanel/NormalScrollView/Normal/CountText';
  assert.equal(await text(tickets), 'x3');
  // The pass count is seen as the panel opens, above the rows rather than under the last one.
  const list = await node('DungeonPanel/NormalScrollView').boundingBox();
  const pass = await node('DungeonPanel/NormalScrollView/Normal').boundingBox();
  assert.ok(pass.y + pass.height <= list.y + list.height, 'the pass lies in the visible part of the list');
  // The two tabs share the row as one segmented switch; the hard tab's lock face fills its tab.
  const hardTab = await node('DungeonPanel/ToggleGroup/HardToggle').boundingBox();
  const face = await node('DungeonPanel/ToggleGroup/HardToggle/Background').boundingBox();
  assert.ok(Math.abs(face.width - hardTab.width) < 2 && Math.abs(face.height - hardTab.height) < 2,
    'the lock face is the tab itself, not a square beside its label');
  await review(page, 'stages-dungeons');
  await node('DungeonPanel/NormalScrollView/Viewport/Content/1/EnterButton').click();
  await fightToTheEnd();
  const log = await node('FightPanel/FightScrollView/Viewport/Content').innerText();
  assert.match(log, /Victory|victory|won/i);
  await review(page, 'stages-dungeon-fight');
  await node('FightPanel/ExitButton').click();
  assert.equal(await text(tickets), 'x2');

  // The repeat runs the two passes left; its count lines ("1/5") read light on the dark log.
  await node('DungeonPanel/AutoToggle').click();
  await node('DungeonPanel/NormalScrollView/Viewport/Content/1/EnterButton').click();
  await fightToTheEnd();
  const ofCount = await node('FightPanel/FightScrollView/Viewport/Content').evaluate((log) => {
    const span = [...log.querySelectorAll('span')].find((s) => /^\/\d+$/.test(s.textContent));
    return span && getComputedStyle(span).color;
  });
  assert.equal(ofCount, 'rgb(244, 234, 212)', 'the "/5" of the count line is drawn light');
  await review(page, 'stages-dungeon-repeat');
  await node('FightPanel/ExitButton').click();
  assert.equal(await text(tickets), 'x0');
  await node('DungeonPanel/AutoToggle').click();

  // The tower: floor 1 climbed.
  await town();
  await node('MainPanel/TowerButton').click();
  await node('TowerPanel').waitFor({ state: 'visible' });
  await node('TowerPanel/NextButton').click();
  await fightToTheEnd();
  await node('FightPanel/ExitButton').click();
  assert.match(await text('TowerPanel/CurrentTowerText'), /: 1$/);
  assert.match(await text('TowerPanel/RewardTowerText'), /^2 /);
  await review(page, 'stages-tower');

  // The chest panel with its three chests and the claim count.
  await town();
  await node('MainPanel/ChestButton').click();
  await node('ChestPanel').waitFor({ state: 'visible' });
  assert.match(await text('ChestPanel/CountText'), /0\/10/);
  assert.equal(await node('ChestPanel/AScrollView/Viewport/Content').locator(':scope > .node').count(), 3);
  await review(page, 'stages-chests');

  // One beast scouted with one unit of food.
  await town();
  await node('MainPanel/MountButton').click();
  await node('MountPanel').waitFor({ state: 'visible' });
  assert.equal(await text('MountPanel/Food/CountText'), 'x10');
  await node('MountPanel/OneButton').click();
  await node('MountPanel/AScrollView/Viewport/Content').locator(':scope > .node').first().waitFor({ state: 'visible' });
  assert.equal(await text('MountPanel/Food/CountText'), 'x9');
  await review(page, 'stages-mounts');
});
