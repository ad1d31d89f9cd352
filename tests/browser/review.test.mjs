// The review itself: texts that do not read, put on the town screen of a running game, are each
// reported at both sizes, and a screen without them is not.
//
// TH_GAME_BIN: the game binary; CHROMIUM_PATH: the browser (default: chromium on PATH).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startGameAndBrowser, reviewFindings } from './harness.mjs';

let run;

before(async () => {
  run = await startGameAndBrowser(['--seed', '1', '--language', 'en'], 'th-review-');
});

after(async () => {
  await run?.stop();
});

// A panel drawn the way the page draws objects (a node holding a text), with texts that do not
// read: faint grey on grey, a line wider than the box that clips it, a word broken mid-word, a
// text with a box of its own panel drawn over it, a faint row that cannot be chosen, light text on
// paper with a faint edge. A faint button that cannot be pressed is drawn so on purpose; light
// text with a whole dark edge reads.
function addFaults() {
  const sheet = new CSSStyleSheet();
  sheet.replaceSync(`
    [data-name="Faults"] { position: absolute; left: 20px; top: 120px; width: 300px; height: 200px; z-index: 50; background: #555; }
    [data-name="Faults"] > .node { position: absolute; left: 10px; font: 16px sans-serif; }
    [data-name="Faint"] { top: 10px; width: 200px; height: 24px; color: #8a8a8a; }
    [data-name="Clipped"] { top: 60px; width: 60px; height: 24px; overflow: hidden; color: #fff; }
    [data-name="Clipped"] .text { white-space: nowrap; }
    [data-name="Broken"] { top: 110px; width: 40px; height: 60px; color: #fff; word-break: break-all; }
    [data-name="Covered"] { top: 10px; left: 220px !important; width: 70px; height: 24px; color: #fff; }
    [data-name="Cover"] { top: 5px; left: 215px !important; width: 80px; height: 34px; background: #555; }
    [data-name="Locked"], [data-name="Off"] { left: 120px !important; width: 160px; height: 24px; color: #8a8a8a; }
    [data-name="Locked"] { top: 60px; }
    [data-name="Off"] { top: 110px; }
    [data-name="Haloed"], [data-name="Outlined"] { left: 120px !important; width: 170px; height: 24px; background: #efe5cf; color: #fff; }
    [data-name="Haloed"] { top: 142px; text-shadow: 0 0 1px rgba(0, 0, 0, 0.9), 0 0 2px rgba(0, 0, 0, 0.6); }
    [data-name="Under"] { top: 250px; width: 200px; height: 24px; background: #efe5cf; color: #1d1a14; }
    [data-name="Toasts"] { position: absolute; left: 20px; top: 380px; width: 300px; height: 30px; z-index: 60; }
    [data-name="Toasts"] > .toast { position: absolute; left: 20px; top: 0; color: #fff; }
    [data-name="Outlined"] { top: 170px; text-shadow: -1px -1px #000, 0 -1px #000, 1px -1px #000, -1px 0 #000, 1px 0 #000, -1px 1px #000, 0 1px #000, 1px 1px #000; }
  `);
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
  const node = (name, text, cls = '') => {
    const n = document.createElement('div');
    n.className = 'node ' + cls;
    n.dataset.name = name;
    if (text) {
      const span = document.createElement('span');
      span.className = 'text';
      span.textContent = text;
      n.append(span);
    }
    return n;
  };
  const panel = node('Faults');
  panel.append(node('Faint', 'Faint words'), node('Clipped', 'A line longer than its box'), node('Broken', 'Strongbox'),
    node('Covered', 'Hidden'), node('Cover'), node('Locked', 'Locked row', 'toggle list-row'), node('Off', 'Faint button', 'button'),
    node('Haloed', 'Light on light'), node('Outlined', 'Light with an edge'));
  for (const name of ['Locked', 'Off']) panel.querySelector(`[data-name="${name}"]`).setAttribute('aria-disabled', 'true');
  // A toast of a layer above, over the lower half of a text: what is beneath it is hidden there.
  panel.append(node('Under', 'Beneath a toast'));
  const toasts = node('Toasts');
  toasts.append(node('Toast', 'A toast', 'toast'));
  document.querySelector('#stage .root').append(panel, toasts);
}

test('the review reports faint, clipped, broken and covered texts, a faint locked row and a faint edge', async () => {
  const { page, url } = run;
  await page.goto(url);
  const node = (path) => page.locator('.root > ' + path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));
  await node('MenuPanel').waitFor({ state: 'visible', timeout: 15000 });
  await node('LoadingPanel').waitFor({ state: 'detached', timeout: 15000 });
  await node('MenuPanel/Buttons/MainButton').click();
  await node('MainPanel').waitFor({ state: 'visible' });
  const before = await reviewFindings(page);
  await page.evaluate(addFaults);
  const found = await reviewFindings(page);
  const ours = found.filter((p) => p.includes('(Faults/'));
  // The town's texts beneath the panel are hidden there, not faults; so is the text beneath the
  // toast, and the toast reads.
  assert.deepEqual(found.filter((p) => !p.includes('(Faults/')), before);
  for (const width of [360, 1280]) {
    const at = ours.filter((p) => p.startsWith(`${width}px: `));
    assert.ok(at.some((p) => /"Faint words" \(Faults\/Faint\) reads [0-9.]+:1/.test(p)), `${width}: the faint text: ${at.join('; ')}`);
    assert.ok(at.some((p) => /"A line longer than its box" \(Faults\/Clipped\) is cut off/.test(p)), `${width}: the clipped text: ${at.join('; ')}`);
    assert.ok(at.some((p) => /"Strongbox" \(Faults\/Broken\) is broken across lines/.test(p)), `${width}: the broken word: ${at.join('; ')}`);
    assert.ok(at.some((p) => /"Hidden" \(Faults\/Covered\) does not show/.test(p)), `${width}: the covered text: ${at.join('; ')}`);
    assert.ok(at.some((p) => /"Locked row" \(Faults\/Locked\) reads/.test(p)), `${width}: the locked row: ${at.join('; ')}`);
    assert.ok(at.some((p) => /"Light on light" \(Faults\/Haloed\) reads/.test(p)), `${width}: the faint edge: ${at.join('; ')}`);
  }
  // Nothing else of the fixture is reported: the faint button is left out; the clipped line and
  // the broken word are white on grey and the light text with a whole edge on paper, which read.
  assert.equal(ours.length, 12, ours.join('\n'));
});
