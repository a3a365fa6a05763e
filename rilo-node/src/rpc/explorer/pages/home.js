// The home page: the chain at a glance, a chart of the recent blocks, the newest blocks
// and the pending transactions, all kept current by `update` on every poll.
import { blockChart } from '../chart.js';
import { addressHref, ageView, blockHref, el, fieldList, hashView, liveTable, section } from '../dom.js';
import { formatCount, formatHashRate, formatInterval, formatRilo } from '../format.js';
import { TX_COLUMNS, pendingCells } from '../tx_table.js';

const CHART_BLOCKS = 300;
const MEAN_OVER_BLOCKS = 100;
const LATEST_ROWS = 12;

const BLOCK_COLUMNS = [
  ['height', 'Height'],
  ['hash', 'Hash', 'mono'],
  ['age', 'Age'],
  ['txCount', 'Txs', 'num'],
  ['miner', 'Miner', 'mono'],
  ['difficulty', 'Difficulty', 'num'],
];

/**
 * Mean seconds between the last `n` blocks of the ascending `headers`; NaN with fewer than two.
 * The genesis block is left out: its time is fixed when the chain is made, not when it is mined.
 */
export function meanInterval(headers, n = MEAN_OVER_BLOCKS) {
  const recent = headers.filter((h) => Number(h.height) > 0).slice(-(n + 1));
  if (recent.length < 2) return NaN;
  return (Number(recent[recent.length - 1].timestamp) - Number(recent[0].timestamp)) / (recent.length - 1);
}

const blockCells = (h) => ({
  height: el('a', { href: blockHref(h.height) }, `#${h.height}`),
  hash: hashView(h.hash, { href: blockHref(h.height) }),
  age: ageView(h.timestamp),
  txCount: formatCount(h.txCount),
  miner: hashView(h.minerAddress, { href: addressHref(h.minerAddress) }),
  difficulty: formatCount(h.difficulty),
});

/** Builds the home page, filled from `info` when known; its `update(info)` refreshes what changed. */
export async function homePage({ reader, info }) {
  const stats = {};
  const stat = (key, label) => [key, label, (stats[key] = el('span', {}, '…'))];
  const overview = fieldList([
    stat('height', 'Height'), stat('tipHash', 'Tip hash'), stat('difficulty', 'Difficulty'),
    stat('sinceLast', 'Since the last block'), stat('meanInterval', `Mean interval (last ${MEAN_OVER_BLOCKS})`),
    stat('hashRate', 'Hash rate (estimate)'), stat('mempool', 'Pending transactions'), stat('peers', 'Peers'),
    stat('minted', 'Minted'), stat('burned', 'Burned'),
  ]);
  overview.classList.add('stats');
  const chartBox = el('div', { class: 'chart-box' });
  const blocks = liveTable(BLOCK_COLUMNS, { keyOf: (h) => h.hash, cellsOf: blockCells, empty: 'No blocks yet.' });
  const pending = liveTable(TX_COLUMNS,
    { keyOf: (row) => row.txHash, cellsOf: pendingCells, empty: 'The mempool is empty.' });
  const node = el('div', { class: 'page home' },
    section('Chain', overview),
    section('Recent blocks', chartBox),
    section('Latest blocks', blocks.node), section('Pending transactions', pending.node));

  let shownTip = null;
  let shownPending = null;
  // Replaces a value only when what it shows changed, so links and copy buttons stay put.
  const set = (key, content, identity = typeof content === 'string' ? content : content.textContent) => {
    if (stats[key].dataset.shown === identity) return;
    stats[key].dataset.shown = identity;
    stats[key].replaceChildren(content);
  };
  const update = async (snapshot) => {
    set('height', el('a', { href: blockHref(snapshot.height) }, formatCount(snapshot.height)));
    set('tipHash', hashView(snapshot.tipHash, { href: blockHref(snapshot.height), keep: 6 }));
    set('difficulty', formatCount(snapshot.difficulty));
    set('mempool', formatCount(snapshot.mempoolCount));
    const peers = snapshot.peers.join(', ');
    set('peers', el('span', { title: peers }, formatCount(snapshot.peerCount)), peers);
    set('minted', formatRilo(snapshot.totalMintedPulse));
    set('burned', formatRilo(snapshot.totalBurnedPulse));
    // The pending list is asked for only when the mempool or the tip moved.
    const pendingKey = `${snapshot.tipHash}/${snapshot.mempoolCount}`;
    if (pendingKey !== shownPending) {
      pending.update(await reader.pendingTxs(snapshot.mempoolCount));
      shownPending = pendingKey;
    }
    if (!snapshot.hasGenesis || snapshot.tipHash === shownTip) return;
    const headers = await reader.recentHeaders(snapshot.height, CHART_BLOCKS);
    shownTip = snapshot.tipHash;
    const mean = meanInterval(headers);
    set('sinceLast', ageView(headers.at(-1)?.timestamp), String(headers.at(-1)?.timestamp));
    set('meanInterval', formatInterval(mean));
    set('hashRate', formatHashRate(Number(snapshot.difficulty) / mean));
    chartBox.replaceChildren(blockChart(headers.filter((h) => Number(h.height) > 0)));
    blocks.update(headers.slice(-LATEST_ROWS).reverse());
  };
  if (info) await update(info);
  return { node, update, title: 'Rilo explorer' };
}
