// Reads the explorer's pages the way the tests need: fields by their `data-field` key,
// hashes by their full value, table columns, and the search box. Every wait is bounded.
import assert from 'node:assert/strict';

const WAIT_MS = 15000;

// Wraps a Playwright page; `errors` collects the page's uncaught exceptions.
export function explorerPage(page, errors) {
  const field = (key) => page.locator(`main [data-field="${key}"]`).first();
  return {
    page,

    // Loads the URL and waits until the explorer has shown its first page.
    async goto(url) {
      await page.goto(url, { timeout: WAIT_MS });
      await page.waitForFunction(() => !document.getElementById('view').hasAttribute('aria-busy'), null,
        { timeout: WAIT_MS });
    },

    // The visible text of a field.
    async field(key) {
      return (await field(key).innerText({ timeout: WAIT_MS })).trim();
    },

    // The full hash or address shown in a field (middle ellipsis or not).
    hashValue(key) {
      return field(key).locator('[data-value]').first().getAttribute('data-value', { timeout: WAIT_MS });
    },

    // The fields named in `texts` (their visible text) and `hashes` (the full value shown), as one
    // object by key, once the first of them is on the page.
    async fields({ texts = [], hashes = [] }) {
      await field(texts[0] ?? hashes[0]).waitFor({ timeout: WAIT_MS });
      const out = {};
      for (const key of texts) out[key] = await this.field(key);
      for (const key of hashes) out[key] = await this.hashValue(key);
      return out;
    },

    // Waits until the number a field shows passes `accept`; returns it.
    async waitForNumber(key, accept) {
      const deadline = Date.now() + WAIT_MS;
      for (;;) {
        const text = await field(key).innerText({ timeout: WAIT_MS });
        const value = Number(text.replace(/\D/g, ''));
        if (/\d/.test(text) && accept(value)) return value;
        if (Date.now() > deadline) throw new Error(`field ${key} still shows ${text}`);
        await page.waitForTimeout(200);
      }
    },

    // The cells of one column of the table matched by `selector`: their text, or an attribute
    // of the element inside them that carries it.
    async columnText(selector, key, attribute) {
      await page.locator(selector).first().waitFor({ timeout: WAIT_MS });
      const cells = page.locator(`${selector} td[data-field="${key}"]`);
      if (!attribute) return (await cells.allInnerTexts()).map((t) => t.trim());
      return cells.locator(`[${attribute}]`).evaluateAll((nodes, a) => nodes.map((n) => n.getAttribute(a)), attribute);
    },

    // Types a query into the search box, submits it and waits for the page it leads to.
    async search(query) {
      await page.evaluate(() => document.getElementById('view').firstElementChild?.setAttribute('data-stale', ''));
      await page.fill('#search', query);
      await page.press('#search', 'Enter');
      await page.waitForFunction(() => {
        const view = document.getElementById('view');
        return !view.hasAttribute('aria-busy') && !view.firstElementChild?.hasAttribute('data-stale')
          && !document.title.startsWith('Search');
      }, null, { timeout: WAIT_MS });
    },

    // Waits until the page shown has a title beginning with `prefix`.
    waitForTitle(prefix) {
      return page.waitForFunction((p) => document.title.startsWith(p), prefix, { timeout: WAIT_MS });
    },

    // The text of the page's main area.
    mainText() {
      return page.locator('main').innerText({ timeout: WAIT_MS });
    },

    assertNoErrors() {
      assert.deepEqual(errors, [], 'the page threw');
    },
  };
}
