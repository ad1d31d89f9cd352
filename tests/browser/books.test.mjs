// Books and role enhance in headless Chromium: a new player opens the worn book from the role
// panel, reads its locked lines, chooses from the book list, is refused a book behind a VIP
// level, and finds training still locked. Screenshots go to TH_TEST_OUTPUT.
//
// TH_GAME_BIN: the game binary; CHROMIUM_PATH: the browser (default: chromium on PATH).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startGameAndBrowser } from './harness.mjs';

const outDir = process.env.TH_TEST_OUTPUT || join(process.cwd(), 'test-output');

let url, page;
let run;

before(async () => {
  mkdirSync(outDir, { recursive: true });
  run = await startGameAndBrowser(['--seed', '1', '--language', 'en'], 'th-books-');
  ({ url, page } = run);
});

after(async () => {
  await run?.stop();
});

// An object by its path under mainCanvas.
const node = (path) => page.locator('.root > ' + path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));
const text = async (path) => (await node(path).innerText()).trim();
const lastToast = () => page.locator('[data-name="ToastPanel"] [data-name="ToastText"]').last();

test('a new player reads the worn book, chooses from the list and finds training locked', async () => {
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
  assert.equal(await text('BookDetailPanel/NameText'), 'Legendary:Six Secret Teachings');
  const detail = await text('BookDetailPanel/DetailText');
  assert.match(detail, /\[1\].*\(\+1 to activate\)/);
  assert.match(detail, /\[2\].*\(\+4 to activate\)/);
  for (const b of ['EnhanceButton', 'EquipButton', 'ResetButton']) assert.ok(await node('BookDetailPanel/' + b).isVisible(), b);
  await page.screenshot({ path: join(outDir, 'books-detail.png') });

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
  assert.equal(await text(rows + '2/BuyButton/Text'), '200Diamonds');
  assert.equal(await text(rows + '2/VipLevelText'), 'VIP5');
  assert.equal(await text(rows + '1/MainText'), 'Attack：40\nLife：40');
  await page.screenshot({ path: join(outDir, 'books-list.png') });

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
