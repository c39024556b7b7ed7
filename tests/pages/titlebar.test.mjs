// The title bar page in headless Chromium, with a stub command bridge that records
// every call and answers as each test asks: refresh, buttons, failures and look.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../lib/chromium.mjs';

const sourceDir = process.env.TOVRA_SOURCE_DIR || join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const BAR_HEIGHT = 32;
const BUTTON_WIDTH = 46;

let browser;
let server;
let pageUrl;

before(async () => {
  const html = await readFile(join(sourceDir, 'pages', 'titlebar.html'));
  server = createServer((request, response) => {
    if (request.url !== '/titlebar.html') {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html' }).end(html);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  pageUrl = `http://127.0.0.1:${server.address().port}/titlebar.html`;
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await new Promise((resolve) => server?.close(resolve));
});

// Runs in the page before its scripts, as the shell's injected bridge would.
// `answers` gives each command's result, `refuse` lists refused commands (or true
// for all), `manual` lists commands whose calls wait until a test settles them.
function installStubBridge({ answers = {}, refuse = [], manual = [], absent = false }) {
  window.__calls = [];
  window.__pending = [];
  window.__answers = answers;
  window.__refuse = refuse;
  if (absent) return;
  window.__TOVRA_IPC__ = {
    invoke(cmd, args) {
      window.__calls.push({ cmd, args });
      if (manual.includes(cmd)) {
        return new Promise((resolve, reject) => window.__pending.push({ cmd, resolve, reject }));
      }
      if (window.__refuse === true || window.__refuse.includes(cmd)) {
        return Promise.reject(`command ${cmd} not allowed by the permission table`);
      }
      return Promise.resolve(window.__answers[cmd] ?? null);
    },
  };
}

async function openTitlebar(bridge = {}, width = 800) {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width, height: BAR_HEIGHT });
  const consoleErrors = [];
  const requests = [];
  const pageErrors = [];
  // Only the page's own console.error calls; the browser's missing-favicon entry has no arguments.
  page.on('console', async (message) => {
    if (message.type() !== 'error' || message.args().length === 0) return;
    const args = await Promise.all(message.args().map((arg) => arg.jsonValue().catch(() => undefined)));
    consoleErrors.push(args);
  });
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.on('request', (request) => requests.push(request.url()));
  await page.addInitScript(installStubBridge, bridge);
  await page.goto(pageUrl);
  await settle(page);
  assert.deepEqual(pageErrors, [], 'the page script threw');
  return { page, consoleErrors, requests };
}

// One macrotask in the page: every promise the stub resolved at once has been handled.
async function settle(page) {
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

async function commands(page) {
  return page.evaluate(() => window.__calls.map((call) => call.cmd));
}

async function maximizeState(page) {
  return page.evaluate(() => {
    const button = document.getElementById('maximize');
    const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
    return {
      title: button.title,
      label: button.getAttribute('aria-label'),
      maximizeIcon: shown('icon-maximize'),
      restoreIcon: shown('icon-restore'),
    };
  });
}

const NORMAL = { title: 'Maximizar', label: 'Maximizar', maximizeIcon: true, restoreIcon: false };
const MAXIMIZED = { title: 'Restaurar', label: 'Restaurar', maximizeIcon: false, restoreIcon: true };

async function eventually(check, what) {
  const deadline = Date.now() + 5000;
  for (;;) {
    if (await check()) return;
    if (Date.now() > deadline) assert.fail(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

async function waitForEntry(consoleErrors, cmd) {
  await eventually(() => consoleErrors.some(([text]) => text === `[titlebar] ${cmd} failed`),
    `the console entry of ${cmd}`);
}

test('the refresh at load follows is_maximized, and a failure counts as not maximized', async (t) => {
  const cases = [
    { name: 'maximized', bridge: { answers: { is_maximized: true } }, expected: MAXIMIZED, entry: false },
    { name: 'not maximized', bridge: { answers: { is_maximized: false } }, expected: NORMAL, entry: false },
    { name: 'refused', bridge: { refuse: ['is_maximized'] }, expected: NORMAL, entry: true },
    { name: 'bridge missing', bridge: { absent: true }, expected: NORMAL, entry: true },
  ];
  for (const { name, bridge, expected, entry } of cases) {
    await t.test(name, async () => {
      const { page, consoleErrors } = await openTitlebar(bridge);
      if (entry) await waitForEntry(consoleErrors, 'is_maximized');
      assert.deepEqual(await maximizeState(page), expected);
      if (!bridge.absent) assert.deepEqual(await commands(page), ['is_maximized']);
      assert.equal(consoleErrors.length, entry ? 1 : 0, JSON.stringify(consoleErrors));
      await page.close();
    });
  }
});

test('each button calls its command, and a press alone does not refresh', async () => {
  const { page, consoleErrors } = await openTitlebar({ answers: { is_maximized: false } });
  await page.click('#minimize');
  await page.click('#maximize');
  await page.click('#close');
  await settle(page);
  assert.deepEqual(await commands(page), ['is_maximized', 'minimize', 'toggle_maximize', 'close']);
  assert.deepEqual(await maximizeState(page), NORMAL);
  assert.deepEqual(consoleErrors, []);
  await page.close();
});

test('refused commands write their console entries with the error and change nothing', async () => {
  const { page, consoleErrors } = await openTitlebar({ refuse: true });
  await page.click('#minimize');
  await page.click('#maximize');
  await page.click('#close');
  for (const cmd of ['is_maximized', 'minimize', 'toggle_maximize', 'close']) {
    await waitForEntry(consoleErrors, cmd);
  }
  assert.deepEqual(consoleErrors.map(([, error]) => error), [
    'command is_maximized not allowed by the permission table',
    'command minimize not allowed by the permission table',
    'command toggle_maximize not allowed by the permission table',
    'command close not allowed by the permission table',
  ]);
  assert.deepEqual(await maximizeState(page), NORMAL);
  await page.close();
});

test('every resize asks is_maximized again and shows the answer', async (t) => {
  // Each case starts maximized, so that "Maximizar" can only come from the new answer.
  const cases = [
    { name: 'restored', change: { answers: { is_maximized: false } }, expected: NORMAL },
    { name: 'refused', change: { refuse: ['is_maximized'] }, expected: NORMAL },
    { name: 'still maximized', change: { answers: { is_maximized: true } }, expected: MAXIMIZED },
  ];
  for (const { name, change, expected } of cases) {
    await t.test(name, async () => {
      const { page, consoleErrors } = await openTitlebar({ answers: { is_maximized: true } });
      assert.deepEqual(await maximizeState(page), MAXIMIZED);
      await page.evaluate(({ answers, refuse }) => {
        if (answers) window.__answers = answers;
        if (refuse) window.__refuse = refuse;
      }, change);
      await page.setViewportSize({ width: 1200, height: BAR_HEIGHT });
      await eventually(async () => (await commands(page)).length === 2, 'a second is_maximized call');
      await settle(page);
      if (change.refuse) await waitForEntry(consoleErrors, 'is_maximized');
      assert.deepEqual(await maximizeState(page), expected);
      assert.deepEqual(await commands(page), ['is_maximized', 'is_maximized']);
      await page.close();
    });
  }
});

test('with two quick resizes the answer that arrives last is shown', async (t) => {
  // Answers are given to the calls of the first and the second resize, in arrival order.
  const cases = [
    { name: 'in order', arrivals: [[0, false], [1, true]], expected: MAXIMIZED },
    { name: 'out of order', arrivals: [[1, true], [0, false]], expected: NORMAL },
  ];
  for (const { name, arrivals, expected } of cases) {
    await t.test(name, async () => {
      const { page } = await openTitlebar({ manual: ['is_maximized'] });
      await page.evaluate(() => window.__pending.shift().resolve(false));
      for (const [count, width] of [[1, 900], [2, 1000]]) {
        await page.setViewportSize({ width, height: BAR_HEIGHT });
        await eventually(() => page.evaluate((n) => window.__pending.length === n, count), `resize ${count}`);
      }
      await page.evaluate((order) => {
        const calls = [...window.__pending];
        for (const [index, answer] of order) calls[index].resolve(answer);
      }, arrivals);
      await settle(page);
      assert.deepEqual(await maximizeState(page), expected);
      await page.close();
    });
  }
});

test('the labels are rewritten only when they change', async () => {
  // Replacing what lies under the pointer between press and release loses the click in WebKitGTK.
  const { page } = await openTitlebar({ answers: { is_maximized: true } });
  await page.evaluate(() => {
    window.__mutations = [];
    new MutationObserver((records) => window.__mutations.push(...records.map((r) => r.attributeName)))
      .observe(document.querySelector('.controls'), { attributes: true, subtree: true, childList: true, characterData: true });
  });
  await page.setViewportSize({ width: 1000, height: BAR_HEIGHT });
  await eventually(async () => (await commands(page)).length === 2, 'the refresh of the resize');
  await settle(page);
  assert.deepEqual(await page.evaluate(() => window.__mutations), []);
  await page.evaluate(() => { window.__answers = { is_maximized: false }; });
  await page.setViewportSize({ width: 900, height: BAR_HEIGHT });
  await eventually(async () => (await commands(page)).length === 3, 'the refresh of the second resize');
  await settle(page);
  assert.deepEqual((await page.evaluate(() => window.__mutations)).sort(), ['aria-label', 'hidden', 'hidden', 'title']);
  await page.close();
});

test('the close button turns red when hovered and darker when pressed', async () => {
  const { page } = await openTitlebar({ answers: { is_maximized: false } });
  const look = (id) => page.evaluate((buttonId) => {
    const button = document.getElementById(buttonId);
    return { background: getComputedStyle(button).backgroundColor, icon: getComputedStyle(button.querySelector('svg')).stroke };
  }, id);
  const waitForBackground = async (id, background) => {
    await eventually(async () => (await look(id)).background === background, `${id} background ${background}`);
  };

  assert.deepEqual(await look('close'), { background: 'rgba(0, 0, 0, 0)', icon: 'rgb(201, 203, 232)' });
  await page.hover('#minimize');
  await waitForBackground('minimize', 'rgba(255, 255, 255, 0.08)');
  await page.hover('#close');
  await waitForBackground('close', 'rgb(196, 43, 28)');
  assert.equal((await look('close')).icon, 'rgb(255, 255, 255)');
  await waitForBackground('minimize', 'rgba(0, 0, 0, 0)');
  await page.mouse.down();
  await waitForBackground('close', 'rgb(176, 39, 26)');
  await page.mouse.up();
  await waitForBackground('close', 'rgb(196, 43, 28)');
  await page.close();
});

test('in a narrow window the buttons keep 46 px and the drag region shrinks', async (t) => {
  for (const width of [800, 200, 3 * BUTTON_WIDTH]) {
    await t.test(`${width} px`, async () => {
      const { page } = await openTitlebar({ answers: { is_maximized: false } }, width);
      const boxes = await page.evaluate(() =>
        ['[data-drag-region]', '#minimize', '#maximize', '#close'].map((selector) => {
          const { x, width, height } = document.querySelector(selector).getBoundingClientRect();
          return { x, width, height };
        }));
      const [region, ...buttons] = boxes;
      assert.deepEqual(region, { x: 0, width: width - 3 * BUTTON_WIDTH, height: BAR_HEIGHT });
      buttons.forEach((button, index) => assert.deepEqual(button, {
        x: width - (3 - index) * BUTTON_WIDTH, width: BUTTON_WIDTH, height: BAR_HEIGHT,
      }));
      await page.close();
    });
  }
});

test('a press over the wordmark lands on the drag region, and the buttons lie outside it', async () => {
  const { page } = await openTitlebar({ answers: { is_maximized: false } });
  const result = await page.evaluate(() => {
    const region = document.querySelector('[data-drag-region]');
    const box = document.querySelector('.wordmark').getBoundingClientRect();
    const hits = [[0.1, 0.5], [0.5, 0.5], [0.9, 0.5]].map(([fx, fy]) =>
      document.elementFromPoint(box.x + box.width * fx, box.y + box.height * fy) === region);
    return {
      marker: region.getAttribute('data-drag-region'),
      hits,
      buttonsInside: [...document.querySelectorAll('button')].some((button) => region.contains(button)),
    };
  });
  assert.deepEqual(result, { marker: '', hits: [true, true, true], buttonsInside: false });
  await page.close();
});

test('the document, its texts and its look', async () => {
  const { page, requests } = await openTitlebar({ answers: { is_maximized: false } });
  const facts = await page.evaluate(() => {
    const style = (selector) => getComputedStyle(document.querySelector(selector));
    const body = style('body');
    const wordmark = style('.wordmark');
    const accent = document.querySelector('.wordmark-accent');
    const restore = document.getElementById('icon-restore');
    // A hidden icon stays hidden whatever display another rule asks for.
    restore.style.display = 'block';
    return {
      lang: document.documentElement.lang,
      title: document.title,
      charset: document.characterSet,
      wordmark: document.querySelector('.wordmark').textContent,
      accent: [accent.textContent, getComputedStyle(accent).color],
      buttons: [...document.querySelectorAll('button')].map((b) =>
        [b.id, b.type, b.title, b.getAttribute('aria-label')]),
      page: [body.backgroundColor, body.color, body.fontSize, body.margin, body.userSelect, body.cursor,
        body.overflow, style('html').overflow, body.fontFamily, style(':root').colorScheme],
      hairline: style('header').boxShadow,
      wordmarkLook: [wordmark.color, wordmark.fontSize, wordmark.fontWeight, wordmark.letterSpacing,
        wordmark.fontFamily, wordmark.pointerEvents],
      regionLook: [style('[data-drag-region]').paddingLeft, style('[data-drag-region]').columnGap],
      button: [style('#minimize').borderStyle, style('#minimize').padding, style('#minimize').transition],
      icons: [...document.querySelectorAll('svg')].map((svg) => {
        const s = getComputedStyle(svg);
        const box = svg.getBoundingClientRect();
        return [svg.id, svg.getAttribute('viewBox'), s.shapeRendering, s.fill, s.strokeWidth,
          svg.hasAttribute('hidden') ? 'hidden' : `${box.width}x${box.height}`];
      }),
      hiddenDisplay: getComputedStyle(restore).display,
    };
  });
  assert.deepEqual(facts, {
    lang: 'es',
    title: 'Tovra',
    charset: 'UTF-8',
    wordmark: 'Tovra',
    accent: ['To', 'rgb(110, 231, 245)'],
    buttons: [
      ['minimize', 'button', 'Minimizar', 'Minimizar'],
      ['maximize', 'button', 'Maximizar', 'Maximizar'],
      ['close', 'button', 'Cerrar', 'Cerrar'],
    ],
    page: ['rgb(8, 10, 28)', 'rgb(125, 128, 168)', '12px', '0px', 'none', 'default', 'hidden', 'hidden',
      '"Segoe UI Variable Text", "Segoe UI", system-ui, sans-serif', 'dark'],
    hairline: 'rgba(139, 92, 246, 0.14) 0px -1px 0px 0px inset',
    wordmarkLook: ['rgb(201, 203, 232)', '13px', '800', '-0.13px', 'ui-monospace, Consolas, monospace', 'none'],
    regionLook: ['12px', '8px'],
    button: ['none', '0px', 'background-color 0.1s'],
    icons: [
      ['icon-minimize', '0 0 10 10', 'crispedges', 'none', '1px', '10x10'],
      ['icon-maximize', '0 0 10 10', 'crispedges', 'none', '1px', '10x10'],
      ['icon-restore', '0 0 10 10', 'crispedges', 'none', '1px', 'hidden'],
      ['icon-close', '0 0 10 10', 'geometricprecision', 'none', '1px', '10x10'],
    ],
    hiddenDisplay: 'none',
  });
  // One self-contained file: nothing else is fetched.
  assert.deepEqual(requests, [pageUrl]);
  await page.close();
});
