// Books and role enhance in headless Chromium: a new player opens the worn book from the role
// panel, reads its locked lines, chooses from the book list, is refused a book behind a VIP
// level, and finds training still locked; a level-70 player trains, enhances the book, resets
// it and is reborn. Screenshots go to TH_TEST_OUTPUT as books-*.png.
//
// TH_GAME_BIN: the game binary; TH_BOOKS_SAVE: the tool that prepares the level-70 folder;
// CHROMIUM_PATH: the browser (default: chromium on PATH).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startGameAndBrowser, review } from './harness.mjs';

const outDir = process.env.TH_TEST_OUTPUT || join(process.cwd(), 'test-output');

let url, page;
const runs = [];

async function start(prepare) {
  const run = await startGameAndBrowser(['--seed', '2', '--language', 'en'], 'th-books-', prepare);
  runs.push(run);
  ({ url, page } = run);
}

before(() => mkdirSync(outDir, { recursive: true }));
after(async () => { for (const r of runs) await r.stop(); });

// An object by its path under mainCanvas.
const node = (path) => page.locator('.root > ' + path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));
const text = async (path) => (await node(path).innerText()).trim();
const lastToast = () => page.locator('[data-name="ToastPanel"] [data-name="ToastText"]').last();

test('a new player reads the worn book, chooses from the list and finds training locked', async () => {
  await start();
  await page.goto(url);
  await node('MenuPanel').waitFor({ state: 'visible', timeout: 15000 });
  await node('LoadingPanel').waitFor({ state: 'detached', timeout: 15000 });
  await node('MenuPanel/Buttons/RoleButton').click();
  await node('RolePanel').waitFor({ state: 'visible' });

  // Training opens at level 60.
  await node('RolePanel/RoleEnhanceButton').click();
  await lastToast().waitFor({ state: 'visible' });
  assert.match(await lastToast().innerText(), /Lv60/);
  assert.equal(await node('RoleEnhancePanel').isVisible(), false);

  // The worn book's detail: its lines locked until their level, with the three buttons.
  await node('RolePanel/BookButton').click();
  await node('BookDetailPanel').waitFor({ state: 'visible' });
  assert.equal(await text('BookDetailPanel/NameText'), 'Legendary: Six Secret Teachings');
  const detail = await text('BookDetailPanel/DetailText');
  assert.match(detail, /\[1\].*\(\+1 to activate\)/);
  assert.match(detail, /\[2\].*\(\+4 to activate\)/);
  for (const b of ['EnhanceButton', 'EquipButton', 'ResetButton']) assert.ok(await node('BookDetailPanel/' + b).isVisible(), b);
  await review(page, 'books-detail');

  // A reset of a level-0 book is refused.
  await node('BookDetailPanel/ResetButton').click();
  await page.waitForFunction(() => [...document.querySelectorAll('[data-name="ToastText"]')].some((e) => /too low/.test(e.innerText)));

  // Choosing another book: the list with book 1 selected and the others for sale.
  await node('BookDetailPanel/EquipButton').click();
  const rows = 'BookPanel/AScrollView/Viewport/Content/';
  await node('BookPanel').waitFor({ state: 'visible' });
  assert.equal(await node('BookDetailPanel').isVisible(), false);
  assert.equal(await text('MenuPanel/Title'), 'Books');
  assert.equal(await node(rows + '1/BuyButton').isVisible(), false);
  assert.equal(await text(rows + '2/BuyButton/Text'), '200 Diamonds');
  assert.equal(await text(rows + '2/VipLevelText'), 'VIP5');
  assert.equal(await text(rows + '1/MainText'), 'Attack: 40\nLife: 40');
  await review(page, 'books-list');

  // Book 2 needs VIP 5 first.
  await node(rows + '2/BuyButton').click();
  await page.waitForFunction(() => [...document.querySelectorAll('[data-name="ToastText"]')].some((e) => /VIP level too low/.test(e.innerText)));

  // An unowned book's detail is all grey and offers no buttons.
  await node(rows + '3/ItemButton').click();
  await node('BookDetailPanel').waitFor({ state: 'visible' });
  assert.match(await text('BookDetailPanel/DetailText'), /\[1\].*\(\+1 to activate\)/);
  assert.equal(await node('BookDetailPanel/EnhanceButton').isVisible(), false);
  await node('BgButton').click({ position: { x: 10, y: 10 } });  // beside the popup
  await node('BookDetailPanel').waitFor({ state: 'hidden' });
});

test('a level-70 player trains, enhances the worn book, resets it and is reborn', async () => {
  await start((dir) => execFileSync(process.env.TH_BOOKS_SAVE, [dir, 'en'], { stdio: 'ignore' }));
  await page.goto(url);
  await node('MainPanel').waitFor({ state: 'visible', timeout: 15000 });
  await node('MenuPanel/Buttons/RoleButton').click();
  await node('RolePanel').waitFor({ state: 'visible' });

  // One training: 100000 coins and ten of every material; one stat moves.
  await node('RolePanel/RoleEnhanceButton').click();
  await node('RoleEnhancePanel').waitFor({ state: 'visible' });
  assert.equal(await text('MenuPanel/Title'), 'Training');
  assert.equal(await text('RoleEnhancePanel/MoneyText'), '100000');
  assert.match(await text('RoleEnhancePanel/PropertyText'), /^Life: 0\nAttack: 0\n/);
  // Item 29 serves both: ten for the training and sixty for the book.
  assert.equal(await text('RoleEnhancePanel/ScrollView/Viewport/Content/29/CountText'), '70/10');
  assert.equal(await text('RoleEnhancePanel/ScrollView/Viewport/Content/48/CountText'), '10/10');
  await review(page, 'books-role-enhance');
  await node('RoleEnhancePanel/Button').click();
  await page.waitForFunction(() => [...document.querySelectorAll('[data-name="ToastText"]')].some((e) => /[+-]\d+$/.test(e.innerText.trim())));
  assert.equal(await text('MenuPanel/Property/MoneyText'), '90000');
  assert.equal(await text('RoleEnhancePanel/ScrollView/Viewport/Content/48/CountText'), '0/10');
  // A success raises one stat; a failure takes from it, and these all start at 0.
  const toasts = await page.locator('[data-name="ToastText"]').allInnerTexts();
  const trained = toasts.map((t) => t.trim()).find((t) => /[+-]\d+$/.test(t));
  const allZero = /^Life: 0\nAttack: 0\nDefence: 0\nCritical: 0\nCrit Damage: 0$/;
  if (/\+\d+$/.test(trained)) assert.doesNotMatch(await text('RoleEnhancePanel/PropertyText'), allZero);
  else assert.match(await text('RoleEnhancePanel/PropertyText'), allZero);

  // The worn book to level 1 with the rest of the coins.
  await node('MenuPanel/Buttons/RoleButton').click();
  await node('RolePanel/BookButton').click();
  await node('BookDetailPanel/EnhanceButton').click();
  await node('BookEnhancePanel').waitFor({ state: 'visible' });
  assert.equal(await text('BookEnhancePanel/MoneyText'), '90000');
  assert.equal(await text('BookEnhancePanel/ScrollView/Viewport/Content/29/CountText'), '60/60');
  assert.equal(await node('BookEnhancePanel/ScrollView/Viewport/Content/52').isVisible(), false);
  await review(page, 'books-enhance');
  await node('BookEnhancePanel/Button').click();
  await page.waitForFunction(() => /\+1$/.test(document.querySelector('[data-name="RolePanel"] > [data-name="BookButton"] > [data-name="EnhanceText"]')?.innerText.trim() ?? ''));
  assert.equal(await text('MenuPanel/Property/MoneyText'), '0');
  assert.equal(await text('BookEnhancePanel/ScrollView/Viewport/Content/29/CountText'), '0/240');
  await node('BgButton').click({ position: { x: 10, y: 10 } });  // beside the popup
  await node('BookEnhancePanel').waitFor({ state: 'hidden' });

  // The reset shows what comes back and returns it.
  await node('RolePanel/BookButton').click();
  await node('BookDetailPanel/ResetButton').click();
  await node('BookResetPanel').waitFor({ state: 'visible' });
  assert.equal(await text('BookResetPanel/29/CountText'), '60');
  await review(page, 'books-reset');
  await node('BookResetPanel/Button').click();
  await node('BookResetPanel').waitFor({ state: 'hidden' });
  assert.equal(await text('RolePanel/BookButton/EnhanceText'), '+0');

  // Reborn at once: back to level 15.
  assert.equal(await text('MenuPanel/Property/LevelText'), '70');
  await node('RolePanel/RebornButton').click();
  await page.waitForFunction(() => [...document.querySelectorAll('[data-name="ToastText"]')].some((e) => e.innerText.trim() === 'Reborn!'));
  assert.equal(await text('MenuPanel/Property/LevelText'), '15');
  await review(page, 'books-reborn');
});
