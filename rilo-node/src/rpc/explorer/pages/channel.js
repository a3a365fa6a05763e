// One payment channel, and the list of the most recently opened ones.
import { channelTable, statusBadge } from '../channel_table.js';
import { addressHref, blockHref, el, fieldList, hashView, notice, section } from '../dom.js';
import { formatCount, formatRilo, formatTime } from '../format.js';
import { rawJson } from '../raw_json.js';

const party = (address) => hashView(address, { href: addressHref(address), short: false });

function channelFields(c) {
  return fieldList([
    ['id', 'Channel id', hashView(c.channel_id, { short: false })],
    ['status', 'Status', statusBadge(c.status)],
    ['sender', 'Sender', party(c.sender)],
    ['recipient', 'Recipient', party(c.recipient)],
    ['deposit', 'Deposit', formatRilo(c.deposit_pulse)],
    ['unitPrice', 'Price per step', formatRilo(c.unit_price_pulse)],
    ['maxSteps', 'Steps available', formatCount(c.max_steps)],
    ['stepsSettled', 'Steps settled', formatCount(c.steps_settled)],
    ['settled', 'Settled to the recipient', formatRilo(c.settled_amount_pulse)],
    ['opened', 'Opened in', el('a', { href: blockHref(c.opened_height) }, `#${c.opened_height}`)],
    ['expires', 'Expires', formatTime(c.expires_at)],
    ['root', 'Hash-chain root', hashView(c.root_hash_hex, { short: false })],
  ]);
}

/** Builds the page of the channel with this id. */
export async function channelPage({ reader }, id) {
  const channel = await reader.channel(id.replace(/^0x/i, '').toLowerCase());
  if (!channel) {
    return { node: section('Channel', notice(`Channel not found: ${id}`, 'warn')), title: 'Channel not found' };
  }
  const fields = el('div', {}, channelFields(channel));
  const update = async () => {
    const now = await reader.channel(channel.channel_id);
    if (now) fields.replaceChildren(channelFields(now));
  };
  const node = el('div', { class: 'page channel' }, section('Channel', fields, rawJson(channel)));
  return { node, update, title: 'Channel' };
}

/** Builds the list of the most recently opened channels. */
export async function channelsPage({ reader }) {
  const list = async () => channelTable(await reader.channels(100), 'No channel has been opened yet.');
  const box = el('div', {}, await list());
  const update = async () => box.replaceChildren(await list());
  const node = el('div', { class: 'page channels' }, section('Channels, newest first', box));
  return { node, update, title: 'Channels' };
}
