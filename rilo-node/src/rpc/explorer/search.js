// What a search box entry names: a height, a 64-hex-digit hash (block, transaction or
// channel, tried in that order), or an address.
import { bech32mDecode } from './bech32m.js';
import { addressHref, blockHref, channelHref, txHref } from './dom.js';

/** The kind of a query: { kind: 'height' | 'hash' | 'address' | 'unknown', value } (value normalised). */
export function classifyQuery(query) {
  const text = String(query).trim();
  if (/^\d{1,19}$/.test(text)) return { kind: 'height', value: String(BigInt(text)) };
  const hex = text.replace(/^0x/i, '');
  if (/^[0-9a-fA-F]{64}$/.test(hex)) return { kind: 'hash', value: hex.toLowerCase() };
  const lower = text.toLowerCase();
  if (lower.startsWith('rilo1') && bech32mDecode('rilo', lower)) return { kind: 'address', value: lower };
  return { kind: 'unknown', value: text };
}

/** The page a query leads to (a "#/..." route), or null when the node knows nothing by that name. */
export async function resolveQuery(query, reader) {
  const { kind, value } = classifyQuery(query);
  switch (kind) {
    case 'height':
      return (await reader.blockAt(Number(value))) ? blockHref(value) : null;
    case 'address':
      return addressHref(value);
    case 'hash':
      if (await reader.blockByHash(value)) return blockHref(value);
      if ((await reader.tx(value)).found) return txHref(value);
      if (await reader.channel(value)) return channelHref(value);
      return null;
    default:
      return null;
  }
}
