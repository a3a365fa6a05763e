// What a signed transaction says, read for display: its hash (the node names transactions
// by it but blocks do not carry it), kind, parties, amount, fee and the channel it touches.
import { bech32mDecode, bech32mEncode } from './bech32m.js';
import { ascii, concatBytes, fromHex, toHex, uintBE } from './bytes.js';
import { toPulse } from './format.js';
import { sha3_256 } from './sha3.js';

const KIND_BYTES = { Transfer: 1, OpenChannel: 2, CloseChannel: 3, RefundChannel: 4 };
const KIND_LABELS = {
  Transfer: 'Transfer',
  OpenChannel: 'Open channel',
  CloseChannel: 'Close channel',
  RefundChannel: 'Refund channel',
};

class UnreadableField extends Error {}

function addressBytes(address) {
  const bytes = bech32mDecode('rilo', address);
  if (!bytes || bytes.length !== 32) throw new UnreadableField(address);
  return bytes;
}

function hex32(text) {
  const bytes = fromHex(text);
  if (!bytes || bytes.length !== 32) throw new UnreadableField(text);
  return bytes;
}

function payloadBody(p) {
  const u128 = (v) => uintBE(v, 16);
  switch (p.type) {
    case 'Transfer':
      return [addressBytes(p.sender), addressBytes(p.recipient), u128(p.amount_pulse), u128(p.fee_pulse)];
    case 'OpenChannel':
      return [addressBytes(p.sender), addressBytes(p.recipient), u128(p.deposit_pulse), hex32(p.root_hash_hex),
        uintBE(p.max_steps, 4), u128(p.unit_price_pulse), uintBE(p.expires_at, 8), u128(p.fee_pulse)];
    case 'CloseChannel':
      return [hex32(p.channel_id_hex), hex32(p.final_preimage_hex), uintBE(p.steps, 4), u128(p.fee_pulse)];
    case 'RefundChannel':
      return [hex32(p.channel_id_hex), u128(p.fee_pulse)];
    default:
      throw new UnreadableField(p.type);
  }
}

/** The transaction's hash as the node writes it (64 hex digits); "" when a field cannot be read. */
export function txHash(tx) {
  try {
    const head = [ascii('RILO1'), uintBE(tx.chain_id, 8), [KIND_BYTES[tx.payload.type]], uintBE(tx.nonce, 8)];
    return toHex(sha3_256(concatBytes(...head.map((h) => Uint8Array.from(h)), ...payloadBody(tx.payload))));
  } catch {
    return '';
  }
}

/** A readable name for a payload kind. */
export const kindLabel = (type) => KIND_LABELS[type] ?? String(type);

/** Address of the key that signed the transaction; "" when the key is not hex. */
export function signerAddress(tx) {
  const key = fromHex(tx.public_key_hex);
  return key && key.length > 0 ? bech32mEncode('rilo', sha3_256(key)) : '';
}

/** Id of the channel a transaction opens, closes or refunds; "" for a transfer. */
export function channelIdOf(tx) {
  const p = tx.payload;
  if (p.type === 'CloseChannel' || p.type === 'RefundChannel') return p.channel_id_hex;
  if (p.type !== 'OpenChannel') return '';
  try {
    return toHex(sha3_256(concatBytes(ascii('RILO_CH'), uintBE(tx.chain_id, 8), addressBytes(p.sender),
      addressBytes(p.recipient), uintBE(tx.nonce, 8), hex32(p.root_hash_hex))));
  } catch {
    return '';
  }
}

/** { from, to } of a transaction: the sender (or the signer for channel settlements) and the payee. */
export function partiesOf(tx) {
  const p = tx.payload;
  if (p.type === 'Transfer' || p.type === 'OpenChannel') return { from: p.sender, to: p.recipient };
  return { from: signerAddress(tx), to: '' };
}

/** The amount the transaction moves in pulse (a channel's deposit, 0 for settlements); null if unreadable. */
export function amountOf(tx) {
  const p = tx.payload;
  if (p.type === 'Transfer') return toPulse(p.amount_pulse);
  if (p.type === 'OpenChannel') return toPulse(p.deposit_pulse);
  return 0n;
}

/** The fee in pulse; null if unreadable. */
export const feeOf = (tx) => toPulse(tx.payload.fee_pulse);
