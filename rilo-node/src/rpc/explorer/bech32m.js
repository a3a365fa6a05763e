// Bech32m (BIP-350) for "rilo" addresses: 32-byte digests in, text out and back.

const CHARSET = 'qpzry9x8gf2tvdw0s3jn54khce6mua7l';
const BECH32M_CONST = 0x2bc830a3;
const GENERATORS = [0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3];

function polymod(values) {
  let chk = 1;
  for (const v of values) {
    const top = chk >>> 25;
    chk = ((chk & 0x1ffffff) << 5) ^ v;
    for (let i = 0; i < 5; i++) if ((top >>> i) & 1) chk ^= GENERATORS[i];
  }
  return chk >>> 0;
}

function expandPrefix(prefix) {
  const codes = [...prefix].map((ch) => ch.charCodeAt(0));
  return [...codes.map((c) => c >> 5), 0, ...codes.map((c) => c & 31)];
}

// Regroups bits; null when padding is not allowed and the leftover bits are not zero.
function convertBits(data, from, to, pad) {
  let acc = 0;
  let bits = 0;
  const out = [];
  for (const value of data) {
    acc = (acc << from) | value;
    bits += from;
    while (bits >= to) {
      bits -= to;
      out.push((acc >>> bits) & ((1 << to) - 1));
    }
    acc &= (1 << bits) - 1;
  }
  if (pad && bits > 0) out.push((acc << (to - bits)) & ((1 << to) - 1));
  else if (!pad && (bits >= from || acc !== 0)) return null;
  return out;
}

/** Encodes bytes as a Bech32m text with the given prefix. */
export function bech32mEncode(prefix, bytes) {
  const words = convertBits(bytes, 8, 5, true);
  const mod = polymod([...expandPrefix(prefix), ...words, 0, 0, 0, 0, 0, 0]) ^ BECH32M_CONST;
  const checksum = Array.from({ length: 6 }, (_, i) => (mod >>> (5 * (5 - i))) & 31);
  return `${prefix}1${[...words, ...checksum].map((w) => CHARSET[w]).join('')}`;
}

/** Decodes a lower-case Bech32m text with the given prefix to its bytes; null if it is not one. */
export function bech32mDecode(prefix, text) {
  if (typeof text !== 'string' || !text.startsWith(`${prefix}1`)) return null;
  const words = [...text.slice(prefix.length + 1)].map((ch) => CHARSET.indexOf(ch));
  if (words.length < 6 || words.includes(-1)) return null;
  if (polymod([...expandPrefix(prefix), ...words]) !== BECH32M_CONST) return null;
  const bytes = convertBits(words.slice(0, -6), 5, 8, false);
  return bytes ? Uint8Array.from(bytes) : null;
}
