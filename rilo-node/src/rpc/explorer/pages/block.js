// A block: its header, the miner's take and its transactions, with links up and down the chain.
import { addressHref, ageView, blockHref, dataTable, el, fieldList, hashView, notice, section } from '../dom.js';
import { formatCount, formatRilo, formatTime } from '../format.js';
import { rawJson } from '../raw_json.js';
import { TX_COLUMNS, txCells } from '../tx_table.js';
import { feeOf } from '../tx_facts.js';

/** The sum of the transactions' fees in pulse (unreadable fees count as 0). */
export const feesOf = (txs) => txs.reduce((sum, tx) => sum + (feeOf(tx) ?? 0n), 0n);

async function findBlock(reader, arg) {
  if (/^\d+$/.test(arg)) return reader.blockAt(Number(arg));
  const hash = arg.replace(/^0x/i, '').toLowerCase();
  return /^[0-9a-f]{64}$/.test(hash) ? reader.blockByHash(hash) : null;
}

function headerFields(block, tipHeight) {
  const h = block.header;
  const height = Number(h.height);
  const hasChild = tipHeight !== undefined && height < tipHeight;
  return fieldList([
    ['height', 'Height', formatCount(h.height)],
    ['hash', 'Hash', hashView(block.hash, { short: false })],
    ['parent', 'Parent', height > 0 ? hashView(h.prev_hash, { href: blockHref(height - 1), short: false })
      : el('span', { class: 'muted' }, 'none (genesis)')],
    ['child', 'Child', hasChild ? el('a', { href: blockHref(height + 1) }, `#${height + 1}`)
      : el('span', { class: 'muted' }, 'none yet (tip)')],
    ['time', 'Time', el('span', {}, formatTime(h.timestamp), ' · ', ageView(h.timestamp))],
    ['confirmations', 'Confirmations', tipHeight === undefined ? '–' : formatCount(tipHeight - height + 1)],
    ['miner', 'Miner', hashView(h.miner_address, { href: addressHref(h.miner_address), short: false })],
    ['reward', 'Reward', formatRilo(h.reward_pulse)],
    ['fees', 'Fees', formatRilo(feesOf(block.txs))],
    ['burned', 'Burned', formatRilo(h.burned_pulse)],
    ['difficulty', 'Difficulty', formatCount(h.difficulty)],
    ['nonce', 'Nonce', formatCount(h.nonce)],
    ['txRoot', 'Transaction root', hashView(h.tx_root, { short: false })],
    ['stateRoot', 'State root', hashView(h.state_root, { short: false })],
    ['powHash', 'Work hash', hashView(block.pow_hash, { short: false })],
  ]);
}

/** Builds the page of the block named by a height or a hash. */
export async function blockPage({ reader, info }, arg) {
  const block = await findBlock(reader, arg);
  if (!block) {
    return { node: section('Block', notice(`Block not found: ${arg}`, 'warn')), title: 'Block not found' };
  }
  const fields = el('div', {}, headerFields(block, info?.height));
  const node = el('div', { class: 'page block' },
    section(`Block #${block.header.height}`, fields, rawJson(block)),
    section(`Transactions (${block.txs.length})`,
      dataTable(TX_COLUMNS, block.txs.map((tx) => txCells(tx)), { empty: 'This block carries no transactions.' })));
  const update = (latest) => fields.replaceChildren(headerFields(block, latest.height));
  return { node, update, title: `Block #${block.header.height}` };
}
