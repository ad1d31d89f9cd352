// The settings panel in headless Chromium: music off and on, and a language change that reloads
// the game with every text in the other language. Screenshots go to TH_TEST_OUTPUT.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startGameAndBrowser, review } from './harness.mjs';

const outDir = process.env.TH_TEST_OUTPUT || join(process.cwd(), 'test-output');
let run, page;

before(async () => {
  mkdirSync(outDir, { recursive: true });
  run = await startGameAndBrowser(['--seed', '1', '--language', 'en'], 'th-settings-');
  page = run.page;
});

after(async () => {
  await run?.stop();
});

const node = (path) => page.locator('.root > ' + path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));

test('the settings switch the music and change the language of every text', async () => {
  await page.goto(run.url);
  await node('MenuPanel').waitFor({ state: 'visible', timeout: 30000 });
  await node('LoadingPanel').waitFor({ state: 'detached', timeout: 30000 });
  await node('MenuPanel/Buttons/MainButton').click();
  await node('MainPanel/MoreButton').click();
  await node('SettingPanel').waitFor({ state: 'visible' });
  assert.match(await node('SettingPanel/EmailText').innerText(), /^Email: /);
  assert.equal((await node('SettingPanel/LanguageButton/Text').innerText()).trim(), 'Language');
  await node('SettingPanel/MusicToggle').click();
  await node('SettingPanel/MusicToggle').click();
  await review(page, 'settings-en');

  await node('SettingPanel/LanguageButton').click();
  await node('LanguagePanel').waitFor({ state: 'visible' });
  await review(page, 'settings-languages');
  await node('LanguagePanel/ScrollView/Viewport/Content/zh').click();
  // The game reloads in Chinese: the menu bar's town tab is the first text to show it.
  await page.waitForFunction(() => {
    const el = document.querySelector('.root > [data-name="MenuPanel"] > [data-name="Buttons"] > [data-name="MainButton"]');
    return el && el.innerText.includes('主城');
  }, null, { timeout: 30000 });
  await node('LoadingPanel').waitFor({ state: 'detached', timeout: 30000 });
  // The reloaded game asks for its notice again; without a server the player closes the message.
  const noticeShown = await node('MessagePanel').waitFor({ state: 'visible', timeout: 10000 }).then(() => true, () => false);
  if (noticeShown) await page.locator('.root > [data-name="BgButton"]').click({ position: { x: 4, y: 4 } });
  await node('MenuPanel/Buttons/MainButton').click();
  await node('MainPanel/MoreButton').click();
  await node('SettingPanel').waitFor({ state: 'visible' });
  assert.equal((await node('SettingPanel/LanguageButton/Text').innerText()).trim(), '语言');
  await review(page, 'settings-zh');
});
