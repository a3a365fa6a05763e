// Small builders for the page's elements. Text always goes in as text nodes, never as
// markup, so nothing a node answers can inject anything into the page.
import { formatAgo, middleEllipsis } from './format.js';

/** An element with attributes (`class`, `data-*`, `on*` handlers, others as attributes) and children. */
export function el(tag, attrs = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attrs)) {
    if (value === undefined || value === null || value === false) continue;
    if (name.startsWith('on')) node.addEventListener(name.slice(2), value);
    else node.setAttribute(name, value === true ? '' : String(value));
  }
  node.append(...children.flat().filter((c) => c !== undefined && c !== null).map((c) =>
    c instanceof Node ? c : document.createTextNode(String(c))));
  return node;
}

async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    const area = el('textarea', { class: 'copy-buffer' }, text);
    document.body.append(area);
    area.select();
    document.execCommand('copy');
    area.remove();
  }
}

/** A button that copies `text` and says so for a moment. */
export function copyButton(text) {
  const button = el('button', { type: 'button', class: 'copy', title: 'Copy', 'aria-label': 'Copy' });
  button.addEventListener('click', async () => {
    await copyText(text);
    button.classList.add('done');
    setTimeout(() => button.classList.remove('done'), 1200);
  });
  return button;
}

/**
 * A hash or address in monospace with a copy button; linked when `href` is given. `short`
 * shows it with a middle ellipsis (the full text stays in the title and `data-value`).
 */
export function hashView(text, { href, short = true, keep = 10 } = {}) {
  if (!text) return el('span', { class: 'muted' }, '–');
  const label = short ? middleEllipsis(text, keep) : text;
  const body = href ? el('a', { href }, label) : el('span', {}, label);
  return el('span', { class: `hash${short ? '' : ' full'}`, title: text, 'data-value': text }, body, copyButton(text));
}

/** "12 s ago" for a Unix time; the explorer's clock keeps it current (`data-ago`). */
export function ageView(timestamp) {
  if (timestamp === undefined || timestamp === null || timestamp === '') return el('span', { class: 'muted' }, '–');
  return el('span', { 'data-ago': timestamp }, formatAgo(timestamp, Date.now() / 1000));
}

// Routes to the pages; the name is escaped, so whatever a node reports cannot bend the route.
const route = (page, name) => `#/${page}/${encodeURIComponent(name)}`;
/** Route to a block's page, by height or hash. */
export const blockHref = (heightOrHash) => route('block', heightOrHash);
/** Route to a transaction's page. */
export const txHref = (hash) => route('tx', hash);
/** Route to an address's page. */
export const addressHref = (address) => route('address', address);
/** Route to a channel's page. */
export const channelHref = (id) => route('channel', id);

/** A list of label/value rows; each value carries `data-field` = its key. */
export function fieldList(rows) {
  return el('dl', { class: 'fields' }, rows.filter(Boolean).map(([key, label, value]) =>
    el('div', { class: 'field' }, el('dt', {}, label), el('dd', { 'data-field': key }, value))));
}

/** A table of `columns` ([key, label, class]) over `rows` (each an object of cells by key). */
export function dataTable(columns, rows, { empty = 'Nothing yet.', rowKey } = {}) {
  const body = el('tbody', {}, rows.map((row) => tableRow(columns, row, rowKey)));
  const table = el('table', { class: 'data' },
    el('thead', {}, el('tr', {}, columns.map(([, label, cls]) => el('th', { class: cls }, label)))), body);
  return el('div', { class: 'table-wrap' }, rows.length ? table : el('p', { class: 'muted empty' }, empty));
}

/** One table row; `rowKey` names the row (`data-key`) for in-place updates. */
export function tableRow(columns, row, rowKey) {
  return el('tr', { 'data-key': rowKey?.(row) },
    columns.map(([key, label, cls]) => el('td', { class: cls, 'data-label': label, 'data-field': key }, row[key])));
}

/** A page section with a heading. */
export function section(title, ...content) {
  return el('section', { class: 'card' }, el('h2', {}, title), ...content);
}

/** A calm notice (for "not found" and failures). */
export function notice(text, kind = 'info') {
  return el('p', { class: `notice ${kind}`, role: kind === 'error' ? 'alert' : 'status' }, text);
}

/**
 * A table that follows a changing list: `update(items)` keeps the rows of items still present
 * (by `keyOf`), builds rows for new ones with `cellsOf`, and drops the rest.
 */
export function liveTable(columns, { keyOf, cellsOf, empty = 'Nothing yet.' }) {
  const tbody = el('tbody');
  const table = el('table', { class: 'data' },
    el('thead', {}, el('tr', {}, columns.map(([, label, cls]) => el('th', { class: cls }, label)))), tbody);
  const emptyNote = el('p', { class: 'muted empty' }, empty);
  const node = el('div', { class: 'table-wrap' }, table, emptyNote);
  const update = (items) => {
    const existing = new Map([...tbody.rows].map((r) => [r.dataset.key, r]));
    tbody.replaceChildren(...items.map((item) => {
      const key = String(keyOf(item));
      return existing.get(key) ?? tableRow(columns, cellsOf(item), () => key);
    }));
    table.hidden = items.length === 0;
    emptyNote.hidden = items.length > 0;
  };
  update([]);
  return { node, update };
}
