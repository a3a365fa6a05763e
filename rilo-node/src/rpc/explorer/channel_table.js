// The channel columns shared by the channel list and the address page.
import { addressHref, blockHref, channelHref, dataTable, el, hashView } from './dom.js';
import { formatRilo, formatTime } from './format.js';

const COLUMNS = [
  ['id', 'Channel', 'mono'],
  ['status', 'Status'],
  ['sender', 'Sender', 'mono'],
  ['recipient', 'Recipient', 'mono'],
  ['deposit', 'Deposit', 'num'],
  ['settled', 'Settled', 'num'],
  ['opened', 'Opened'],
  ['expires', 'Expires'],
];

/** A badge for OPEN, CLOSED or REFUNDED. */
export const statusBadge = (status) =>
  el('span', { class: `badge status-${String(status).toLowerCase()}` }, String(status));

/** A table of channel records. */
export function channelTable(channels, empty = 'No channels.') {
  return dataTable(COLUMNS, channels.map((c) => ({
    id: hashView(c.channel_id, { href: channelHref(c.channel_id) }),
    status: statusBadge(c.status),
    sender: hashView(c.sender, { href: addressHref(c.sender) }),
    recipient: hashView(c.recipient, { href: addressHref(c.recipient) }),
    deposit: formatRilo(c.deposit_pulse),
    settled: formatRilo(c.settled_amount_pulse),
    opened: el('a', { href: blockHref(c.opened_height) }, `#${c.opened_height}`),
    expires: formatTime(c.expires_at),
  })), { empty });
}
