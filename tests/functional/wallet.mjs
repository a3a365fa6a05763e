// An independent wallet for the functional tests, built only on @noble/* and bech32:
// keys from a 32-byte seed (ML-DSA-65 with ξ = the first 32 bytes of the ChaCha12
// keystream for that key, counter 0, stream 0), Bech32m "rilo" addresses over the
// SHA3-256 of the public key, the signing preimages and the transaction JSON.
import { chacha12 } from '@noble/ciphers/chacha.js';
import { keccak_256, sha3_256 } from '@noble/hashes/sha3.js';
import { ml_dsa65 } from '@noble/post-quantum/ml-dsa.js';
import { bech32m } from 'bech32';

export const BASE_FEE = 100000000n;

export const hex = (bytes) => Buffer.from(bytes).toString('hex');
const unhex = (text) => Uint8Array.from(Buffer.from(text, 'hex'));
export const utf8 = (text) => new TextEncoder().encode(text);

// Big-endian, as the preimages and header layouts write integers.
export function u64(n) {
  const b = new Uint8Array(8);
  new DataView(b.buffer).setBigUint64(0, BigInt(n));
  return b;
}
function u32(n) {
  const b = new Uint8Array(4);
  new DataView(b.buffer).setUint32(0, Number(n));
  return b;
}
function u128(n) {
  const v = BigInt(n);
  return Uint8Array.from([...u64(v >> 64n), ...u64(v & 0xffffffffffffffffn)]);
}
const concat = (...parts) => Uint8Array.from(parts.flatMap((p) => [...p]));

export function addressOf(publicKey) {
  return bech32m.encode('rilo', bech32m.toWords(sha3_256(publicKey)));
}
export function addressBytes(address) {
  return Uint8Array.from(bech32m.fromWords(bech32m.decode(address).words));
}

// Keccak-256 hash chain: root = keccak^steps(preimage).
export function keccakChain(preimage, steps) {
  let h = preimage;
  for (let i = 0; i < steps; i++) h = keccak_256(h);
  return h;
}

export function channelId(chainId, sender, recipient, nonce, root) {
  return hex(sha3_256(concat(utf8('RILO_CH'), u64(chainId), addressBytes(sender),
    addressBytes(recipient), u64(nonce), root)));
}

export class Wallet {
  constructor(seed) {
    const xi = chacha12(seed, new Uint8Array(12), new Uint8Array(32));
    const { publicKey, secretKey } = ml_dsa65.keygen(xi);
    this.seed = seed;
    this.publicKey = publicKey;
    this.secretKey = secretKey;
    this.address = addressOf(publicKey);
  }

  static fromByte(b) {
    return new Wallet(new Uint8Array(32).fill(b));
  }

  sign(message) {
    return ml_dsa65.sign(message, this.secretKey);
  }

  #envelope(chainId, nonce, kind, body, payload) {
    const preimage = concat(utf8('RILO1'), u64(chainId), [kind], u64(nonce), body);
    const tx = {
      chain_id: chainId, nonce, payload,
      public_key_hex: hex(this.publicKey), signature_hex: hex(this.sign(preimage)),
    };
    return { tx, hash: hex(sha3_256(preimage)), preimage };
  }

  transfer({ chainId = 71401, nonce, to, amount, fee = BASE_FEE }) {
    const body = concat(addressBytes(this.address), addressBytes(to), u128(amount), u128(fee));
    return this.#envelope(chainId, nonce, 1, body, {
      type: 'Transfer', sender: this.address, recipient: to,
      amount_pulse: String(amount), fee_pulse: String(fee),
    });
  }

  openChannel({ chainId = 71401, nonce, to, deposit, root, maxSteps, unitPrice, expiresAt, fee = BASE_FEE }) {
    const body = concat(addressBytes(this.address), addressBytes(to), u128(deposit), root, u32(maxSteps),
      u128(unitPrice), u64(expiresAt), u128(fee));
    const out = this.#envelope(chainId, nonce, 2, body, {
      type: 'OpenChannel', sender: this.address, recipient: to, deposit_pulse: String(deposit),
      root_hash_hex: hex(root), max_steps: maxSteps, unit_price_pulse: String(unitPrice),
      expires_at: expiresAt, fee_pulse: String(fee),
    });
    out.channelId = channelId(chainId, this.address, to, nonce, root);
    return out;
  }

  closeChannel({ chainId = 71401, nonce, channel, finalPreimage, steps, fee = BASE_FEE }) {
    const body = concat(unhex(channel), finalPreimage, u32(steps), u128(fee));
    return this.#envelope(chainId, nonce, 3, body, {
      type: 'CloseChannel', channel_id_hex: channel, final_preimage_hex: hex(finalPreimage),
      steps, fee_pulse: String(fee),
    });
  }

  refundChannel({ chainId = 71401, nonce, channel, fee = BASE_FEE }) {
    const body = concat(unhex(channel), u128(fee));
    return this.#envelope(chainId, nonce, 4, body, {
      type: 'RefundChannel', channel_id_hex: channel, fee_pulse: String(fee),
    });
  }
}
