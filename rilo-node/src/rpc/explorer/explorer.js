// The explorer's entry: wires the node field, the search box and the router, polls the
// node for its tip and hands every new snapshot to the page on show.
import { ChainReader } from './chain_reader.js';
import { notice, section } from './dom.js';
import { formatAgo, formatCount } from './format.js';
import { initialNodeUrl, normaliseNodeUrl, rememberNodeUrl } from './node_url.js';
import { addressPage } from './pages/address.js';
import { blockPage } from './pages/block.js';
import { channelPage, channelsPage } from './pages/channel.js';
import { homePage } from './pages/home.js';
import { searchPage } from './pages/search.js';
import { txPage } from './pages/tx.js';
import { parseRoute } from './router.js';
import { RpcClient } from './rpc_client.js';

const POLL_MS = 3000;
const PAGES = { home: homePage, block: blockPage, tx: txPage, address: addressPage, channel: channelPage,
  channels: channelsPage, search: searchPage };

const view = document.getElementById('view');
const status = document.getElementById('status');
const nodeField = document.getElementById('node-url');
const problem = document.getElementById('problem');

const app = { reader: null, info: null, page: null, generation: 0, polling: false };

function connect(url) {
  app.reader = new ChainReader(new RpcClient(url));
  app.info = null;
  nodeField.value = url;
}

// The footer line, and a banner over the page while the node cannot be read.
function showStatus(text, kind) {
  status.textContent = text;
  status.dataset.state = kind;
  problem.hidden = kind !== 'error';
  const sentence = text.charAt(0).toUpperCase() + text.slice(1);
  problem.textContent = kind === 'error' ? `${sentence}. Check the node address at the bottom of the page.` : '';
}

async function showPage() {
  const generation = ++app.generation;
  const { page, arg } = parseRoute(location.hash);
  app.page = null;
  view.setAttribute('aria-busy', 'true');
  let shown;
  try {
    shown = await PAGES[page]({ reader: app.reader, info: app.info }, arg);
  } catch (err) {
    shown = { node: section('Cannot show this page', notice(err.message, 'error')), title: 'Error' };
  }
  if (generation !== app.generation) return; // another route was chosen meanwhile
  view.replaceChildren(shown.node);
  view.removeAttribute('aria-busy');
  document.title = `${shown.title} · Rilo explorer`;
  app.page = shown;
  tickAges();
}

async function poll() {
  if (app.polling) return;
  app.polling = true;
  try {
    const info = await app.reader.info();
    const tipChanged = info.tipHash !== app.info?.tipHash;
    app.info = info;
    showStatus(`${app.reader.rpc.baseUrl} · chain ${info.chainId} · height ${formatCount(info.height)}`, 'ok');
    if (app.page?.update && (tipChanged || parseRoute(location.hash).page === 'home')) await app.page.update(info);
  } catch (err) {
    showStatus(err.message, 'error');
  } finally {
    app.polling = false;
  }
}

// "12 s ago" texts follow the clock without asking the node.
function tickAges() {
  const now = Date.now() / 1000;
  for (const node of document.querySelectorAll('[data-ago]')) {
    node.textContent = formatAgo(node.dataset.ago, now);
  }
}

document.getElementById('node-form').addEventListener('submit', async (event) => {
  event.preventDefault();
  const url = normaliseNodeUrl(nodeField.value);
  if (!url) return showStatus(`not a node URL: ${nodeField.value}`, 'error');
  rememberNodeUrl(url);
  connect(url);
  await poll();
  await showPage();
});

document.getElementById('search-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const query = document.getElementById('search').value.trim();
  if (query) location.hash = `#/search/${encodeURIComponent(query)}`;
});

window.addEventListener('hashchange', showPage);
const startUrl = initialNodeUrl(location);
connect(normaliseNodeUrl(startUrl) ?? startUrl);
await poll();
await showPage();
setInterval(poll, POLL_MS);
setInterval(tickAges, 1000);
