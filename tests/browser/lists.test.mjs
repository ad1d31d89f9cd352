// A long list in headless Chromium: a bag of 300 pieces of equipment is scrolled from end to end
// and back. The page draws only the rows in and near the view and hands the elements of rows
// scrolled away to rows coming into view: the DOM stays small, the list keeps its height, each
// row shows its own texts, pictures and choice wherever it is met again, the rows keep the game's
// order, and a row far down, found by its path, opens its own item. The bag closed keeps no
// row elements aside, and opened again it shows its rows as before. Screenshots go to
// TH_TEST_OUTPUT (lists-*.png).
//
// TH_GAME_BIN: the game binary; TH_LOOK_SAVE: the tool that fills a data folder's bag.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startGameAndBrowser, review, scrollToRow } from './harness.mjs';

const outDir = process.env.TH_TEST_OUTPUT || join(process.cwd(), 'test-output');
const bagRows = 300;

let run, page;
const seen = new Map();  // row name -> the row as first met on the way down the bag
before(async () => {
  mkdirSync(outDir, { recursive: true });
  run = await startGameAndBrowser(['--seed', '3', '--language', 'en'], 'th-lists-', (dir) => {
    execFileSync(process.env.TH_LOOK_SAVE, [dir, 'en', String(bagRows)], { stdio: 'ignore' });
  });
  ({ page } = run);
});
after(async () => { await run?.stop(); });

const node = (path) => page.locator('.root > ' + path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));
const bag = 'PacketPanel/EquipmentScrollView/Viewport/Content';

// The rows the list shows once it has settled (the same rows twice, a tenth of a second apart),
// top to bottom: each row's name, id, choice, shown texts and pictures; whether they cover the
// view; the list's scroll height and the page's element count.
async function settled() {
  const look = () => node(bag).evaluate((l) => {
    const scroller = l.closest('.scroll');
    const view = scroller.getBoundingClientRect();
    const rows = Array.from(l.children).filter((c) => c.classList.contains('node'));
    const first = rows[0]?.getBoundingClientRect(), last = rows[rows.length - 1]?.getBoundingClientRect();
    return {
      rows: rows.map((r) => ({
        name: r.dataset.name,
        id: r.dataset.id,
        chosen: r.getAttribute('aria-checked'),
        texts: Array.from(r.querySelectorAll('.text')).filter((t) => t.checkVisibility()).map((t) => t.textContent),
        pictures: Array.from(r.querySelectorAll('.img-layer[data-sprite]')).filter((p) => p.checkVisibility()).map((p) => p.dataset.sprite),
      })),
      covered: !!first && (scroller.scrollTop <= 0 || first.top <= view.top + 1) &&
        (scroller.scrollTop >= scroller.scrollHeight - scroller.clientHeight - 1 || last.bottom >= view.bottom - 1),
      atEnd: scroller.scrollTop >= scroller.scrollHeight - scroller.clientHeight - 1,
      atTop: scroller.scrollTop <= 0,
      height: scroller.scrollHeight,
      elements: document.getElementsByTagName('*').length,
    };
  });
  let was = await look();
  for (let i = 0; i < 50; i++) {
    await page.waitForTimeout(100);
    const now = await look();
    if (JSON.stringify(now) === JSON.stringify(was) && now.covered) return now;
    was = now;
  }
  assert.fail('the list settles with its view covered');
}
const scrollBy = (share) => node(bag).evaluate((l, s) => {
  const scroller = l.closest('.scroll');
  scroller.scrollTop += s * scroller.clientHeight;
}, share);

test('a long list draws the rows near its view, each with its own texts, in the game\'s order', async () => {
  await page.goto(run.url);
  await node('MenuPanel').waitFor({ state: 'visible', timeout: 20000 });
  await node('LoadingPanel').waitFor({ state: 'detached', timeout: 20000 });
  await node('MenuPanel/Buttons/PacketButton').click();
  await node(bag).locator(':scope > .node').first().waitFor({ state: 'visible' });
  const pop = page.locator('.root > .pos-pop:not([hidden])').last();  // the item's kind says which
  const press = async (row) => {
    await row.click();
    await pop.waitFor({ state: 'visible' });
  };
  const close = async () => {
    await page.keyboard.press('Escape');
    await pop.waitFor({ state: 'hidden' });
  };

  // The first row pressed is the bag's chosen one.
  let look = await settled();
  const first = look.rows[0].name;
  await press(node(`${bag}/${first}`));
  await close();

  const order = [];        // the rows' names in the list's order, as far as met
  let most = 0;
  // Each look shows a run of the list's rows; a row met again shows what it showed first, and
  // only the chosen row shows chosen. The rows not drawn keep their room.
  let height = 0;
  const check = (l) => {
    most = Math.max(most, l.elements);
    height ||= l.height;
    assert.equal(l.height, height, 'the list keeps its height');
    assert.ok(l.rows.length < bagRows / 2, `${l.rows.length} rows drawn`);
    for (const r of l.rows) {
      if (seen.has(r.name)) assert.deepEqual(r, seen.get(r.name), `row ${r.name} shows its own texts and pictures`);
      else seen.set(r.name, r);
      assert.equal(r.chosen, r.name === first ? 'true' : 'false', `row ${r.name} shows whether it is chosen`);
    }
    const names = l.rows.map((r) => r.name);
    const at = order.indexOf(names[0]);
    if (order.length) assert.ok(at >= 0, `the rows from ${names[0]} follow on from those met`);
    const run = order.slice(Math.max(at, 0), Math.max(at, 0) + names.length);
    assert.deepEqual(names.slice(0, run.length), run, 'the rows keep their order');
    order.push(...names.slice(run.length));
  };

  check(await settled());
  await review(page, 'lists-bag-top');
  for (let i = 0; i < 200 && !look.atEnd; i++) {
    await scrollBy(0.5);
    check(look = await settled());
  }
  assert.equal(order.length, bagRows, 'every row is met once on the way down');
  assert.equal(new Set(order).size, bagRows);
  await review(page, 'lists-bag-end');
  for (let i = 0; i < 200 && !look.atTop; i++) {
    await scrollBy(-0.5);
    check(look = await settled());
  }
  assert.ok(most < 2500, `the page kept ${most} elements at most`);

  // A row far down, found by its path, opens its own item and becomes the chosen one; the first
  // row, which has no element meanwhile, shows it when it comes back.
  const far = order[bagRows - 20];
  const row = await scrollToRow(page, bag, far);
  const picture = await row.locator(':scope > [data-name="ItemImage"] > .img-layer').getAttribute('data-sprite');
  await press(row);
  assert.equal(await pop.locator(':scope > [data-name="ItemImage"] > .img-layer').getAttribute('data-sprite'), picture,
    'the pressed row\'s item is shown');
  await review(page, 'lists-bag-far-row');
  await close();
  assert.equal(await node(`${bag}/${first}`).count(), 0, 'the first row has no element');
  assert.equal(await row.getAttribute('aria-checked'), 'true');
  assert.equal(await (await scrollToRow(page, bag, first)).getAttribute('aria-checked'), 'false',
    'the first row is no longer the chosen one');
});

// The page's div elements that script holds and that are not in the page, after a full
// collection of its heap: the data-ids of those that belong to a subtree kept aside.
async function keptAside() {
  const cdp = await page.context().newCDPSession(page);
  try {
    await cdp.send('HeapProfiler.collectGarbage');
    const proto = await cdp.send('Runtime.evaluate', { expression: 'HTMLDivElement.prototype' });
    const { objects } = await cdp.send('Runtime.queryObjects', { prototypeObjectId: proto.result.objectId });
    const ids = await cdp.send('Runtime.callFunctionOn', {
      objectId: objects.objectId, returnByValue: true,
      functionDeclaration: 'function () { return this.filter((d) => !d.isConnected && d.dataset.id).map((d) => d.dataset.id); }',
    });
    return ids.result.value;
  } finally {
    await cdp.detach();
  }
}

test('a long list taken out of the page keeps no row elements aside, and shows its rows when it comes back', async () => {
  assert.equal(seen.size, bagRows, 'the bag was scrolled through');
  const rowIds = new Set([...seen.values()].map((r) => r.id));
  await node('MenuPanel/Buttons/MainButton').click();
  await node('MainPanel').waitFor({ state: 'visible' });
  await node(bag).waitFor({ state: 'detached' });
  const kept = await keptAside();
  assert.ok(kept.length > 0, 'hidden panels are kept aside');
  // (The browser itself may still hold an element it last pointed at or focused.)
  const rowsKept = kept.filter((id) => rowIds.has(id));
  assert.ok(rowsKept.length <= 1, `the elements of bag rows ${rowsKept.join(', ')} are kept aside`);

  await node('MenuPanel/Buttons/PacketButton').click();
  await node(bag).locator(':scope > .node').first().waitFor({ state: 'visible' });
  const look = await settled();
  assert.ok(look.rows.length > 0 && look.atTop);
  // (The row chosen meanwhile is the far one.)
  for (const r of look.rows) {
    assert.deepEqual({ ...r, chosen: null }, { ...seen.get(r.name), chosen: null }, `row ${r.name} shows its own texts and pictures again`);
  }
  await review(page, 'lists-bag-again');
});
