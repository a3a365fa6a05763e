// The chain's proof of work and header hashes, written afresh in JavaScript for the tests
// so that an external miner can be checked against the node without sharing its code:
// the memory-hard work function, the difficulty target and its test, the two byte
// layouts of a block header, and a bounded nonce search that seals a block template.
// SHA3-256 comes from @noble/hashes.
import { sha3_256 } from '@noble/hashes/sha3.js';

import { hex, u64 as u64be, utf8 as ascii } from './wallet.mjs';

const MASK64 = (1n << 64n) - 1n;
const MAX_U128 = (1n << 128n) - 1n;

export const POW_SCRATCHPAD_WORDS = 32768;
export const POW_MIX_STEPS = 2048;
export const POW_INDEX_MASK = 0x7fff;
export const POW_GAMMA = 0x9e3779b97f4a7c15n;
const SPLITMIX_MUL_1 = 0xbf58476d1ce4e5b9n;
const SPLITMIX_MUL_2 = 0x94d049bb133111ebn;

const concat = (...parts) => Buffer.concat(parts);  // in the search loop: faster than a spread

function u64le(value) {
  const b = new Uint8Array(8);
  new DataView(b.buffer).setBigUint64(0, BigInt(value), true);
  return b;
}

// 64-bit word arithmetic on 32-bit halves (over ten times faster than BigInt). Each
// operation takes words as (high, low) and leaves its result in out[HI] / out[LO]; a typed
// array, because plain variables would box every half above 2^31 and keep the GC busy.
const out = new Uint32Array(2);
const HI = 0;
const LO = 1;

function add64(ah, al, bh, bl) {
  const low = al + bl;
  out[LO] = low >>> 0;
  out[HI] = (ah + bh + (low > 0xffffffff ? 1 : 0)) >>> 0;
}

// The low 64 bits of the product: the full 32x32 product of the low halves, in 16-bit
// pieces so nothing exceeds 2^53, plus the cross terms shifted into the high half.
function mul64(ah, al, bh, bl) {
  const a0 = al & 0xffff;
  const a1 = al >>> 16;
  const b0 = bl & 0xffff;
  const b1 = bl >>> 16;
  const p00 = a0 * b0;
  const p01 = a0 * b1;
  const p10 = a1 * b0;
  const mid = (p00 >>> 16) + (p01 & 0xffff) + (p10 & 0xffff);
  out[LO] = (((mid & 0xffff) << 16) | (p00 & 0xffff)) >>> 0;
  const high = a1 * b1 + (p01 >>> 16) + (p10 >>> 16) + (mid >>> 16);
  out[HI] = (high + Math.imul(ah, bl) + Math.imul(al, bh)) >>> 0;
}

// Rotates left by r in 1..63.
function rotl64(h, l, r) {
  if (r >= 32) {
    const t = h;
    h = l;
    l = t;
    r -= 32;
  }
  if (r === 0) {
    out[HI] = h;
    out[LO] = l;
    return;
  }
  out[HI] = ((h << r) | (l >>> (32 - r))) >>> 0;
  out[LO] = ((l << r) | (h >>> (32 - r))) >>> 0;
}

// x XOR (x >> n) for n in 1..31.
function xorShiftRight64(h, l, n) {
  out[LO] = (l ^ ((l >>> n) | (h << (32 - n)))) >>> 0;
  out[HI] = (h ^ (h >>> n)) >>> 0;
}

const half = (word, shift) => Number((word >> shift) & 0xffffffffn);
const GAMMA_HI = half(POW_GAMMA, 32n);
const GAMMA_LO = half(POW_GAMMA, 0n);
const MUL_1_HI = half(SPLITMIX_MUL_1, 32n);
const MUL_1_LO = half(SPLITMIX_MUL_1, 0n);
const MUL_2_HI = half(SPLITMIX_MUL_2, 32n);
const MUL_2_LO = half(SPLITMIX_MUL_2, 0n);

// The SplitMix64 output function.
function splitmixFinish(h, l) {
  xorShiftRight64(h, l, 30);
  mul64(out[HI], out[LO], MUL_1_HI, MUL_1_LO);
  xorShiftRight64(out[HI], out[LO], 27);
  mul64(out[HI], out[LO], MUL_2_HI, MUL_2_LO);
  xorShiftRight64(out[HI], out[LO], 31);
}

// Fill phase: writes every scratchpad word and advances the state s (halves in sHi / sLo).
// Each phase is its own function so the JIT optimises each loop on its own.
function fillPhase(sHi, sLo, padHi, padLo) {
  let cHi = 0;
  let cLo = 0;
  for (let i = 0; i < POW_SCRATCHPAD_WORDS; i += 1) {
    const k = i % 4;
    const vHi = sHi[k];
    const vLo = sLo[k];
    add64(cHi, cLo, vHi, vLo);
    rotl64(out[HI], out[LO], (i % 32) + 1);
    splitmixFinish(out[HI], out[LO]);
    padHi[i] = out[HI];
    padLo[i] = out[LO];
    add64(out[HI], out[LO], vHi, vLo);
    sHi[k] = out[HI];
    sLo[k] = out[LO];
    add64(cHi, cLo, GAMMA_HI, GAMMA_LO);
    cHi = out[HI];
    cLo = out[LO];
  }
}

// Mix phase: data-dependent reads and writes; returns a and b as [aHi, aLo, bHi, bLo].
function mixPhase(sHi, sLo, padHi, padLo) {
  let aHi = sHi[2] ^ sHi[0];
  let aLo = sLo[2] ^ sLo[0];
  let bHi = sHi[3] ^ sHi[1];
  let bLo = sLo[3] ^ sLo[1];
  for (let j = 0; j < POW_MIX_STEPS; j += 1) {
    const read = (aLo & POW_INDEX_MASK) ^ j;
    const mHi = padHi[read];
    const mLo = padLo[read];
    add64(0, j, mHi, mLo);
    bHi ^= out[HI];
    bLo ^= out[LO];
    mul64(aHi, aLo, GAMMA_HI, GAMMA_LO);
    add64(out[HI], out[LO], mHi, mLo);
    rotl64(out[HI], out[LO], 13);
    const rHi = out[HI];
    const rLo = out[LO];
    const write = bLo & POW_INDEX_MASK;
    padHi[write] = rHi ^ bHi;
    padLo[write] = rLo ^ bLo;
    rotl64(bHi >>> 0, bLo >>> 0, 57);
    aHi = out[HI] ^ rHi;
    aLo = out[LO] ^ rLo;
  }
  return Uint32Array.of(aHi, aLo, bHi, bLo);
}

// The 32 bytes that follow the seed in the final hash: a, b, s0^s1, s2^s3 after filling
// and mixing a scratchpad from `seed`. Words are little-endian in bytes.
export function scratchpad_words(seed) {
  const view = new DataView(seed.buffer, seed.byteOffset, seed.byteLength);
  const sHi = new Uint32Array(4);
  const sLo = new Uint32Array(4);
  for (let k = 0; k < 4; k += 1) {
    sLo[k] = view.getUint32(8 * k, true);
    sHi[k] = view.getUint32(8 * k + 4, true);
  }
  const padHi = new Uint32Array(POW_SCRATCHPAD_WORDS);
  const padLo = new Uint32Array(POW_SCRATCHPAD_WORDS);
  fillPhase(sHi, sLo, padHi, padLo);
  const [aHi, aLo, bHi, bLo] = mixPhase(sHi, sLo, padHi, padLo);

  const words = [aHi, aLo, bHi, bLo, sHi[0] ^ sHi[1], sLo[0] ^ sLo[1], sHi[2] ^ sHi[3], sLo[2] ^ sLo[3]];
  const bytes = new Uint8Array(32);
  const bytesView = new DataView(bytes.buffer);
  for (let w = 0; w < 4; w += 1) {
    bytesView.setUint32(8 * w, words[2 * w + 1] >>> 0, true);
    bytesView.setUint32(8 * w + 4, words[2 * w] >>> 0, true);
  }
  return bytes;
}

// The 32-byte work hash of `input` (bytes) and `nonce` (u64; the one little-endian integer).
export function eval_rilo_rx_pow(input, nonce) {
  const seed = sha3_256(concat(input, u64le(nonce)));
  return sha3_256(concat(seed, scratchpad_words(seed)));
}

// floor((2^128 - 1) * 2^64 / d) * 2^64 as 32 bytes big-endian; difficulty 0 counts as 1.
export function difficulty_to_target(difficulty) {
  const d = BigInt(difficulty) === 0n ? 1n : BigInt(difficulty);
  const q = MAX_U128 / d;
  const r = MAX_U128 - q * d;
  const q2 = (r << 64n) / d;
  return concat(u64be(q >> 64n), u64be(q & MASK64), u64be(q2), new Uint8Array(8));
}

// True when `hash`, read as a big-endian number, does not exceed the target of `difficulty`.
export function hash_meets_difficulty(hash, difficulty) {
  const target = difficulty_to_target(difficulty);
  for (let i = 0; i < 32; i += 1) {
    if (hash[i] !== target[i]) return hash[i] < target[i];
  }
  return true;
}

// The header's work input: the fields the nonce search keeps fixed (chain id before height;
// hash strings enter as their ASCII text, not decoded).
export function pow_input_bytes(header) {
  return concat(u64be(header.chain_id), u64be(header.height), ascii(header.prev_hash),
    ascii(header.tx_root), u64be(header.timestamp), u64be(header.difficulty),
    ascii(header.miner_address));
}

export function pow_hash(header) {
  return eval_rilo_rx_pow(pow_input_bytes(header), BigInt(header.nonce));
}

export function block_hash_hex(header) {
  return hex(sha3_256(concat(pow_input_bytes(header), ascii(header.state_root),
    u64be(header.nonce), ascii(header.reward_pulse), ascii(header.burned_pulse))));
}

// Searches nonces firstNonce, firstNonce + 1, ... (at most `maxTries` of them) until the
// header's work hash meets its difficulty; returns a copy of `block` carrying that nonce and
// both hashes recomputed. Throws when no nonce within the bound qualifies, so that a broken
// search fails plainly instead of running on.
export function seal_block(block, { firstNonce = 0, maxTries = 100000 } = {}) {
  const input = pow_input_bytes(block.header);
  for (let nonce = firstNonce; nonce < firstNonce + maxTries; nonce += 1) {
    const work = eval_rilo_rx_pow(input, BigInt(nonce));
    if (hash_meets_difficulty(work, block.header.difficulty)) {
      const header = { ...block.header, nonce };
      return { ...block, header, hash: block_hash_hex(header), pow_hash: hex(work) };
    }
  }
  throw new Error(`no nonce in ${maxTries} from ${firstNonce} meets difficulty ${block.header.difficulty}`);
}
