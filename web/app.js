// Draws the game's scene tree and sends back what the player does.
// The page holds no game rule: it renders what the scene says, applies the changes by node id
// and posts inputs. Game text is never parsed as HTML: rich text is turned into DOM nodes.
'use strict';

// Read first, run after the browser's first frame (the "Connecting…" line): on a slow phone,
// reading and running the page in the same frame as the first drawing makes one long frame.
const tavrinPage = () => {
  const token = new URLSearchParams(location.search).get('token') || '';
  const auth = 'token=' + encodeURIComponent(token);
  const stage = document.getElementById('stage');
  const statusBox = document.getElementById('status');

  const nodes = new Map();     // node id -> entry
  let rootEntry = null;
  let stopped = false;
  let stream = null;  // the reader of the event stream
  let media = { sprites: new Set(), audio: new Set(), hashes: {} };

  // ---------------------------------------------------------------- inputs

  // Inputs go out one at a time so that the game sees them in the order the player made them.
  const outbox = [];
  let sending = false;

  function send(msg) {
    if (stopped) return;
    outbox.push(msg);
    pump();
  }

  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

  async function pump() {
    if (sending) return;
    sending = true;
    let failures = 0;
    while (outbox.length && !stopped) {
      try {
        const r = await fetch('input?' + auth, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify(outbox[0]),
        });
        if (r.status === 503 && failures < 50) { failures++; await sleep(50); continue; }
        outbox.shift();
        failures = 0;
      } catch (e) {
        if (++failures >= 3) { outbox.length = 0; break; }
        await sleep(300);
      }
    }
    sending = false;
  }

  // ---------------------------------------------------------------- rich text

  const NAMED_COLORS = {
    red: '#ff0000', green: '#008000', blue: '#0000ff', yellow: '#ffff00', white: '#ffffff',
    black: '#000000', orange: '#ffa500', purple: '#800080', grey: '#808080', gray: '#808080',
    cyan: '#00ffff', aqua: '#00ffff', magenta: '#ff00ff', fuchsia: '#ff00ff', brown: '#a52a2a',
    lime: '#00ff00', navy: '#000080', olive: '#808000', silver: '#c0c0c0', teal: '#008080',
    maroon: '#800000', darkblue: '#0000a0', lightblue: '#add8e6',
  };

  function cssColorFromTag(v) {
    const s = v.trim().replace(/^"(.*)"$/, '$1');
    if (/^#([0-9a-f]{3}|[0-9a-f]{4}|[0-9a-f]{6}|[0-9a-f]{8})$/i.test(s)) return s;
    const named = NAMED_COLORS[s.toLowerCase()];
    return named || null;
  }

  const TAG = /<(\/?)(color|b|i|size)(?:=([^<>]*))?>/gi;

  function luminance(css) {
    let h = css.slice(1);
    if (h.length === 3 || h.length === 4) h = [...h.slice(0, 3)].map((c) => c + c).join('');
    const [r, g, b] = [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16) / 255);
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  }

  // The scene's plain colours are drawn in the page's palette (style.css, --ink-*), which a dark
  // or light box redefines so that a run reads on it: red, grey, green, purple, blue, black and
  // the scene's light ink.
  const PALETTE = {
    '#ff0000': 'red', '#808080': 'grey', '#008000': 'green', '#800080': 'purple', '#0000ff': 'blue',
    '#000000': 'black', '#f5eddb': 'light',
  };
  const ink = (css) => {
    const hex = css.toLowerCase().replace(/^(#[0-9a-f]{6})ff$/, '$1');
    return PALETTE[hex] ? `var(--ink-${PALETTE[hex]}, ${css})` : css;
  };
  const hexOf = (c) => '#' + c.slice(0, 3).map((v) => Math.round(Math.min(1, Math.max(0, Number(v) || 0)) * 255).toString(16).padStart(2, '0')).join('');

  // Appends `text` to `parent` as text nodes and styled spans. Tags that do not match or do not
  // parse stay as literal text, so a stray "<" in a player's name shows as typed.
  function renderRichText(parent, text) {
    const stack = [{ el: parent, tag: null }];
    const top = () => stack[stack.length - 1].el;
    const literal = (s) => { if (s) top().appendChild(document.createTextNode(s)); };
    let last = 0;
    TAG.lastIndex = 0;
    let m;
    while ((m = TAG.exec(text)) !== null) {
      literal(text.slice(last, m.index));
      last = TAG.lastIndex;
      const closing = m[1] === '/';
      const tag = m[2].toLowerCase();
      const arg = m[3];
      if (closing) {
        if (arg === undefined && stack.length > 1 && stack[stack.length - 1].tag === tag) stack.pop();
        else literal(m[0]);
        continue;
      }
      let span = null;
      if (tag === 'b' || tag === 'i') {
        if (arg === undefined) {
          span = document.createElement(tag);
        }
      } else if (tag === 'color') {
        const c = arg === undefined ? null : cssColorFromTag(arg);
        if (c) {
          span = document.createElement('span');
          span.style.color = ink(c);
          // Grade colours are light (white, yellow...): an ink edge keeps them readable on paper.
          if (luminance(c) > 0.6) span.className = 'light-ink';
          // Black runs are marked, so that a dark panel can draw them light.
          else if (luminance(c) < 0.1) span.className = 'dark-ink';
        }
      } else if (tag === 'size') {
        const n = arg === undefined ? NaN : Number(arg.trim());
        if (Number.isFinite(n) && n > 0) {
          span = document.createElement('span');
          // Sizes are authored for a large canvas; keep them readable and inside the box.
          span.style.fontSize = Math.min(48, Math.max(8, n * 0.6)) + 'px';
        }
      }
      if (!span) { literal(m[0]); continue; }
      top().appendChild(span);
      stack.push({ el: span, tag });
    }
    literal(text.slice(last));
  }

  // ---------------------------------------------------------------- helpers

  function cssColor(c, fallback) {
    if (!Array.isArray(c) || c.length < 3) return fallback;
    const ch = (v) => Math.round(Math.min(1, Math.max(0, Number(v) || 0)) * 255);
    const a = c.length > 3 ? Math.min(1, Math.max(0, Number(c[3]) || 0)) : 1;
    return `rgba(${ch(c[0])}, ${ch(c[1])}, ${ch(c[2])}, ${a})`;
  }

  // Resource paths become URL paths segment by segment; anything odd is treated as missing.
  function mediaPath(p) {
    if (typeof p !== 'string' || !p) return null;
    const parts = p.split('/');
    if (parts.some((s) => !s || s === '.' || s === '..')) return null;
    return p;
  }
  const urlPath = (p) => p.split('/').map(encodeURIComponent).join('/');
  // The URL of a file of the page's folder: by its content-hashed name when the game listed
  // one (the browser keeps those for good), else by its plain path (fetched every time).
  function assetUrl(path) {
    const hash = media.hashes[path];
    return urlPath(hash ? path.replace(/(\.[^./]*)?$/, `.${hash}$1`) : path) + '?' + auth;
  }
  // The shipped file of a sprite path: the first extension that exists, as the game looks them up.
  function spriteFile(path) {
    for (const ext of ['.png', '.webp', '.jpg', '.svg']) if (media.sprites.has(path + ext)) return path + ext;
    return null;
  }

  function insertPart(e, part) {
    // Component parts come before the child nodes so that children draw over them.
    const firstChild = Array.from(e.el.children).find((c) => c.classList.contains('node'));
    e.el.insertBefore(part, firstChild || null);
  }

  // ---------------------------------------------------------------- components

  const renderers = {
    text(e) {
      const d = e.c.text;
      let span = e.parts.text;
      if (!span) { span = document.createElement('span'); span.className = 'text'; insertPart(e, span); e.parts.text = span; }
      const text = String(d.text ?? '');
      // A changed plain text (a count, a life total) is its one text node's data: no node comes
      // or goes, so only that line is laid out again.
      if (e.parts.shownText !== text) {
        if (!text.includes('<') && text && span.childNodes.length === 1 && span.firstChild.nodeType === Node.TEXT_NODE) span.firstChild.data = text;
        else { span.replaceChildren(); renderRichText(span, text); }
        e.parts.shownText = text;
      }
      // Opaque black is every text's colour unless the scene data says otherwise: such a text
      // takes the ink of where it stands (light on the dark bars); an authored colour stays.
      const opaque = Array.isArray(d.color) && d.color.length >= 3 && Number(d.color[3] ?? 1) >= 1;
      const black = opaque && d.color.slice(0, 3).every((v) => Number(v) === 0);
      span.style.color = black ? '' : opaque ? ink(hexOf(d.color)) : cssColor(d.color, '');
      span.style.textAlign = ['left', 'center', 'right'].includes(d.align) ? d.align : '';
    },

    image(e) {
      const d = e.c.image;
      let layer = e.parts.image;
      if (!layer) {
        layer = document.createElement('div');
        layer.className = 'img-layer';
        insertPart(e, layer);
        e.parts.image = layer;
        e.el.classList.add('has-image');
      }
      const tint = cssColor(d.color, 'rgba(255,255,255,1)');
      const path = mediaPath(d.sprite);
      const file = path ? spriteFile(path) : null;
      layer.replaceChildren();
      // A tint darker than white marks the object (locked features are drawn grey); a missing
      // picture lets the object's own look (a button's face) stand in for it.
      const rgb = Array.isArray(d.color) ? d.color.slice(0, 3).map(Number) : [1, 1, 1];
      e.el.classList.toggle('tinted', rgb.some((v) => v < 1));
      layer.classList.toggle('noart', !(file && media.sprites.has(file)));
      if (file && media.sprites.has(file)) {
        const url = `url("${assetUrl('sprites/' + file)}")`;
        layer.classList.remove('placeholder');
        layer.style.backgroundColor = '';
        layer.style.backgroundImage = url;
        const alpha = Array.isArray(d.color) && d.color.length > 3 ? Number(d.color[3]) : 1;
        layer.style.opacity = String(Math.min(1, Math.max(0, alpha || 0)));
        const white = Array.isArray(d.color) && d.color.slice(0, 3).every((v) => Number(v) >= 1);
        if (!white) {
          const overlay = document.createElement('div');
          overlay.className = 'img-tint';
          overlay.style.backgroundColor = cssColor([...(d.color || []).slice(0, 3), 1], 'transparent');
          overlay.style.maskImage = url;
          overlay.style.webkitMaskImage = url;
          layer.appendChild(overlay);
        }
      } else {
        // No picture: a box in the tint colour stands in for it.
        layer.classList.toggle('placeholder', !!path);
        layer.style.backgroundImage = '';
        layer.style.opacity = '';
        layer.style.backgroundColor = tint;
      }
      // A box without a picture gives its texts the ink that reads on it.
      const box = !(file && media.sprites.has(file)) && !path && Array.isArray(d.color) && d.color.length >= 3 && Number(d.color[3] ?? 1) >= 0.6;
      const shade = box ? luminance(hexOf(d.color)) : null;
      e.el.classList.toggle('on-dark', box && shade < 0.4);
      e.el.classList.toggle('on-light', box && shade >= 0.4);
      layer.classList.toggle('animated', !!d.animator);
      if (path) layer.dataset.sprite = d.sprite; else delete layer.dataset.sprite;
    },

    button(e) {
      const d = e.c.button;
      e.el.classList.add('button');
      e.el.setAttribute('role', 'button');
      e.el.tabIndex = d.interactable === false ? -1 : 0;
      e.el.setAttribute('aria-disabled', d.interactable === false ? 'true' : 'false');
    },

    toggle(e) {
      const d = e.c.toggle;
      e.el.classList.add('toggle');
      e.el.setAttribute('role', 'checkbox');
      e.el.tabIndex = d.interactable === false ? -1 : 0;
      e.el.setAttribute('aria-checked', d.isOn ? 'true' : 'false');
      e.el.setAttribute('aria-disabled', d.interactable === false ? 'true' : 'false');
      e.el.classList.toggle('on', !!d.isOn);
      let mark = e.parts.toggle;
      if (!mark) { mark = document.createElement('span'); mark.className = 'toggle-mark'; insertPart(e, mark); e.parts.toggle = mark; }
    },

    group() {},

    slider(e) {
      const d = e.c.slider;
      let bar = e.parts.slider;
      if (!bar) {
        bar = document.createElement('div');
        bar.className = 'slider';
        bar.setAttribute('role', 'slider');
        bar.tabIndex = 0;
        const fill = document.createElement('div');
        fill.className = 'slider-fill';
        bar.appendChild(fill);
        insertPart(e, bar);
        e.parts.slider = bar;
        wireSlider(e, bar);
      }
      const min = Number(d.min) || 0, max = Number(d.max) || 0, v = Number(d.value) || 0;
      const share = max > min ? Math.min(1, Math.max(0, (v - min) / (max - min))) : 0;
      bar.firstChild.style.width = (share * 100) + '%';
      bar.setAttribute('aria-valuemin', String(min));
      bar.setAttribute('aria-valuemax', String(max));
      bar.setAttribute('aria-valuenow', String(v));
    },

    dropdown(e) {
      const d = e.c.dropdown;
      let sel = e.parts.dropdown;
      if (!sel) {
        sel = document.createElement('select');
        sel.className = 'dropdown';
        sel.addEventListener('change', () => send({ kind: 'choose', id: e.id, index: sel.selectedIndex }));
        sel.addEventListener('click', (ev) => ev.stopPropagation());
        insertPart(e, sel);
        e.parts.dropdown = sel;
      }
      const options = Array.isArray(d.options) ? d.options.map(String) : [];
      const current = Array.from(sel.options).map((o) => o.textContent);
      if (current.length !== options.length || current.some((t, i) => t !== options[i])) {
        sel.replaceChildren(...options.map((t) => { const o = document.createElement('option'); o.textContent = t; return o; }));
      }
      sel.selectedIndex = Number.isInteger(d.value) && d.value >= 0 && d.value < options.length ? d.value : -1;
    },

    input(e) {
      const d = e.c.input;
      let field = e.parts.input;
      if (!field) {
        field = document.createElement('input');
        field.className = 'input';
        field.autocomplete = 'off';
        field.spellcheck = false;
        wireInput(e, field);
        insertPart(e, field);
        e.el.classList.add('has-input');
        e.parts.input = field;
      }
      field.type = d.password ? 'password' : 'text';
      // While the player is typing, the field keeps what they typed.
      if (!(document.activeElement === field && field.dataset.dirty === '1')) field.value = String(d.text ?? '');
    },

    scroll(e) { e.el.classList.add('scroll'); },

    layout(e) {
      const d = e.c.layout || {};
      const el = e.el;
      for (const c of Array.from(el.classList)) {
        if (c.startsWith('pos-') || c.startsWith('dir-') || e.extraClasses?.has(c)) el.classList.remove(c);
      }
      if (['fill', 'pop', 'top', 'bottom'].includes(d.pos)) el.classList.add('pos-' + d.pos);
      if (['column', 'row', 'grid'].includes(d.dir)) el.classList.add('dir-' + d.dir);
      e.extraClasses = new Set();
      if (typeof d.cls === 'string') {
        for (const c of d.cls.split(/\s+/)) {
          if (/^[A-Za-z][A-Za-z0-9_-]*$/.test(c) && c !== 'node') { el.classList.add(c); e.extraClasses.add(c); }
        }
      }
      el.style.width = ''; el.style.height = '';
      if (Array.isArray(d.size)) {
        const [w, h] = d.size.map(Number);
        if (w > 0) el.style.width = w + 'px';
        if (h > 0) el.style.height = h + 'px';
        el.classList.toggle('sized', w > 0 || h > 0);
      } else el.classList.remove('sized');
    },
  };

  function wireSlider(e, bar) {
    const valueAt = (clientX) => {
      const d = e.c.slider;
      const r = bar.getBoundingClientRect();
      const share = r.width > 0 ? Math.min(1, Math.max(0, (clientX - r.left) / r.width)) : 0;
      return Number(d.min) + share * (Number(d.max) - Number(d.min));
    };
    let dragging = false;
    let lastSent = 0;
    bar.addEventListener('pointerdown', (ev) => {
      ev.stopPropagation();
      dragging = true;
      bar.setPointerCapture?.(ev.pointerId);
      send({ kind: 'slide', id: e.id, value: valueAt(ev.clientX) });
    });
    bar.addEventListener('pointermove', (ev) => {
      if (!dragging) return;
      const now = performance.now();
      if (now - lastSent < 60) return;
      lastSent = now;
      send({ kind: 'slide', id: e.id, value: valueAt(ev.clientX) });
    });
    const end = (ev) => {
      if (!dragging) return;
      dragging = false;
      send({ kind: 'slide', id: e.id, value: valueAt(ev.clientX) });
    };
    bar.addEventListener('pointerup', end);
    bar.addEventListener('pointercancel', () => { dragging = false; });
    bar.addEventListener('click', (ev) => ev.stopPropagation());
    bar.addEventListener('keydown', (ev) => {
      const d = e.c.slider;
      const step = (Number(d.max) - Number(d.min)) / 10;
      let v = null;
      if (ev.key === 'ArrowRight' || ev.key === 'ArrowUp') v = Math.min(Number(d.max), Number(d.value) + step);
      if (ev.key === 'ArrowLeft' || ev.key === 'ArrowDown') v = Math.max(Number(d.min), Number(d.value) - step);
      if (v !== null) { ev.preventDefault(); send({ kind: 'slide', id: e.id, value: v }); }
    });
  }

  function wireInput(e, field) {
    field.addEventListener('focus', () => {
      field.dataset.dirty = '0';
      // A password field only ever holds stars from the game: start the entry afresh.
      if (e.c.input?.password) field.value = '';
    });
    field.addEventListener('input', () => { field.dataset.dirty = '1'; });
    const commit = () => {
      if (field.dataset.dirty === '1') {
        field.dataset.dirty = '0';
        send({ kind: 'type', id: e.id, text: field.value });
      } else if (e.c.input) {
        field.value = String(e.c.input.text ?? '');
      }
    };
    field.addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter') { ev.preventDefault(); commit(); field.blur(); }
    });
    field.addEventListener('blur', commit);
    field.addEventListener('click', (ev) => ev.stopPropagation());
  }

  // ---------------------------------------------------------------- nodes

  // Every object of the scene has an entry (its name, activity, components and children); only
  // the objects that are shown have elements. A hidden object's element is taken out of the page
  // and kept aside, so that style and layout work follow what is on screen; an object that was
  // never shown has none until it shows. Changes always reach the entry, and reach the element,
  // when there is one, as their message goes in (see applyMessage).

  // Hidden, but keeping its place in the layout: such an object stays in the page.
  const keepsPlace = (e) => typeof e.c.layout?.cls === 'string' && /(^|\s)keep-place(\s|$)/.test(e.c.layout.cls);
  const placed = (e) => e.active || keepsPlace(e);

  // Most objects of a scene are leaves and have no element: they share one empty list of
  // children, and their parts (the elements drawing their components) come with their element.
  const NO_KIDS = Object.freeze([]);

  // Makes the entries of `n` and its children, pausing after each (see applyMessages).
  function* model(n, parent) {
    const e = { id: n.id, name: String(n.name ?? ''), active: n.active !== false, parent, kids: NO_KIDS, c: {}, parts: null, el: null };
    nodes.set(n.id, e);
    mergeComponents(e, n.c || {});
    yield;
    if (n.children?.length) e.kids = [];
    for (const child of n.children || []) e.kids.push(yield* model(child, e));
    return e;
  }

  // The element of an entry, made (with its placed children) on first need. A long list makes
  // none for its rows here: they come with the view (showRows).
  function materialize(e, kids = true) {
    if (e.el) return e.el;
    const el = document.createElement('div');
    el.className = 'node';
    e.el = el;
    e.parts = {};
    el.dataset.id = String(e.id);
    el.dataset.name = e.name;
    for (const kind of Object.keys(e.c)) renderers[kind](e);
    due?.kinds.delete(e);  // drawn whole
    el.hidden = !e.active;
    if (longList(e)) windowRows(e);
    else if (kids) for (const k of e.kids) if (placed(k)) el.appendChild(materialize(k));
    return el;
  }

  // The rows of a scroll view's content. Showing the whole bag at once would hold a slow phone
  // for most of a second and keep hundreds of pictures drawn: a long list has elements only for
  // the rows in and near the view, between two spacers that stand for the rows above and below
  // (at the measured height of a line of rows, so the scroll height stays). Rows scrolled more
  // than two screens away give up their elements, which rows of the same shape coming into view
  // take over. New rows are made a few milliseconds' worth per frame, those in view first, so
  // that opening a list draws its first screen at once and the rest in the frames after.
  const LONG_LIST = 40;
  const FIRST_ROWS = 20;   // rows made before a line has been measured
  const ROWS_MS = 5;       // of each frame, for making rows
  const NEAR = 1;          // screens around the view whose rows are shown
  const FAR = 2;           // screens beyond which rows give up their elements
  const SLICE_MS = 8;
  const isList = (e) => !!e.parent?.parent?.c.scroll;
  // One that lays its rows out across (scrolled sideways) keeps them all.
  const longList = (e) => isList(e) && e.kids.length > LONG_LIST && e.c.layout?.dir !== 'row';
  const lists = new Set();  // the long lists that have elements
  let rowsFrame = 0;
  const rowsDue = (e) => {
    e.rows.due = true;
    if (!rowsFrame) rowsFrame = requestAnimationFrame(showLists);
  };
  const scrollers = new ResizeObserver((seen) => {
    for (const e of lists) if (seen.some((s) => s.target === e.rows.scroller)) rowsDue(e);
  });

  function windowRows(e) {
    const scroller = e.parent.parent.el;
    if (e.rows || !e.el || !scroller) return;
    // Lists of a scene shown before this one are let go.
    for (const l of lists) if (nodes.get(l.id) !== l) unwindowRows(l);
    const spacer = () => { const s = document.createElement('div'); s.className = 'list-spacer'; s.hidden = true; return s; };
    const rows = { scroller, head: spacer(), tail: spacer(), pool: new Map(), cols: 0, pitch: 0, due: false };
    rows.onScroll = () => rowsDue(e);
    e.rows = rows;
    lists.add(e);
    // The rows that already have elements (a list grown long) stay between the spacers.
    e.el.insertBefore(rows.head, Array.from(e.el.children).find((c) => c.classList.contains('node')) || null);
    e.el.appendChild(rows.tail);
    scroller.addEventListener('scroll', rows.onScroll, { passive: true });
    scrollers.observe(scroller);
    rowsDue(e);
  }

  function unwindowRows(e) {
    const rows = e.rows;
    if (!rows) return;
    rows.scroller.removeEventListener('scroll', rows.onScroll);
    if (![...lists].some((l) => l !== e && l.rows.scroller === rows.scroller)) scrollers.unobserve(rows.scroller);
    lists.delete(e);
    e.rows = undefined;
  }

  function showLists() {
    rowsFrame = 0;
    const until = performance.now() + ROWS_MS;
    // While a message is being applied its rows are in the model only: a list on the screen waits
    // for it to go in (see commit); one of a panel put in place unseen makes its rows ahead.
    for (const e of lists) if (e.rows.due && e.el.isConnected && (!due || unseen(e.el))) showRows(e, until);
  }

  const shownIn = (e, k) => k.el !== null && k.el.parentNode === e.el;

  // Brings a long list's elements to the rows in and near the view: reads the layout of the
  // frame before (the scroll position, the rows' places), then gives up and makes rows.
  function showRows(e, until) {
    const rows = e.rows;
    rows.due = false;
    const shown = e.kids.filter(placed);
    const n = shown.length;
    let a = shown.findIndex((k) => shownIn(e, k)), b = a;
    if (a >= 0) while (b < n && shownIn(e, shown[b])) b++;
    // What the rows look like: how many to a line (a line between two others is whole) and
    // how far one line is from the next.
    const empty = a < 0;
    if (!empty) {
      const lines = [];  // [top, rows] of each line of the block
      for (let i = a; i < b; i++) {
        const top = shown[i].el.offsetTop;
        if (lines.length && Math.abs(lines[lines.length - 1][0] - top) < 1) lines[lines.length - 1][1]++;
        else lines.push([top, 1]);
      }
      const whole = lines.slice(1, -1).map((l) => l[1]);
      rows.cols = whole.length ? Math.max(...whole) : Math.max(rows.cols, ...lines.map((l) => l[1]));
      rows.gap = parseFloat(getComputedStyle(e.el).rowGap) || 0;
      rows.pitch = lines.length > 1 ? (lines[lines.length - 1][0] - lines[0][0]) / (lines.length - 1)
        : shown[a].el.offsetHeight + rows.gap;
    }
    const cols = rows.cols || 1, pitch = rows.pitch;
    const lineCount = Math.ceil(n / cols);
    // The view in lines of rows, from the top of the first line.
    let view = null;
    if (pitch > 0 && !empty) {
      const first = rows.head.hidden ? shown[a].el : rows.head;
      const s = rows.scroller.getBoundingClientRect(), l = e.el.getBoundingClientRect();
      const y = s.top + rows.scroller.clientTop - l.top - e.el.clientTop - first.offsetTop;
      const h = rows.scroller.clientHeight;
      const line = (px, up) => Math.max(0, Math.min(lineCount, up ? Math.ceil(px / pitch) : Math.floor(px / pitch)));
      view = {
        from: line(y, false) * cols, to: Math.min(n, line(y + h, true) * cols),
        nearFrom: line(y - NEAR * h, false) * cols, nearTo: Math.min(n, line(y + h + NEAR * h, true) * cols),
        keepFrom: line(y - FAR * h, false) * cols, keepTo: Math.min(n, line(y + h + FAR * h, true) * cols),
      };
    }
    // Rows far from the view give up their elements; a block that no longer comes near the
    // view gives up all of them (a row of the view takes them over) and starts again at it.
    const nearFrom = view ? view.nearFrom : 0;
    const nearTo = view ? view.nearTo : Math.min(n, FIRST_ROWS);
    if (!empty) {
      let keepFrom = view ? view.keepFrom : 0, keepTo = view ? view.keepTo : n;
      if (b <= nearFrom || a >= nearTo) keepFrom = keepTo = 0;
      for (let i = a; i < b; i++) if (i < keepFrom || i >= keepTo) giveUp(e, shown[i]);
      a = Math.max(a, keepFrom);
      b = Math.min(b, keepTo);
      if (a >= b) a = b = view ? view.from : 0;
    } else {
      a = b = 0;
    }
    // Holes of the block (rows shown since) and the rest of its first line are filled at once.
    for (let i = a; i < b; i++) showRow(e, shown, i, b);
    while (a % cols) showRow(e, shown, --a, b);
    // Then the view's rows, those below it and those above it (a line at a time), while the
    // frame's time lasts and their pictures are ready.
    let late = false;
    const time = () => performance.now() < until || !(late = true);
    const down = (to) => { while (b < to && time() && picturesReady(shown[b])) showRow(e, shown, b++, b); };
    const up = (from) => {
      while (a > from && time() && shown.slice(a - cols, a).every(picturesReady)) {
        for (let i = 0; i < cols; i++) showRow(e, shown, --a, b);
      }
    };
    if (view) { down(view.to); up(view.from); }
    down(nearTo);
    up(nearFrom);
    // The pictures of the rows still to come, those of the view first.
    rows.waiting = b < nearTo || a > nearFrom;
    if (rows.waiting) {
      const from = view ? view.from : 0;
      wantPictures([...shown.slice(Math.max(b, from), nearTo), ...shown.slice(b, from), ...shown.slice(nearFrom, a).reverse()]);
    }
    // The spacers stand for the lines above and below the block.
    const space = (s, lines) => {
      s.hidden = !(lines > 0 && pitch > 0);
      if (!s.hidden) s.style.height = Math.max(0, lines * pitch - rows.gap) + 'px';
    };
    space(rows.head, a / cols);
    space(rows.tail, lineCount - Math.ceil(b / cols));
    // More in the next frame when the time ran out, or to measure the first rows; pictures on
    // their way bring the list back when they are ready.
    if (late || (empty && b > 0)) rowsDue(e);
  }

  // Gives the row at `i` of a long list's shown rows an element, before that of the next shown
  // row of the block [.., to): one given up by a row of the same shape, or a new one.
  function showRow(e, shown, i, to) {
    const k = shown[i];
    if (shownIn(e, k)) return;
    let next = e.rows.tail;
    for (let j = i + 1; j < to; j++) if (shownIn(e, shown[j])) { next = shown[j].el; break; }
    const taken = e.rows.pool.get(shapeOf(k))?.pop();
    if (taken) reuse(k, taken);
    e.el.insertBefore(materialize(k), next);
  }

  // The pictures of a long list's rows are fetched, a few at a time, before their rows show: a
  // screen of new rows would otherwise have the browser load all their pictures back to back, a
  // task each, before it draws again.
  const pictures = new Map();  // url -> its image, once loaded (kept, so that it stays at hand)
  let picturesDue = [];        // urls, the most needed first
  const picturing = new Set();  // urls the rows wait for, a few at a time
  const PICTURES_AT_ONCE = 4;
  // The URL of the picture an entry shows, if it has one that is shipped.
  function pictureOf(e) {
    const path = e.c.image ? mediaPath(e.c.image.sprite) : null;
    const file = path ? spriteFile(path) : null;
    return file ? assetUrl('sprites/' + file) : null;
  }
  function rowPictures(k, out) {
    if (!placed(k)) return out;
    const url = pictureOf(k);
    if (url) out.push(url);
    for (const x of k.kids) rowPictures(x, out);
    return out;
  }
  const picturesReady = (k) => rowPictures(k, []).every((url) => pictures.has(url));
  function wantPictures(rows) {
    picturesDue = [...new Set(rows.flatMap((k) => rowPictures(k, [])))].filter((url) => !pictures.has(url) && !picturing.has(url));
    loadPicture();
  }
  function loadPicture() {
    while (picturing.size < PICTURES_AT_ONCE && picturesDue.length) {
      const url = picturesDue.shift();
      picturing.add(url);
      // Its load is enough (decode() would wait for a frame to be drawn); a picture that does not
      // come holds its rows back for a few seconds at most.
      const img = fetchPicture(url);
      const done = () => {
        if (!picturing.delete(url)) return;
        if (!pictures.has(url)) pictures.set(url, img);
        for (const l of lists) if (l.rows.waiting) rowsDue(l);
        loadPicture();
      };
      if (pictures.has(url)) { done(); continue; }  // it came meanwhile
      img.addEventListener('load', done);
      img.addEventListener('error', done);
      setTimeout(done, 3000);
    }
  }
  // A picture fetched ahead of the frame that first draws it; once loaded it is one of `pictures`.
  const fetching = new Map();  // url -> its image, on its way
  function fetchPicture(url) {
    let img = pictures.get(url) || fetching.get(url);
    if (!img) {
      img = new Image();
      const done = () => { fetching.delete(url); pictures.set(url, img); };
      img.addEventListener('load', done);
      img.addEventListener('error', done);
      img.src = url;
      fetching.set(url, img);
    }
    return img;
  }

  // A row's shape: the names and component kinds of its objects, down the tree. A row holding
  // a control wired to its own object (a slider, a field, a choice) or a list has none: its
  // elements are not handed on.
  const UNSHARED = new Set(['slider', 'input', 'dropdown', 'scroll']);
  function shapeOf(e, top = true) {
    const kinds = Object.keys(e.c);
    if (kinds.some((k) => UNSHARED.has(k))) return null;
    let s = (top ? '' : e.name) + '(' + kinds.sort().join() + ')';
    if (e.kids.length) {
      const kids = e.kids.map((k) => shapeOf(k, false));
      if (kids.includes(null)) return null;
      s += '[' + kids.join() + ']';
    }
    return s;
  }
  const treeOf = (e, out = []) => { out.push(e); for (const k of e.kids) treeOf(k, out); return out; };
  const POOL = 200;

  // Takes a row's elements out of its long list and keeps them for a row of the same shape.
  function giveUp(e, k) {
    k.el.remove();
    const shape = shapeOf(k);
    const kept = shape === null ? null : e.rows.pool.get(shape) || [];
    if (kept && kept.length < POOL) {
      const tree = treeOf(k);
      kept.push(tree.map((x) => ({ el: x.el, parts: x.parts, extraClasses: x.extraClasses })));
      e.rows.pool.set(shape, kept);
      for (const x of tree) { x.el = null; x.parts = null; x.extraClasses = undefined; }
    } else {
      drop(k);
    }
  }

  // Hands a given-up row's elements to row `k` of the same shape and renders its components
  // into them.
  function reuse(k, taken) {
    const tree = treeOf(k);
    tree.forEach((x, i) => Object.assign(x, taken[i]));
    for (const x of tree) {
      if (!x.el) continue;
      x.el.dataset.id = String(x.id);
      x.el.dataset.name = x.name;
      for (const kind of Object.keys(x.c)) renderers[kind](x);
      x.el.hidden = !x.active;
    }
    // The children that show differently in this row than in the one before.
    for (const x of tree) if (x.el && x !== k) place(x);
  }

  // A hidden subtree this big is let go rather than kept aside: showing it again builds it afresh,
  // its long lists from their first rows.
  const KEEP_ASIDE = 1500;
  function drop(e) {
    if (!e.el) return;
    e.el = null;
    unwindowRows(e);
    e.parts = null;
    e.extraClasses = undefined;
    for (const k of e.kids) drop(k);
  }

  // Puts an entry's element in its parent's element, or takes it out, as its activity says.
  function place(e) {
    if (e.el) e.el.hidden = !e.active;
    const p = e.parent;
    if (!p || !p.el) return;
    const inside = e.el !== null && e.el.parentNode === p.el;
    if (placed(e) === inside) return;
    // A long list's rows come and go with the view.
    if (!p.rows && longList(p)) windowRows(p);
    if (p.rows) {
      if (inside) giveUp(p, e);
      rowsDue(p);
      return;
    }
    if (!inside) {
      insert(e);
      // Long lists shown again look at the view anew.
      for (const l of lists) if (e.el.contains(l.el)) rowsDue(l);
    } else {
      e.el.remove();
      if (e.el.getElementsByTagName('*').length > KEEP_ASIDE) drop(e);
      else for (const l of lists) if (e.el.contains(l.el)) letRowsGo(l);
    }
  }

  // A long list taken out of the page lets go of its rows' elements and of those it kept for
  // rows to come: a whole bag's worth kept aside makes every collection of the page's heap the
  // longer. Shown again, it makes the rows in view as on its first showing.
  function letRowsGo(e) {
    e.rows.pool.clear();
    for (const k of e.kids) if (k.el) { k.el.remove(); drop(k); }
  }

  // Puts an entry's element in its parent's, before that of the next sibling that has one there.
  function insert(e) {
    const p = e.parent;
    const i = p.kids.indexOf(e);
    let next = null;
    for (let j = i + 1; j < p.kids.length && !next; j++) {
      const s = p.kids[j];
      if (s.el && s.el.parentNode === p.el) next = s.el;
    }
    p.el.insertBefore(materialize(e), next);
  }

  const same = (a, b) => a === b || (Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((v, i) => same(v, b[i])));

  // Merges the components' fields into the entry; returns the kinds that changed, which alone
  // need drawing again.
  function mergeComponents(e, comps) {
    const kinds = [];
    for (const [kind, fields] of Object.entries(comps)) {
      if (!renderers[kind] || typeof fields !== 'object' || fields === null) continue;
      const had = e.c[kind];
      if (had && Object.entries(fields).every(([k, v]) => same(had[k], v))) continue;
      e.c[kind] = Object.assign(had || {}, fields);
      kinds.push(kind);
    }
    return kinds;
  }

  function forget(e) {
    nodes.delete(e.id);
    unwindowRows(e);
    for (const k of e.kids) forget(k);
  }

  // One handler for the whole page: the innermost button or toggle under the pointer takes it.
  stage.addEventListener('click', (ev) => {
    const el = ev.target.closest('.button, .toggle');
    if (!el || !stage.contains(el)) return;
    activate(el);
  });
  stage.addEventListener('keydown', (ev) => {
    if (ev.key !== 'Enter' && ev.key !== ' ') return;
    const el = ev.target;
    if (!(el instanceof HTMLElement) || !el.matches('.button, .toggle')) return;
    ev.preventDefault();
    activate(el);
  });

  function activate(el) {
    const e = nodes.get(Number(el.dataset.id));
    if (!e) return;
    if (e.c.toggle) {
      if (e.c.toggle.interactable !== false) send({ kind: 'toggle', id: e.id, on: !e.c.toggle.isOn });
    } else if (e.c.button) {
      if (e.c.button.interactable !== false) send({ kind: 'press', id: e.id });
    }
  }

  // ---------------------------------------------------------------- audio

  const players = {
    music: { current: null, muted: false, pending: null },
    effect: { current: null, muted: false, pending: null },
  };

  function clipUrl(clip) {
    const path = mediaPath(clip);
    if (!path) return null;
    for (const ext of ['ogg', 'mp3', 'wav']) {
      if (media.audio.has(path + '.' + ext)) return assetUrl(`audio/${path}.${ext}`);
    }
    return null;
  }

  // One element per effect clip, played again from its start: a clip is fetched once a page.
  const effects = new Map();
  function effectAudio(url) {
    let a = effects.get(url);
    if (!a) { a = new Audio(url); effects.set(url, a); }
    a.currentTime = 0;
    return a;
  }

  function playAudio(op) {
    const p = players[op.player];
    if (!p) return;
    if (typeof op.muted === 'boolean') {
      p.muted = op.muted;
      if (p.current) p.current.muted = p.muted;
    }
    if (op.action === 'stop') {
      if (p.current) { p.current.pause(); p.current = null; }
      p.pending = null;
      return;
    }
    if (op.action !== 'play' && op.action !== 'playOnce') return;
    const url = clipUrl(op.clip);
    if (!url) return;  // no such file shipped: stay silent
    const a = op.player === 'effect' ? effectAudio(url) : new Audio(url);
    a.muted = p.muted;
    a.loop = op.player === 'music' && op.action === 'play';
    if (op.action === 'play' || op.player === 'music') {
      if (p.current) p.current.pause();
      p.current = a;
    }
    a.play().catch(() => { if (a.loop) p.pending = a; });
  }

  // Browsers hold back sound until the player first touches the page.
  const unlock = () => {
    for (const p of Object.values(players)) {
      if (p.pending && p.pending === p.current) p.pending.play().catch(() => {});
      p.pending = null;
    }
  };
  window.addEventListener('pointerdown', unlock, { capture: true });
  window.addEventListener('keydown', unlock, { capture: true });

  // ---------------------------------------------------------------- messages

  // The panels of the canvas in drawing order, and the topmost shown backdrop among them. A
  // modal pop (one that closes only by its own controls) is its own backdrop.
  const panels = () => (rootEntry ? Array.from(rootEntry.el.children).filter((c) => c.classList.contains('node')) : []);
  function topBackdrop(kids) {
    for (let i = kids.length - 1; i >= 0; i--) {
      if (shown(kids[i]) && (kids[i].classList.contains('backdrop') || kids[i].classList.contains('modal'))) return i;
    }
    return -1;
  }
  // A panel put in place before its message goes in is not shown yet.
  const shown = (k) => !k.hidden && !unseen(k);

  // A shown backdrop makes the pops above it modal: what is drawn beneath takes neither
  // presses nor keyboard focus until it hides.
  function holdUnderBackdrop() {
    const kids = panels();
    const top = topBackdrop(kids);
    kids.forEach((k, i) => { k.inert = i < top; });
  }

  // Escape is the back key, except that a pop over a backdrop closes first, as a press on the
  // backdrop beside it closes it.
  function escapeKey() {
    const kids = panels();
    const top = topBackdrop(kids);
    const backdrop = top >= 0 ? nodes.get(Number(kids[top].dataset.id)) : null;
    if (backdrop && backdrop.c.button) send({ kind: 'press', id: backdrop.id });
    else send({ kind: 'back' });
  }

  // A docked top bar pushes the full-screen siblings drawn beneath it (earlier in sibling
  // order) down by its height; later siblings (backdrops, pops, overlays) still cover it. The
  // bars' heights come from a resize observer, after the browser's own layout of the frame, so
  // that a message never forces a layout of its own.
  const barHeights = new Map();  // bar element -> its height
  const bars = new ResizeObserver((seen) => {
    for (const r of seen) barHeights.set(r.target, r.target.isConnected ? r.target.offsetHeight : 0);
    placeUnderBars();
  });
  // A panel put in place before its message goes in is placed under the bars shown after it.
  function placeUnderBars() {
    if (!rootEntry) return;
    const kids = panels();
    let now = 0, after = 0;
    for (let i = kids.length - 1; i >= 0; i--) {
      const k = kids[i];
      if (k.classList.contains('pos-top')) {
        if (!barHeights.has(k)) { barHeights.set(k, 0); bars.observe(k); }
        const h = barHeights.get(k);
        if (shown(k)) now = Math.max(now, h);
        if (due ? nodes.get(Number(k.dataset.id))?.active : shown(k)) after = Math.max(after, h);
        continue;
      }
      if (k.classList.contains('pos-fill')) {
        const offset = unseen(k) ? after : now;
        const v = offset ? offset + 'px' : '';
        if (k.style.top !== v) k.style.top = v;
      }
    }
  }

  // A message is applied in two parts, so that every frame drawn shows the screen before it or
  // the one after it. First the model, in slices (see applyMessages): the entries, their
  // components and activity; then the elements of what the message shows are made off the page,
  // deepest first and pausing after each, and a panel of the canvas among them is put in its
  // place unseen, so that the browser styles and lays it out in frames before the message goes in.
  // Then the page, in one step (commit): what changed is drawn, what shows goes in and what hides
  // goes out. The pieces of a big message (those of one seq) go in as one.

  // What the message being applied has still to do on the page: one record, used again by each
  // message (a fight sends dozens a second).
  const pending = { kinds: new Map(), moved: new Set(), gone: [], sounds: [], staged: [], scene: null, many: false, framed: false, seq: 0 };
  let due = null;  // the pending record while a message is being applied
  const unseen = (el) => !!due && due.staged.some((s) => s.contains(el));

  function* applyMessage(msg) {
    const d = due = pending;
    d.scene = null;
    d.many = false;
    for (;;) {
      d.seq = msg.seq;
      d.framed = false;
      yield* modelMessage(msg);
      if (stopped) { due = null; return; }
      let next = samePiece(msg.seq);
      if (!next) { yield* prebuildDue(d); next = samePiece(msg.seq); }
      // The rest of a message in pieces is waited for; a message of another seq (the scene of a
      // new connection) ends the wait.
      while (!next && msg.more && !inbox.length) { yield PIECES; next = samePiece(msg.seq); }
      if (!next) break;
      msg = next;
    }
    // A message of many elements goes in at the start of a frame of its own.
    if (d.many && !d.framed) yield NEW_FRAME;
    commit(d);
    if (d.many) yield NEW_FRAME;
  }

  // The next message of the inbox when it is a piece of the same seq; anything else stays there.
  function samePiece(seq) {
    while (inbox.length) {
      let msg = inbox[0];
      if (typeof msg === 'string') {
        try { msg = inbox[0] = JSON.parse(msg); } catch (e) { inbox.shift(); continue; }
      }
      if (msg?.type !== 'changes' || msg.seq !== seq) return null;
      return inbox.shift();
    }
    return null;
  }

  function* modelMessage(msg) {
    if (msg.type === 'scene') {
      nodes.clear();
      due.scene = yield* model(msg.root, null);
      return;
    }
    for (const op of msg.ops || []) {
      modelOp(op);
      if (stopped) return;
      if (op.op === 'add') {
        const parent = nodes.get(op.parent);
        if (parent && op.node) {
          const e = yield* model(op.node, parent);
          if (parent.kids === NO_KIDS) parent.kids = [];
          parent.kids.push(e);
          due.moved.add(e);
        }
      }
      yield;
    }
  }

  function modelOp(op) {
    switch (op.op) {
      case 'set': {
        const e = nodes.get(op.id);
        if (!e) return;
        const kinds = op.c ? mergeComponents(e, op.c) : [];
        if (typeof op.name === 'string' && op.name !== e.name) { e.name = op.name; kinds.push('name'); }
        if (kinds.length) {
          const had = due.kinds.get(e);
          if (!had) due.kinds.set(e, kinds);
          else for (const k of kinds) if (!had.includes(k)) had.push(k);
        }
        if (kinds.includes('layout')) due.moved.add(e);
        if (typeof op.active === 'boolean' && op.active !== e.active) { e.active = op.active; due.moved.add(e); }
        return;
      }
      case 'remove': {
        const e = nodes.get(op.id);
        if (!e) return;
        forget(e);
        if (e.parent) e.parent.kids.splice(e.parent.kids.indexOf(e), 1);
        due.gone.push(e);
        return;
      }
      case 'audio': due.sounds.push(op); return;
      case 'stopped': showStopped(op.message); return;
      default: return;
    }
  }

  const live = (e) => nodes.get(e.id) === e;

  // What can be done off the screen: changes drawn into elements that are not in the page, and
  // the elements of what shows made, the canvas's panels among them put in place unseen.
  function* prebuildDue(d) {
    for (const [e, kinds] of d.kinds) {
      if (!e.el || e.el.isConnected) continue;
      draw(e, kinds);
      d.kinds.delete(e);
      d.framed = false;
      yield;
    }
    if (d.scene && !d.scene.el) {
      // A new scene's canvas goes in beside the old one, unseen, and its panels into it.
      const el = materialize(d.scene, false);
      el.classList.add('root');
      el.style.visibility = 'hidden';
      d.staged.push(el);
      stage.appendChild(el);
    }
    if (d.scene) for (const k of d.scene.kids) yield* prebuildPanel(d, k);
    for (const e of d.moved) if (live(e)) yield* prebuildPanel(d, e);
  }

  // A panel of many elements is put in place in a frame of its own, so that its style and layout
  // are all that frame holds.
  const MANY = 30;
  function* prebuildPanel(d, e) {
    const made = yield* prebuild(e);
    if (!made) return;
    d.framed = false;
    const p = e.parent;
    // Into a parent not shown yet (a new scene's canvas) it goes at once.
    const under = unseen(p.el);
    if (made < MANY) { if (under) insert(e); return; }
    d.many = true;
    // Only a panel drawn over the others can go in unseen: one in the flow of its parent would
    // move its siblings.
    if (!under && !(p === rootEntry && OVER.some((c) => e.el.classList.contains(c)))) return;
    yield NEW_FRAME;
    if (!under) { e.el.style.visibility = 'hidden'; d.staged.push(e.el); }
    insert(e);
    placeUnderBars();
    yield NEW_FRAME;
    d.framed = true;
  }
  const OVER = ['pos-fill', 'pos-top', 'pos-bottom', 'pos-pop'];

  // Makes the elements of an entry about to go in, and returns how many it made. Its pictures are
  // fetched as they are made, so that drawing them finds them at hand. A scroll view's rows come
  // with it, and a long list's rows with the view (showRows).
  function* prebuild(e) {
    const p = e.parent;
    if (e.el || !placed(e) || !p?.el || p.rows || longList(p)) return 0;
    return yield* prebuildTree(e);
  }
  function* prebuildTree(e) {
    if (e.el) return 0;
    let made = 1;
    if (!e.c.scroll) for (const k of e.kids) if (placed(k)) made += yield* prebuildTree(k);
    materialize(e);
    const url = pictureOf(e);
    if (url) fetchPicture(url);
    yield;
    return made;
  }

  function draw(e, kinds) {
    for (const kind of kinds) {
      if (kind === 'name') e.el.dataset.name = e.name;
      else renderers[kind](e);
    }
  }

  // The message goes in whole.
  function commit(d) {
    due = null;
    const step = (fn) => { try { fn(); } catch (err) { console.error(err); } };
    if (d.scene) {
      rootEntry = d.scene;
      for (const c of Array.from(stage.childNodes)) if (c !== rootEntry.el) c.remove();
    }
    for (const [e, kinds] of d.kinds) if (e.el && live(e)) step(() => draw(e, kinds));
    for (const e of d.gone) {
      step(() => {
        if (e.parent?.rows) {
          if (e.el?.parentNode === e.parent.el) giveUp(e.parent, e);
          rowsDue(e.parent);
        } else if (e.el) e.el.remove();
      });
    }
    for (const e of d.moved) if (live(e)) step(() => place(e));
    for (const el of d.staged) el.style.visibility = '';
    for (const op of d.sounds) step(() => playAudio(op));
    document.body.dataset.seq = String(d.seq);
    placeUnderBars();
    holdUnderBackdrop();
    // The rows that waited for the message.
    for (const l of lists) if (l.rows.due) { rowsDue(l); break; }
    d.kinds.clear();
    d.moved.clear();
    d.gone.length = d.sounds.length = d.staged.length = 0;
    d.scene = null;
  }

  function showStopped(message) {
    stopped = true;
    if (stream) stream.cancel().catch(() => {});
    for (const p of Object.values(players)) if (p.current) p.current.pause();
    const box = document.createElement('div');
    box.className = 'stopped';
    box.setAttribute('role', 'alert');
    const title = document.createElement('p');
    title.textContent = 'The game has stopped: ' + String(message ?? '');
    box.appendChild(title);
    stage.replaceChildren(box);
    document.title = 'The game has stopped';
  }

  // Messages are applied in order. One that takes long (the first scene, a panel of thousands of
  // objects) is applied in slices with the browser's own work between them, so that the page
  // keeps drawing (the loading bar moves) and no task holds it for long. A browser may run many
  // such slices one after the other before it draws: FRAME_MS after a frame began (the browser's
  // own tasks in between count too), the page waits until the next one has been drawn. A page
  // that is not shown draws no frames and does not wait.
  const FRAME_MS = 24;
  const NEW_FRAME = Symbol('a new frame');  // yielded by a step that wants a frame before the next
  const PIECES = Symbol('more pieces');      // yielded by a message whose next piece has not come
  const inbox = [];
  let work = null;      // the steps of the message being applied
  let working = false;  // a slice is due
  let since = 0;        // when the frame that the slices fall in began
  let drawn = false;    // a frame began since the last slice
  let drawnAt = -Infinity;
  let ended = -Infinity;  // when the last slice ended
  let watching = false; // a frame is awaited
  let frameDue = false;
  function applyMessages() {
    working = false;
    const now = performance.now();
    // A new frame's time begins with a frame, or after the page has been idle for one.
    if (drawn || now - ended > FRAME_MS) {
      since = drawn && now - drawnAt < FRAME_MS ? drawnAt : now;
      drawn = false;
    } else if (now - since > FRAME_MS - SLICE_MS && !document.hidden) {
      afterFrame();
      return;
    }
    const until = now + SLICE_MS;
    let waiting = false;
    while (!stopped) {
      if (!work) {
        if (!inbox.length) break;
        let msg = inbox.shift();
        try { if (typeof msg === 'string') msg = JSON.parse(msg); } catch (e) { continue; }
        work = msg?.type === 'scene' || msg?.type === 'changes' ? applyMessage(msg) : null;
        if (!work) continue;
      }
      while (performance.now() < until) {
        let step = { done: true };
        // A faulty message is dropped: what it did so far goes in.
        try { step = work.next(); } catch (e) { console.error(e); if (due) commit(due); }
        if (step.done) { work = null; break; }
        if (step.value === NEW_FRAME) { frameDue = true; break; }
        if (step.value === PIECES) { waiting = true; break; }
      }
      if (work || (inbox.length && (frameDue || performance.now() >= until))) break;
    }
    ended = performance.now();
    // A message waiting for its next piece goes on when that comes (readEvents).
    if (!stopped && ((work && !waiting) || inbox.length)) nextSlice();
  }
  function nextSlice() {
    working = true;
    if (!watching) {
      watching = true;
      requestAnimationFrame(() => { watching = false; drawn = true; drawnAt = performance.now(); });
    }
    if (frameDue && !document.hidden) afterFrame();
    else setTimeout(applyMessages, 0);
    frameDue = false;
  }
  // The next slice after the next frame's drawing; a page hidden meanwhile goes on without it.
  function afterFrame() {
    working = true;
    afterNextFrame(applyMessages);
  }

  function setStatus(text) {
    if (!text) { statusBox.remove(); return; }
    statusBox.textContent = text;
    if (!statusBox.isConnected) document.body.appendChild(statusBox);
  }

  // The event stream is read here rather than by an EventSource: a burst of messages (the first
  // scene comes in pieces) is then split and parsed a message at a time between frames, instead of
  // all in one long task of the browser's. As an EventSource does, a refusal ends it and a lost
  // connection is tried again.
  async function connect() {
    while (!stopped) {
      let r = null;
      try { r = await fetch('events?' + auth, { cache: 'no-store' }); } catch (e) { /* lost */ }
      if (stopped) return;
      if (r && !r.ok) { setStatus('This page needs the address the game printed, with its token.'); return; }
      if (r && r.body) {
        setStatus('');
        await readEvents(r.body.getReader());
        if (stopped) return;
      }
      setStatus('Connection lost, retrying…');
      await sleep(3000);
    }
  }

  async function readEvents(reader) {
    stream = reader;
    const decoder = new TextDecoder();
    let text = '';
    for (;;) {
      let chunk;
      try { chunk = await reader.read(); } catch (e) { return; }
      if (chunk.done) return;
      text += decoder.decode(chunk.value, { stream: true });
      let end;
      while ((end = text.indexOf('\n\n')) >= 0) {
        const data = text.slice(0, end).split('\n').filter((l) => l.startsWith('data:'))
          .map((l) => l.slice(l.startsWith('data: ') ? 6 : 5)).join('\n');
        text = text.slice(end + 2);
        if (data) inbox.push(data);
      }
      // A message that comes to an idle page is applied at once, with no frame watched for: a
      // watch would have the browser draw an empty frame before it.
      if (inbox.length && !working) { working = true; setTimeout(applyMessages, 0); }
    }
  }

  window.addEventListener('keydown', (ev) => {
    if (ev.key !== 'Escape') return;
    const t = ev.target;
    if (t instanceof HTMLInputElement || t instanceof HTMLSelectElement) { t.blur(); return; }
    escapeKey();
  });
  document.addEventListener('visibilitychange', () => send({ kind: 'pause', paused: document.hidden }));

  // The game's own font (Chinese glyphs and full-width punctuation on any machine) and the
  // backdrops; both are fetched with the token, so they are set up here rather than in the CSS.
  // The font comes as a cut holding the game's own texts and the whole face for every other
  // character (a player's name), which the browser fetches only when a text needs it. A browser
  // decodes a font on the main thread, and reads an SVG picture there as a document of its own:
  // the font comes first, then the backdrops one a frame, each set once it has been read, so that
  // none of them meets the others in one long frame, nor the town's first.
  async function loadLook() {
    if (typeof FontFace === 'function') {
      const font = (async () => {
        const ranges = await (await fetch(assetUrl('fonts/game-text.json'))).json();
        const face = (file, unicodeRange) =>
          new FontFace('GameSans', `url("${assetUrl(file)}")`, { unicodeRange, display: 'swap' });
        document.fonts.add(face('fonts/game-sans.otf', ranges.rest));
        document.fonts.add(await face('fonts/game-text.woff2', ranges.text).load());
        document.documentElement.classList.add('game-font');
      })().catch(() => { /* the system's fonts stand in */ });
      // A font slow to come does not hold the backdrops back for long.
      await Promise.race([font, sleep(1000)]);
    }
    const root = document.documentElement.style;
    for (const name of ['loading', 'crest', 'town', 'paper', 'fight']) {
      const url = assetUrl(`art/${name}.svg`);
      const img = fetchPicture(url);
      if (!img.complete) {
        await new Promise((done) => { img.addEventListener('load', done); img.addEventListener('error', done); });
      }
      root.setProperty('--art-' + name, `url("${url}")`);
      await new Promise((done) => afterNextFrame(done));
    }
  }

  async function start() {
    try {
      // By its hashed name from the page when it has one.
      const r = await fetch(document.documentElement.dataset.media || 'media?' + auth);
      if (r.ok) {
        const list = await r.json();
        media = { sprites: new Set(list.sprites || []), audio: new Set(list.audio || []), hashes: list.hashes || {} };
      }
    } catch (e) { /* no pictures or sounds: placeholders and silence */ }
    // The font comes in the background: the game's first screens must not wait for it.
    loadLook();
    connect();
  }
  start();
};
// Runs `fn` once, after the browser's next frame has been drawn, or after `ms` when no frame
// comes (a page that is not shown draws none).
function afterNextFrame(fn, ms = 250) {
  let due = true;
  const go = () => { if (due) { due = false; fn(); } };
  requestAnimationFrame(() => setTimeout(go, 0));
  setTimeout(go, ms);
}
afterNextFrame(tavrinPage, document.hidden ? 0 : 250);
