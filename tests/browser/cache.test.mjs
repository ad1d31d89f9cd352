// A second page load fetches nothing static: the page and the list of names come again, every
// font, picture, clip, script and style comes from the browser's cache by its hashed name. The
// bytes of both loads (the event stream aside: that is the game, not the page) are printed as
// the page's caching figure. The whole font waits until a text needs a glyph outside the cut.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { startGameAndBrowser } from './harness.mjs';

const runs = [];
after(async () => { for (const r of runs) await r.stop(); });

const node = (page, path) => page.locator('.root > ' + path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));

// Every response of the page while `load` runs: its URL path, whether it came over the network,
// and the bytes that did.
async function watch(page, load) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  const seen = new Map();
  const entry = (id) => { if (!seen.has(id)) seen.set(id, { path: '', network: true, bytes: 0 }); return seen.get(id); };
  // The memory cache is told before the response, the disk cache with it.
  cdp.on('Network.requestServedFromCache', (e) => { entry(e.requestId).network = false; });
  cdp.on('Network.responseReceived', (e) => {
    const r = entry(e.requestId);
    r.path = new URL(e.response.url).pathname;
    if (e.response.fromDiskCache || e.response.fromPrefetchCache || e.response.fromServiceWorker) r.network = false;
    r.status = e.response.status;
    r.cacheControl = e.response.headers['Cache-Control'] || e.response.headers['cache-control'] || '';
  });
  cdp.on('Network.loadingFinished', (e) => { entry(e.requestId).bytes = e.encodedDataLength; });
  await load();
  await cdp.detach();
  const all = [...seen.values()].filter((r) => r.path && r.path !== '/events');
  return { all, bytes: all.reduce((n, r) => n + (r.network ? r.bytes : 0), 0) };
}

const uncached = new Set(['/', '/index.html', '/media', '/input']);

test('a second page load takes every static file from the cache', async () => {
  const run = await startGameAndBrowser(['--seed', '3', '--language', 'en'], 'th-cache-');
  runs.push(run);
  const { page, url } = run;
  const town = async () => {
    // From another page, as a player comes back: the same address twice in a row is a reload.
    await page.goto('about:blank');
    await page.goto(url);
    await node(page, 'MenuPanel').waitFor({ state: 'visible', timeout: 20000 });
    await node(page, 'LoadingPanel').waitFor({ state: 'detached', timeout: 20000 });
    await node(page, 'MenuPanel/Buttons/MainButton').click();
    await node(page, 'MainPanel').waitFor({ state: 'visible' });
    await page.waitForFunction(() => document.documentElement.classList.contains('game-font'), null, { timeout: 10000 });
    await page.waitForTimeout(1500);
  };

  const first = await watch(page, town);
  const statics = first.all.filter((r) => !uncached.has(r.path));
  assert.ok(statics.some((r) => r.path.startsWith('/sprites/')) && statics.some((r) => r.path.startsWith('/fonts/')),
    'the first load fetched pictures and the font: ' + statics.map((r) => r.path).join(' '));
  const unkept = statics.filter((r) => !/^public, max-age=\d+, immutable$/.test(r.cacheControl)).map((r) => r.path);
  assert.deepEqual(unkept, [], 'static files sent without a long cache life');
  assert.ok(!statics.some((r) => r.path.startsWith('/fonts/game-sans.')), 'the whole font waited for a glyph outside the cut');

  const second = await watch(page, town);
  const fetched = second.all.filter((r) => r.network && !uncached.has(r.path)).map((r) => JSON.stringify(r));
  assert.deepEqual(fetched, [], 'static files fetched again by the second load');
  const share = second.bytes / first.bytes;
  console.log(`page caching: the second load fetched ${second.bytes} bytes, the first ${first.bytes} ` +
    `(${(100 * share).toFixed(1)} %, goal at most 5 %)`);
  assert.ok(share <= 0.05, `the second load fetched ${(100 * share).toFixed(1)} % of the first`);

  // A name outside the game's texts brings the whole face in.
  const faces = await page.evaluate(async () => {
    await document.fonts.load('14px GameSans', '龘');
    return [...document.fonts].filter((f) => f.family === 'GameSans').map((f) => f.status);
  });
  assert.deepEqual(faces, ['loaded', 'loaded']);
});
