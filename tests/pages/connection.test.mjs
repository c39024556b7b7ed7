// The connection page in headless Chromium with a fake clock: the page comes
// from one local server, the web app's ping from another (a real cross-origin
// fetch), and the bridge object names that second server as the web URL.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../lib/chromium.mjs';
import { startStaticServer, startWebApp } from '../lib/servers.mjs';

const SOURCE_DIR = process.env.TOVRA_SOURCE_DIR || join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const T0 = Date.UTC(2026, 2, 1, 9, 0, 0);
// The page's clock stands still at START until a test moves it. The installed
// clock runs in real time until it is paused there, so START lies far enough
// ahead of T0 that a busy machine cannot pass it between the two calls.
const START = T0 + 10 * 60 * 1000;

const TEXT = {
  serverBadge: 'Sin servidor',
  serverTitle: 'No podemos conectar con Tovra',
  serverText: 'El servidor no responde ahora mismo. Puede ser tu red o un corte breve por nuestra parte; tu Vorn sigue ahí.',
  netBadge: 'Sin internet',
  netTitle: 'Este equipo no tiene internet',
  netText: 'En cuanto vuelva la conexión te llevamos de vuelta a tu Vorn.',
  connecting: 'Conectando…',
  exhausted: 'Reintentos automáticos agotados',
  retryNow: 'Reintentar ahora',
  hint: 'Si sigue igual, revisa tu conexión o vuelve a intentarlo en unos minutos.',
  hintExhausted: 'Pulsa Reintentar cuando quieras. Si sigue igual, revisa tu conexión o prueba en unos minutos.',
};
const NO_PIPS = ['', '', '', '', ''];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let browser;
let pages;

before(async () => {
  pages = await startStaticServer(join(SOURCE_DIR, 'pages'));
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await pages?.close();
});

// Opens the connection page on a fresh tab with its clock paused at START.
// `query` and `webUrl` may depend on the web app's origin; `bridge: null`
// leaves the bridge object out, another object replaces it; `setup` runs on
// the tab before the first navigation; `from` is an address opened first.
async function open({ mode = 'up', query = '', webUrl, bridge, reducedMotion, setup, from } = {}) {
  const app = await startWebApp({ mode });
  const at = (value) => (typeof value === 'function' ? value(app.origin) : value);
  const page = await browser.context.newPage();
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  const desktop = bridge === undefined
    ? { version: '0.1.0', platform: 'windows', webUrl: at(webUrl) ?? app.origin }
    : bridge;
  if (desktop !== null) {
    await page.addInitScript((value) => {
      window.__TOVRA_DESKTOP__ = Object.freeze(value);
    }, desktop);
  }
  if (reducedMotion) await page.emulateMedia({ reducedMotion });
  if (setup) await setup(page);
  await page.clock.install({ time: T0 });
  await page.clock.pauseAt(START);
  let entriesBefore;
  if (from) {
    await page.goto(at(from));
    entriesBefore = await page.evaluate(() => history.length);
  }
  await page.goto(pages.url(`/index.html${at(query)}`));
  return {
    app,
    entriesBefore,
    page,
    errors,
    async close() {
      await page.close();
      await app.close();
    },
  };
}

function readState() {
  const $ = (id) => document.getElementById(id);
  const shown = (id) => !$(id).hidden && getComputedStyle($(id)).display !== 'none';
  return {
    screen: shown('offline') ? 'card' : shown('loading') ? 'loading' : 'none',
    badge: $('badge').textContent,
    title: $('offline-title').textContent,
    text: $('offline-text').textContent,
    autoLabel: $('auto-label').textContent,
    pips: Array.from($('pips').children, (pip) => pip.className),
    done: $('auto').classList.contains('done'),
    busy: $('bar').classList.contains('busy'),
    fill: $('bar-fill').style.width,
    retryLabel: $('retry-label').textContent,
    disabled: $('retry').disabled,
    cool: $('cool').style.width,
    hint: $('hint').textContent,
    dimmed: document.body.classList.contains('is-offline'),
  };
}

const state = (h) => h.page.evaluate(readState);

// Waits until every field of `expected` matches, then returns the state.
async function expectState(h, expected, timeout = 5000) {
  const end = Date.now() + timeout;
  let actual;
  for (;;) {
    actual = await state(h);
    const view = Object.fromEntries(Object.keys(expected).map((key) => [key, actual[key]]));
    try {
      assert.deepEqual(view, expected);
      return actual;
    } catch (error) {
      if (Date.now() > end) throw error;
    }
    await sleep(20);
  }
}

async function waitFor(check, what, timeout = 5000) {
  const end = Date.now() + timeout;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

const waitPings = (h, count) => waitFor(() => h.app.pings.length >= count, `${count} pings`);

// Lets a wrongly started ping reach the server before a test counts pings.
const quiet = () => sleep(250);

describe('ping answers', () => {
  it('leaves for the web app at once when the ping answers, replacing its history entry', async () => {
    const h = await open({ mode: 'up', from: (o) => `${o}/before` });
    try {
      await h.page.waitForURL(`${h.app.origin}/`);
      assert.equal(await h.page.textContent('#path'), '/');
      const [ping] = h.app.pings;
      assert.equal(ping.method, 'GET');
      assert.equal(ping.url, '/api/desktop/ping');
      assert.equal(ping.headers.origin, pages.origin);
      assert.equal(ping.headers['cache-control'], 'no-cache', 'the ping bypasses the cache');
      assert.equal(ping.headers.cookie, undefined);
      assert.equal(await h.page.evaluate(() => history.length), h.entriesBefore + 1, 'one entry for the page before, one shared by the connection page and the web app');
      await h.page.goBack();
      assert.equal(h.page.url(), `${h.app.origin}/before`);
      assert.deepEqual(h.errors.filter((e) => e.startsWith('[desktop]')), []);
    } finally {
      await h.close();
    }
  });

  const failures = [
    { mode: 'down', error: null },
    { mode: 'http-502', error: 'HTTP 502' },
    { mode: 'http-404', error: 'HTTP 404' },
    { mode: 'ok-text', error: 'unexpected answer' },
    { mode: 'ok-number', error: 'unexpected answer' },
    { mode: 'null-body', error: 'unexpected answer' },
    { mode: 'not-json', error: null },
  ];
  for (const { mode, error } of failures) {
    it(`counts a ping answered "${mode}" as down`, async () => {
      const h = await open({ mode });
      try {
        await expectState(h, {
          screen: 'card',
          badge: TEXT.serverBadge,
          title: TEXT.serverTitle,
          text: TEXT.serverText,
          autoLabel: 'Reintento 1 de 5 en 1:00',
          pips: NO_PIPS,
          done: false,
          busy: false,
          retryLabel: TEXT.retryNow,
          disabled: false,
          hint: TEXT.hint,
          dimmed: true,
        });
        const entries = h.errors.filter((e) => e.startsWith('[desktop] web app unreachable'));
        assert.equal(entries.length, 1, `console: ${JSON.stringify(h.errors)}`);
        if (error) assert.match(entries[0], new RegExp(`\\b${error}\\b`));
        assert.equal(h.page.url(), pages.url('/index.html'));
      } finally {
        await h.close();
      }
    });
  }

  it('aborts a ping that never answers after 8 s and retries a minute after the abort', async () => {
    const h = await open({ mode: 'never' });
    try {
      await waitPings(h, 1);
      await expectState(h, { screen: 'loading' });
      await h.page.clock.runFor(7999);
      await quiet();
      assert.equal((await state(h)).screen, 'loading');
      await h.page.clock.runFor(1);
      await expectState(h, { screen: 'card', autoLabel: 'Reintento 1 de 5 en 1:00', pips: NO_PIPS });
      assert.match(h.errors.find((e) => e.startsWith('[desktop] web app unreachable')) ?? '', /abort/i);

      await h.page.clock.runFor(59_999);
      await expectState(h, { autoLabel: 'Reintento 1 de 5 en 0:01' });
      await quiet();
      assert.equal(h.app.pings.length, 1);
      await h.page.clock.runFor(1);
      await waitPings(h, 2);
      await expectState(h, { autoLabel: TEXT.connecting, pips: ['now', '', '', '', ''] });
    } finally {
      await h.close();
    }
  });

  it('pings the default web URL when the bridge gives none', async () => {
    for (const bridge of [null, { version: '0.1.0', platform: 'windows', webUrl: null }]) {
      // Nothing leaves the machine: the request is caught and refused here.
      const requested = [];
      const setup = (page) => page.route('https://tovra.app/**', (route) => {
        requested.push(route.request().url());
        return route.abort('connectionrefused');
      });
      const h = await open({ bridge, setup });
      try {
        await expectState(h, { screen: 'card', autoLabel: 'Reintento 1 de 5 en 1:00' });
        assert.deepEqual(requested, ['https://tovra.app/api/desktop/ping']);
        assert.equal(h.app.pings.length, 0);
      } finally {
        await h.close();
      }
    }
  });
});

describe('where the page goes', () => {
  const form = (value) => `?${new URLSearchParams({ volver: value })}`;
  const cases = [
    {
      name: 'a page of the web app, with query and fragment',
      query: (o) => form(`${o}/notas/7?tab=a&b=c d#parte`),
      expected: (o) => `${o}/notas/7?tab=a&b=c%20d#parte`,
    },
    { name: 'the web app in upper case', query: (o) => form(`${o.toUpperCase()}/x`), expected: (o) => `${o}/x` },
    { name: 'another origin', query: () => form('http://127.0.0.1:9/robar'), expected: (o) => `${o}/` },
    { name: 'the same port on another host', query: (o) => form(o.replace('127.0.0.1', 'localhost') + '/x'), expected: (o) => `${o}/` },
    { name: 'a relative address', query: () => form('/notas/7'), expected: (o) => `${o}/` },
    { name: 'a script address', query: () => form('javascript:alert(1)'), expected: (o) => `${o}/` },
    { name: 'an empty value', query: () => '?volver=', expected: (o) => `${o}/` },
    { name: 'no value at all', query: () => '', expected: (o) => `${o}/` },
    {
      name: 'no return target, web URL with a path',
      query: () => '',
      webUrl: (o) => `${o}/app/inicio`,
      expected: (o) => `${o}/app/inicio`,
    },
  ];
  for (const c of cases) {
    it(`volver: ${c.name}`, async () => {
      const h = await open({ mode: 'up', query: c.query, webUrl: c.webUrl });
      try {
        await h.page.waitForURL(c.expected(h.app.origin));
        assert.deepEqual(h.app.pings.map((ping) => ping.url), ['/api/desktop/ping']);
      } finally {
        await h.close();
      }
    });
  }

  it('shows the card at once whenever volver is present, and the loading screen otherwise', async () => {
    for (const [query, screen] of [['?volver=', 'card'], ['?volver', 'card'], ['?volver=http%3A%2F%2Fa.b%2F', 'card'], ['', 'loading'], ['?otro=1', 'loading']]) {
      const h = await open({ mode: 'never', query });
      try {
        await waitPings(h, 1);
        const s = await expectState(h, { screen });
        if (screen === 'card') {
          assert.equal(s.autoLabel, TEXT.connecting);
          assert.equal(s.retryLabel, TEXT.connecting);
          assert.equal(s.disabled, true);
          assert.equal(s.busy, true);
        }
      } finally {
        await h.close();
      }
    }
  });
});

describe('automatic retries', () => {
  let h;
  before(async () => {
    h = await open({ mode: 'http-502' });
    await expectState(h, { screen: 'card', autoLabel: 'Reintento 1 de 5 en 1:00' });
  });
  after(() => h?.close());

  it('leaves the button alone while nothing changes under it', async () => {
    // WebKit loses a click whose target text is rewritten between press and
    // release, so a steady label must not be written again on every tick.
    await h.page.evaluate(() => {
      window.__mutations = 0;
      new MutationObserver((records) => { window.__mutations += records.length; })
        .observe(document.getElementById('retry'), { subtree: true, childList: true, characterData: true, attributes: true });
    });
    await h.page.clock.runFor(2000); // eight ticks; the retry line changes twice
    await expectState(h, { autoLabel: 'Reintento 1 de 5 en 0:58' });
    await quiet();
    assert.equal(await h.page.evaluate(() => window.__mutations), 0);
  });

  it('counts the minute down while the fill grows', async () => {
    await h.page.clock.runFor(1000);
    await expectState(h, { autoLabel: 'Reintento 1 de 5 en 0:57' });
    await h.page.clock.runFor(27_000);
    await expectState(h, { autoLabel: 'Reintento 1 de 5 en 0:30', fill: '50%' });
    await h.page.clock.runFor(29_750);
    await expectState(h, { autoLabel: 'Reintento 1 de 5 en 0:01' });
    assert.equal(h.app.pings.length, 1);
  });

  it('spends one pip per failed automatic retry', async () => {
    await h.page.clock.runFor(250); // the first retry is due now
    await waitPings(h, 2);
    await expectState(h, { autoLabel: 'Reintento 2 de 5 en 1:00', pips: ['used', '', '', '', ''], done: false });
    await h.page.clock.runFor(60_000);
    await waitPings(h, 3);
    await expectState(h, { autoLabel: 'Reintento 3 de 5 en 1:00', pips: ['used', 'used', '', '', ''] });
  });

  it('shows an automatic retry in flight on its pip, the track and the button', async () => {
    await h.app.setMode('never');
    await h.page.clock.runFor(60_000);
    await waitPings(h, 4);
    await expectState(h, {
      autoLabel: TEXT.connecting,
      pips: ['used', 'used', 'now', '', ''],
      busy: true,
      done: false,
      retryLabel: TEXT.connecting,
      disabled: true,
      hint: TEXT.hint,
    });
    const fill = await h.page.evaluate(() => getComputedStyle(document.getElementById('bar-fill')).animationName);
    assert.equal(fill, 'scan');
    await h.app.setMode('http-502');
    await h.page.clock.runFor(8000);
    await expectState(h, { autoLabel: 'Reintento 4 de 5 en 1:00', pips: ['used', 'used', 'used', '', ''], busy: false });
  });

  it('gives up after the fifth failure until asked again', async () => {
    await h.page.clock.runFor(60_000);
    await waitPings(h, 5);
    await expectState(h, { autoLabel: 'Reintento 5 de 5 en 1:00', pips: ['used', 'used', 'used', 'used', ''] });
    await h.page.clock.runFor(60_000);
    await waitPings(h, 6);
    const s = await expectState(h, {
      autoLabel: TEXT.exhausted,
      pips: ['used', 'used', 'used', 'used', 'used'],
      done: true,
      hint: TEXT.hintExhausted,
      retryLabel: TEXT.retryNow,
      disabled: false,
    });
    assert.equal(s.screen, 'card');
    const look = await h.page.evaluate(() => ({
      label: getComputedStyle(document.getElementById('auto-label')).color,
      bar: getComputedStyle(document.getElementById('bar')).display,
    }));
    assert.deepEqual(look, { label: 'rgb(249, 168, 212)', bar: 'none' });
    await h.page.clock.runFor(10 * 60_000);
    await quiet();
    assert.equal(h.app.pings.length, 6);
  });

  it('switches to the no-internet texts when the system goes offline, without a ping', async () => {
    await browser.context.setOffline(true);
    try {
      await expectState(h, { badge: TEXT.netBadge, title: TEXT.netTitle, text: TEXT.netText, autoLabel: TEXT.exhausted });
      await quiet();
      assert.equal(h.app.pings.length, 6);
    } finally {
      await browser.context.setOffline(false);
    }
  });

  it('grants five fresh retries and pings at once when the network is back', async () => {
    await waitPings(h, 7);
    await expectState(h, {
      badge: TEXT.serverBadge,
      title: TEXT.serverTitle,
      autoLabel: 'Reintento 1 de 5 en 1:00',
      pips: NO_PIPS,
      done: false,
      hint: TEXT.hint,
    });
  });
});

describe('while nobody sees it', () => {
  // The page's view of its own visibility, switched by the test.
  const visibility = (page) => page.addInitScript(() => {
    let hidden = false;
    Object.defineProperty(Document.prototype, 'hidden', { configurable: true, get: () => hidden });
    window.__setHidden = (value) => {
      hidden = value;
      document.dispatchEvent(new Event('visibilitychange'));
    };
  });

  it('redraws nothing while hidden, retries on time, and shows where it stands when seen again', async () => {
    const h = await open({ mode: 'http-502', setup: visibility });
    try {
      await expectState(h, { screen: 'card', autoLabel: 'Reintento 1 de 5 en 1:00' });
      await h.page.evaluate(() => window.__setHidden(true));
      await h.page.clock.runFor(30_000);
      await quiet();
      assert.equal((await state(h)).autoLabel, 'Reintento 1 de 5 en 1:00');
      await h.page.clock.runFor(30_000); // the first retry is due now
      await waitPings(h, 2);
      await expectState(h, { autoLabel: 'Reintento 2 de 5 en 1:00', pips: ['used', '', '', '', ''] });
      await h.page.clock.runFor(10_000);
      await h.page.evaluate(() => window.__setHidden(false));
      await expectState(h, { autoLabel: 'Reintento 2 de 5 en 0:50', fill: '16.67%' });
    } finally {
      await h.close();
    }
  });
});

describe('manual retry', () => {
  let h;
  before(async () => {
    h = await open({ mode: 'http-502', query: '?volver=' });
    await expectState(h, { screen: 'card', autoLabel: 'Reintento 1 de 5 en 1:00' });
  });
  after(() => h?.close());

  it('moves the next automatic retry to a minute after its end and spends none', async () => {
    await h.page.clock.runFor(30_000);
    await expectState(h, { autoLabel: 'Reintento 1 de 5 en 0:30' });
    await h.page.click('#retry');
    await waitPings(h, 2);
    await expectState(h, { autoLabel: 'Reintento 1 de 5 en 1:00', pips: NO_PIPS, retryLabel: 'Reintentar en 10 s', disabled: true });
  });

  it('counts the cooldown down from 10 s to 1 s and ignores presses meanwhile', async () => {
    for (let s = 10; s >= 1; s -= 1) {
      const view = await expectState(h, { retryLabel: `Reintentar en ${s} s`, disabled: true });
      assert.equal(view.cool, `${s * 10}%`);
      if (s === 5) {
        await h.page.click('#retry', { force: true });
        await quiet();
        assert.equal(h.app.pings.length, 2);
      }
      await h.page.clock.runFor(1000);
    }
    await expectState(h, { retryLabel: TEXT.retryNow, disabled: false, cool: '0%' });
  });

  it('leaves 2 s of cooldown after a ping that took the full 8 s', async () => {
    await h.app.setMode('never');
    await h.page.click('#retry');
    await waitPings(h, 3);
    await expectState(h, { retryLabel: TEXT.connecting, autoLabel: TEXT.connecting, disabled: true, busy: true, pips: NO_PIPS });
    await h.page.clock.runFor(8000);
    await expectState(h, { retryLabel: 'Reintentar en 2 s', disabled: true, autoLabel: 'Reintento 1 de 5 en 1:00' });
  });

  it('keeps its farewell texts and starts nothing more while the web app loads', { timeout: 60_000 }, async () => {
    await h.app.setMode('up');
    await h.page.clock.runFor(2000);
    await expectState(h, { retryLabel: TEXT.retryNow, disabled: false });
    // The web app's page is held so that the connection page stays on screen
    // while the clock runs on. The driver cannot evaluate in a page whose
    // navigation is pending, so the page reports each change on its console.
    const release = h.app.hold('/');
    const seen = [];
    h.page.on('console', (message) => {
      if (message.text().startsWith('[watch] ')) seen.push(message.text().slice(8));
    });
    const pages = h.app.pages.length;
    const pings = h.app.pings.length;
    await h.page.clock.resume();
    await h.page.evaluate(() => {
      const $ = (id) => document.getElementById(id);
      const report = () => console.log(`[watch] ${$('auto-label').textContent} | ${$('retry-label').textContent} | ${$('retry').disabled}`);
      new MutationObserver(report).observe($('offline'), { subtree: true, childList: true, characterData: true, attributes: true });
      $('retry').click();
      setTimeout(() => window.dispatchEvent(new Event('online')), 600);
    });
    await waitFor(() => h.app.pages.length > pages, 'the request for the web app');
    await sleep(1500);
    release();
    await h.page.waitForURL(`${h.app.origin}/`);
    const farewell = '¡Conexión recuperada! | Entrando… | true';
    assert.ok(seen.includes(farewell), JSON.stringify(seen));
    assert.deepEqual(seen.slice(seen.indexOf(farewell)).filter((line) => line !== farewell), []);
    assert.equal(h.app.pings.length, pings + 1);
  });
});

describe('waiting for a press', () => {
  const held = {
    screen: 'card',
    badge: TEXT.serverBadge,
    title: TEXT.serverTitle,
    text: TEXT.serverText,
    autoLabel: TEXT.exhausted,
    pips: ['used', 'used', 'used', 'used', 'used'],
    done: true,
    busy: false,
    retryLabel: TEXT.retryNow,
    disabled: false,
    hint: TEXT.hintExhausted,
    dimmed: true,
  };

  it('starts with its automatic retries spent and pings nothing until the button is pressed', async () => {
    const target = (o) => `${o}/notas/7?tab=a#parte`;
    for (const query of [(o) => `?${new URLSearchParams({ volver: target(o), esperar: '1' })}`, () => '?esperar']) {
      const h = await open({ mode: 'up', query });
      try {
        await expectState(h, held);
        // Neither time nor the network coming back moves it.
        await h.page.clock.runFor(10 * 60_000);
        await h.page.evaluate(() => window.dispatchEvent(new Event('online')));
        await quiet();
        assert.equal(h.app.pings.length, 0);
        await expectState(h, held);

        await h.page.click('#retry');
        const expected = query(h.app.origin).includes('volver') ? target(h.app.origin) : `${h.app.origin}/`;
        await h.page.waitForURL(expected);
        assert.equal(h.app.pings.length, 1);
      } finally {
        await h.close();
      }
    }
  });

  it('after a failed press, offers the button again and nothing on its own', async () => {
    const h = await open({ mode: 'http-502', query: '?esperar=1' });
    try {
      await expectState(h, held);
      await h.page.click('#retry');
      await waitPings(h, 1);
      await expectState(h, { ...held, retryLabel: 'Reintentar en 10 s', disabled: true });
      await h.page.clock.runFor(10 * 60_000);
      await quiet();
      assert.equal(h.app.pings.length, 1);
      await expectState(h, held);
      // Pressed once, the page is itself again: the network's return grants retries.
      await h.page.evaluate(() => window.dispatchEvent(new Event('online')));
      await waitPings(h, 2);
      await expectState(h, { autoLabel: 'Reintento 1 de 5 en 1:00', pips: NO_PIPS, done: false });
    } finally {
      await h.close();
    }
  });
});

describe('network state', () => {
  it('starts on the no-internet card when the system has no network', async () => {
    // Offline, the tab cannot reach the page server either: the page itself
    // is handed over from the file, the ping fails for real.
    const file = readFileSync(join(SOURCE_DIR, 'pages', 'index.html'));
    const setup = async (page) => {
      await page.route(pages.url('/index.html'), (route) => route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: file }));
      await browser.context.setOffline(true);
    };
    let h;
    try {
      h = await open({ mode: 'up', setup });
      await expectState(h, {
        screen: 'card',
        badge: TEXT.netBadge,
        title: TEXT.netTitle,
        text: TEXT.netText,
        autoLabel: 'Reintento 1 de 5 en 1:00',
        pips: NO_PIPS,
      });
      assert.equal(h.app.pings.length, 0);
      assert.ok(h.errors.some((e) => e.startsWith('[desktop] web app unreachable')));
    } finally {
      await browser.context.setOffline(false);
      await h?.close();
    }
  });

  it('keeps the loading screen when an offline event comes', async () => {
    const h = await open({ mode: 'never' });
    try {
      await waitPings(h, 1);
      await h.page.evaluate(() => window.dispatchEvent(new Event('offline')));
      await quiet();
      assert.equal((await state(h)).screen, 'loading');
    } finally {
      await h.close();
    }
  });
});

// CSS's ease-in-out, cubic-bezier(0.42, 0, 0.58, 1), at progress x.
function easeInOut(x) {
  const along = (t, a, b) => 3 * a * t * (1 - t) ** 2 + 3 * b * t * t * (1 - t) + t ** 3;
  let [low, high] = [0, 1];
  for (let i = 0; i < 60; i++) {
    const t = (low + high) / 2;
    if (along(t, 0.42, 0.58) < x) low = t;
    else high = t;
  }
  return along((low + high) / 2, 0, 1);
}

// The antenna wave's design: opacity 0.12 at 0 %, 60 % and 100 % of 2.4 s,
// 0.75 at 20 %, eased in and out between.
function waveDesign(ms) {
  const at = ms % 2400;
  if (at <= 480) return 0.12 + 0.63 * easeInOut(at / 480);
  if (at <= 1440) return 0.75 - 0.63 * easeInOut((at - 480) / 960);
  return 0.12;
}

describe('motion', () => {
  it('shows the design\'s wave at every 30 ms sample and holds it in between', async () => {
    const h = await open({ mode: 'down' });
    try {
      await expectState(h, { screen: 'card' });
      // Each wave's own motion time (its delay counted), in 10 ms steps, a
      // millisecond past each (exactly at a sample, rounding decides).
      const times = Array.from({ length: 240 }, (_, i) => i * 10 + 1);
      const shown = await h.page.evaluate((at) => Array.from(document.querySelectorAll('.antenna .wave'), (wave) => {
        const [motion] = wave.getAnimations();
        motion.pause();
        const delay = motion.effect.getTiming().delay;
        return at.map((t) => {
          motion.currentTime = delay + t;
          return Number(getComputedStyle(wave).opacity);
        });
      }), times);
      for (const [index, values] of shown.entries()) {
        times.forEach((t, i) => {
          const sample = Math.floor(t / 30) * 30;
          assert.ok(Math.abs(values[i] - waveDesign(sample)) < 0.0005,
            `wave ${index + 1} at ${t} ms: ${values[i]}, the design's ${waveDesign(sample).toFixed(4)} at ${sample} ms`);
        });
      }
    } finally {
      await h.close();
    }
  });

  for (const [reducedMotion, moving] of [['no-preference', true], ['reduce', false]]) {
    it(`runs ${moving ? 'its' : 'no'} animations with reduced motion "${reducedMotion}"`, async () => {
      const h = await open({ mode: 'never', reducedMotion });
      try {
        await waitPings(h, 1);
        // Transitions (widths, colours, opacity) may run; motions may not.
        const running = () => h.page.evaluate(() => document.getAnimations().filter((a) => a instanceof CSSAnimation).length);
        assert.equal((await running()) > 0, moving, 'loading screen');
        await h.page.clock.runFor(8000);
        await expectState(h, { screen: 'card' });
        await h.page.clock.runFor(60_000);
        await waitPings(h, 2);
        await expectState(h, { busy: true, pips: ['now', '', '', '', ''] });
        assert.equal((await running()) > 0, moving, 'card with an automatic retry in flight');
        const eased = await h.page.evaluate(() => getComputedStyle(document.getElementById('cool')).transitionDuration);
        assert.equal(eased, '0.25s');
      } finally {
        await h.close();
      }
    });
  }
});
