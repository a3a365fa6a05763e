// A transaction: what it does, between whom, and how deep it is buried.
import { addressHref, ageView, blockHref, channelHref, el, fieldList, hashView, notice, section } from '../dom.js';
import { formatCount, formatRilo, formatTime } from '../format.js';
import { rawJson } from '../raw_json.js';
import { kindBadge } from '../tx_table.js';
import { amountOf, channelIdOf, feeOf, partiesOf } from '../tx_facts.js';

const link = (address) => hashView(address, { href: address && addressHref(address), short: false });

// Fields only some kinds carry.
function kindFields(p) {
  switch (p.type) {
    case 'OpenChannel':
      return [
        ['maxSteps', 'Steps', formatCount(p.max_steps)],
        ['unitPrice', 'Price per step', formatRilo(p.unit_price_pulse)],
        ['expiresAt', 'Expires', formatTime(p.expires_at)],
        ['root', 'Hash-chain root', hashView(p.root_hash_hex, { short: false })],
      ];
    case 'CloseChannel':
      return [['steps', 'Steps settled', formatCount(p.steps)],
        ['preimage', 'Final preimage', hashView(p.final_preimage_hex, { short: false })]];
    default:
      return [];
  }
}

function txFields(found) {
  const { tx } = found;
  const { from, to } = partiesOf(tx);
  const channel = channelIdOf(tx);
  const status = found.confirmed ? el('span', { class: 'badge ok' }, 'Confirmed')
    : el('span', { class: 'badge pending' }, 'Pending');
  return fieldList([
    ['hash', 'Hash', hashView(found.txHash, { short: false })],
    ['status', 'Status', status],
    ['kind', 'Kind', kindBadge(tx.payload.type)],
    ['from', tx.payload.type === 'Transfer' || tx.payload.type === 'OpenChannel' ? 'From' : 'Signed by', link(from)],
    to && ['to', 'To', link(to)],
    ['amount', tx.payload.type === 'OpenChannel' ? 'Deposit' : 'Amount', formatRilo(amountOf(tx))],
    ['fee', 'Fee', formatRilo(feeOf(tx))],
    channel && ['channel', 'Channel', hashView(channel, { href: channelHref(channel), short: false })],
    ...kindFields(tx.payload),
    ['nonce', 'Nonce', formatCount(tx.nonce)],
    ['block', 'Block', found.confirmed ? el('a', { href: blockHref(found.blockHeight) }, `#${found.blockHeight}`)
      : el('span', { class: 'muted' }, 'not yet in a block')],
    ['confirmations', 'Confirmations', formatCount(found.confirmations)],
    found.confirmed && ['time', 'Time', el('span', {}, formatTime(found.timestamp), ' · ', ageView(found.timestamp))],
  ]);
}

/** Builds the page of the transaction with this hash. */
export async function txPage({ reader }, arg) {
  const found = await reader.tx(arg);
  if (!found.found) {
    const node = section('Transaction', notice(`Transaction not found: ${arg}`, 'warn'));
    return { node, title: 'Transaction not found' };
  }
  const fields = el('div', {}, txFields(found));
  const node = el('div', { class: 'page tx' }, section('Transaction', fields, rawJson(found.tx)));
  const update = async () => {
    const now = await reader.tx(found.txHash);
    if (now.found) fields.replaceChildren(txFields(now));
  };
  return { node, update, title: 'Transaction' };
}
