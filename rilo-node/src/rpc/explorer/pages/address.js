// An address: balance, nonces, recent history with directions, and its channels.
import { channelTable } from '../channel_table.js';
import {
  addressHref, ageView, blockHref, channelHref, dataTable, el, fieldList, hashView, section, txHref,
} from '../dom.js';
import { formatCount, formatRilo } from '../format.js';
import { kindBadge } from '../tx_table.js';
import { amountOf, channelIdOf, feeOf } from '../tx_facts.js';

const HISTORY_COLUMNS = [
  ['where', 'Block'],
  ['direction', 'Direction'],
  ['kind', 'Kind'],
  ['counterparty', 'With', 'mono'],
  ['amount', 'Amount', 'num'],
  ['fee', 'Fee', 'num'],
  ['hash', 'Transaction', 'mono'],
  ['age', 'Age'],
];

// Money leaving the address is shown negative, arriving positive; a payment to oneself neither.
const SIGNS = { in: '+', out: '−' };

function signedAmount(direction, pulse) {
  const sign = pulse ? SIGNS[direction] ?? '' : '';
  return el('span', { class: sign && `amount-${direction}` }, `${sign}${formatRilo(pulse)}`);
}

// The other side of a history entry: the payee or payer, or the channel a settlement touches.
function counterparty(entry) {
  const p = entry.payload;
  if (p.type === 'Transfer' || p.type === 'OpenChannel') {
    const other = entry.direction === 'in' ? p.sender : p.recipient;
    return hashView(other, { href: addressHref(other) });
  }
  const id = channelIdOf({ payload: p });
  return hashView(id, { href: channelHref(id) });
}

function historyRow(entry) {
  const tx = { payload: entry.payload };
  return {
    where: entry.confirmed ? el('a', { href: blockHref(entry.blockHeight) }, `#${entry.blockHeight}`)
      : el('span', { class: 'badge pending' }, 'Pending'),
    direction: el('span', { class: `badge dir-${entry.direction}` }, entry.direction),
    kind: kindBadge(entry.payload.type),
    counterparty: counterparty(entry),
    amount: signedAmount(entry.direction, amountOf(tx)),
    fee: formatRilo(feeOf(tx)),
    hash: hashView(entry.txHash, { href: txHref(entry.txHash) }),
    age: entry.confirmed ? ageView(entry.timestamp) : '–',
  };
}

async function addressContent(reader, address) {
  const [account, channels] = await Promise.all([reader.account(address), reader.channels(100)]);
  const own = channels.filter((c) => c.sender === address || c.recipient === address);
  const pendingCount = account.txs.filter((t) => !t.confirmed).length;
  return [
    section('Address', fieldList([
      ['address', 'Address', hashView(address, { short: false })],
      ['balance', 'Balance', formatRilo(account.balancePulse)],
      ['confirmedNonce', 'Confirmed nonce', formatCount(account.confirmedNonce)],
      ['nextNonce', 'Next nonce', formatCount(account.nextNonce)],
      ['pending', 'Pending transactions', formatCount(pendingCount)],
    ])),
    section(`History (${account.txs.length}${account.txs.length === 100 ? ', the newest' : ''})`,
      dataTable(HISTORY_COLUMNS, account.txs.map(historyRow), { empty: 'No transactions concern this address.' })),
    section(`Channels (${own.length})`, channelTable(own, 'This address is party to no recent channel.')),
  ];
}

/** Builds the page of an address. */
export async function addressPage({ reader }, address) {
  const node = el('div', { class: 'page address' }, ...(await addressContent(reader, address)));
  const update = async () => node.replaceChildren(...(await addressContent(reader, address)));
  return { node, update, title: `Address ${address.slice(0, 12)}…` };
}
