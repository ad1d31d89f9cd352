// Every frame the browser draws shows a screen the game sent: the one before a message or the one
// after it, never half of one. A new player loads and goes from the language panel to the town,
// the adventure and back; a player with a full bag loads, opens the bag and an item's pop, goes
// back, fights and leaves the fight. Meanwhile the page records at every animation frame which
// panels of the canvas are shown and the menu bar's title. The same page reads the game's own
// messages beside the page (a copy of the event stream) into a model of those two things, and each
// recorded frame must be the model's screen after one of the game's frames (its messages of one
// seq), in their order.
//
// TH_GAME_BIN: the game binary; TH_LOOK_SAVE: the tool that fills a data folder's bag.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { startGameAndBrowser } from './harness.mjs';

let run, page;
afterEach(async () => { await run?.stop(); run = null; });

// Runs in the page before its own script.
const recorder = () => {
  const rec = window.__frames = { frames: [], screens: [] };
  const STRIP = /<\/?(color|b|i|size)(=[^<>]*)?>/gi;
  // The screen of the page: the shown panels of the canvas and the title, as a string.
  const screenOf = (panels, title) => JSON.stringify([panels, title]);

  // The model, from the messages.
  const objs = new Map();
  let rootId = null;
  const add = (n, parent) => {
    objs.set(n.id, { name: String(n.name ?? ''), active: n.active !== false, text: n.c?.text?.text, parent, kids: [] });
    objs.get(parent)?.kids.push(n.id);
    for (const c of n.children || []) add(c, n.id);
  };
  const remove = (id) => {
    const o = objs.get(id);
    if (!o) return;
    for (const k of [...o.kids]) remove(k);
    objs.delete(id);
    const p = objs.get(o.parent);
    if (p) p.kids.splice(p.kids.indexOf(id), 1);
  };
  const kidsOf = (o) => o.kids.map((id) => objs.get(id));
  const modelScreen = () => {
    const root = objs.get(rootId);
    if (!root) return 'none';
    const shown = kidsOf(root).filter((o) => o.active);
    const title = kidsOf(shown.find((o) => o.name === 'MenuPanel') || { kids: [] }).find((o) => o.name === 'Title');
    return screenOf(shown.map((o) => o.name), title?.active ? String(title.text ?? '').replace(STRIP, '') : null);
  };
  const apply = (msg) => {
    if (msg.type === 'scene') { objs.clear(); rootId = msg.root.id; add(msg.root, null); }
    for (const op of msg.type === 'changes' ? msg.ops || [] : []) {
      const o = objs.get(op.op === 'add' ? op.parent : op.id);
      if (!o) continue;
      if (op.op === 'add') add(op.node, op.parent);
      else if (op.op === 'remove') remove(op.id);
      else if (op.op === 'set') {
        if (typeof op.name === 'string') o.name = op.name;
        if (typeof op.active === 'boolean') o.active = op.active;
        if (op.c?.text && 'text' in op.c.text) o.text = op.c.text.text;
      }
    }
    rec.screens.push({ seq: msg.seq, screen: modelScreen() });
  };
  const read = async (reader) => {
    const decoder = new TextDecoder();
    let text = '';
    for (;;) {
      const chunk = await reader.read().catch(() => ({ done: true }));
      if (chunk.done) return;
      text += decoder.decode(chunk.value, { stream: true });
      let end;
      while ((end = text.indexOf('\n\n')) >= 0) {
        const data = text.slice(0, end).split('\n').filter((l) => l.startsWith('data:'))
          .map((l) => l.slice(l.startsWith('data: ') ? 6 : 5)).join('\n');
        text = text.slice(end + 2);
        if (data) apply(JSON.parse(data));
      }
    }
  };
  const fetchOf = window.fetch;
  window.fetch = async (...args) => {
    const r = await fetchOf(...args);
    if (!/(^|\/)events\?/.test(String(args[0])) || !r.body) return r;
    const [mine, copy] = r.body.tee();
    read(copy.getReader());
    return new Response(mine, { status: r.status, statusText: r.statusText, headers: r.headers });
  };

  // The screen of every frame, as drawn.
  const shown = (el) => el.checkVisibility({ visibilityProperty: true });
  const pageScreen = () => {
    const root = Array.from(document.querySelectorAll('#stage > .root')).find(shown);
    if (!root) return 'none';
    const panels = Array.from(root.children).filter((c) => c.classList.contains('node') && shown(c));
    const menu = panels.find((p) => p.dataset.name === 'MenuPanel');
    const title = menu && Array.from(menu.children).find((c) => c.dataset.name === 'Title');
    return screenOf(panels.map((p) => p.dataset.name), title && shown(title) ? title.querySelector(':scope > .text')?.textContent ?? '' : null);
  };
  const frame = () => {
    const screen = pageScreen();
    const last = rec.frames[rec.frames.length - 1];
    if (last?.screen !== screen) rec.frames.push({ screen, messages: rec.screens.length });
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
};

const node = (path) => page.locator('.root > ' + path.split('/').map((n) => `[data-name="${n}"]`).join(' > '));

const settle = () => page.waitForTimeout(1500);
// Presses each object and waits for its panel to show.
async function visit(steps) {
  for (const [press, shows] of steps) {
    await node(press).click();
    await node(shows).waitFor({ state: 'visible', timeout: 10000 });
    await settle();
  }
}

// Starts the game (on a folder `prepare` fills), loads the page at a slow phone's pace, at which a
// message takes many frames to apply, plays `play` and checks every frame recorded meanwhile.
async function everyFrameWhole(prepare, play) {
  run = await startGameAndBrowser(['--seed', '3', '--language', 'en'], 'th-frames-', prepare);
  ({ page } = run);
  await page.addInitScript(recorder);
  await (await page.context().newCDPSession(page)).send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await page.goto(run.url);
  await node('MenuPanel').waitFor({ state: 'visible', timeout: 20000 });
  await node('LoadingPanel').waitFor({ state: 'detached', timeout: 20000 });
  await settle();
  await play();

  const { frames, screens } = await page.evaluate(() => window.__frames);
  // The screens after each of the game's frames: after the last message of each seq.
  const sent = [{ screen: 'none', at: 0 }];
  screens.forEach((s, i) => { if (i + 1 === screens.length || screens[i + 1].seq !== s.seq) sent.push({ screen: s.screen, at: i + 1 }); });
  // Each frame is a screen sent since the frame before (a frame may skip some), and the page
  // shows none of them before its message has come.
  const wrong = [];
  let from = 0;
  for (const f of frames) {
    let i = from;
    while (i < sent.length && sent[i].screen !== f.screen) i++;
    if (i < sent.length && sent[i].at <= f.messages) { from = i; continue; }
    const near = sent.filter((s) => s.at <= f.messages).slice(-2).map((s) => s.screen);
    wrong.push(`${f.screen} (the last screens sent: ${near.join(' then ')})`);
  }
  assert.ok(frames.length > 6, 'frames were recorded: ' + frames.map((f) => f.screen).join('\n'));
  assert.deepEqual(wrong, [], 'frames showing half a message');
}

test('every drawn frame of a new game is a screen the game sent, from the language panel to the town', async () => {
  await everyFrameWhole(null, () => visit([
    ['MenuPanel/Buttons/MainButton', 'MainPanel'],
    ['MainPanel/AdventureButton', 'AdventurePanel'],
    ['MenuPanel/Buttons/MainButton', 'MainPanel'],
  ]));
});

test('every drawn frame is a screen the game sent, through a full bag and a fight', async () => {
  const fill = (dir) => execFileSync(process.env.TH_LOOK_SAVE, [dir, 'en', '300'], { stdio: 'ignore' });
  await everyFrameWhole(fill, async () => {
    await visit([['MenuPanel/Buttons/MainButton', 'MainPanel'], ['MenuPanel/Buttons/PacketButton', 'PacketPanel']]);
    // An item's pop over its backdrop, closed by Escape.
    await node('PacketPanel/EquipmentScrollView/Viewport/Content').locator(':scope > .item').first().click();
    const pop = page.locator('.root > .pos-pop:not([hidden])').last();
    await pop.waitFor({ state: 'visible', timeout: 10000 });
    await settle();
    await page.keyboard.press('Escape');
    await pop.waitFor({ state: 'hidden', timeout: 10000 });
    await settle();
    await visit([['MenuPanel/Buttons/MainButton', 'MainPanel'], ['MainPanel/AdventureButton', 'AdventurePanel']]);
    await node('AdventurePanel/AdventureScrollView/Viewport/Content/1').locator(':scope > [data-name="0"]').click();
    await node('FightPanel').waitFor({ state: 'visible', timeout: 10000 });
    await settle();
    await node('FightPanel/ExitButton').click();
    await node('FightPanel').waitFor({ state: 'hidden', timeout: 10000 });
    await settle();
  });
});
