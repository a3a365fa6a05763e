// The transaction columns shared by the block, home and address pages.
import { addressHref, el, hashView, txHref } from './dom.js';
import { formatRilo, toPulse } from './format.js';
import { amountOf, feeOf, kindLabel, partiesOf, txHash } from './tx_facts.js';

/** Columns of a transaction table: [cell key, heading, class]. */
export const TX_COLUMNS = [
  ['hash', 'Transaction', 'mono'],
  ['kind', 'Kind'],
  ['from', 'From', 'mono'],
  ['to', 'To', 'mono'],
  ['amount', 'Amount', 'num'],
  ['fee', 'Fee', 'num'],
];

/** A readable kind badge. */
export const kindBadge = (type) => el('span', { class: `badge kind-${type}` }, kindLabel(type));

/** The cells of one transaction's row; `hash` is used when given (else computed). */
export function txCells(tx, hash = txHash(tx)) {
  const { from, to } = partiesOf(tx);
  return {
    hash: hashView(hash, { href: hash && txHref(hash) }),
    kind: kindBadge(tx.payload.type),
    from: hashView(from, { href: from && addressHref(from) }),
    to: hashView(to, { href: to && addressHref(to) }),
    amount: formatRilo(amountOf(tx)),
    fee: formatRilo(feeOf(tx)),
  };
}

/** The cells of one pending-list row (ChainReader.pendingTxs). */
export function pendingCells(row) {
  return {
    hash: hashView(row.txHash, { href: row.txHash && txHref(row.txHash) }),
    kind: kindBadge(row.kind),
    from: hashView(row.from, { href: row.from && addressHref(row.from) }),
    to: hashView(row.to, { href: row.to && addressHref(row.to) }),
    amount: formatRilo(toPulse(row.amountPulse)),
    fee: formatRilo(toPulse(row.feePulse)),
  };
}
