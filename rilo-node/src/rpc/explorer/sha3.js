// SHA3-256 (FIPS 202) on 64-bit lanes kept as two 32-bit halves: transaction hashes, channel ids and
// addresses are digests the node never sends, so the explorer computes them itself.

const ROUNDS = 24;
const RATE_BYTES = 136; // SHA3-256: 1600 - 2 * 256 bits

// Round constants as [low, high] 32-bit halves, produced by the LFSR of FIPS 202 3.2.5.
const ROUND_CONSTANTS = (() => {
  const out = [];
  let r = 1;
  const nextBit = () => {
    const bit = r & 1;
    r = r & 0x80 ? ((r << 1) ^ 0x71) & 0xff : (r << 1) & 0xff;
    return bit;
  };
  for (let round = 0; round < ROUNDS; round++) {
    let lo = 0;
    let hi = 0;
    for (let j = 0; j <= 6; j++) {
      if (nextBit()) {
        const pos = (1 << j) - 1;
        if (pos < 32) lo |= 1 << pos;
        else hi |= 1 << (pos - 32);
      }
    }
    out.push([lo >>> 0, hi >>> 0]);
  }
  return out;
})();

// Rotation offsets and the pi permutation, indexed by lane x + 5y.
const ROTATIONS = (() => {
  const rot = new Array(25).fill(0);
  let x = 1;
  let y = 0;
  for (let t = 0; t < 24; t++) {
    rot[x + 5 * y] = (((t + 1) * (t + 2)) / 2) % 64;
    [x, y] = [y, (2 * x + 3 * y) % 5];
  }
  return rot;
})();

function rotl(lo, hi, n) {
  if (n === 0) return [lo, hi];
  if (n >= 32) [lo, hi, n] = [hi, lo, n - 32];
  if (n === 0) return [lo, hi];
  return [((lo << n) | (hi >>> (32 - n))) >>> 0, ((hi << n) | (lo >>> (32 - n))) >>> 0];
}

// Keccak-f[1600] on 50 words: lane i is (state[2i] low, state[2i+1] high).
function permute(state) {
  const c = new Uint32Array(10);
  const b = new Uint32Array(50);
  for (let round = 0; round < ROUNDS; round++) {
    for (let x = 0; x < 5; x++) {
      c[2 * x] = state[2 * x] ^ state[2 * x + 10] ^ state[2 * x + 20] ^ state[2 * x + 30] ^ state[2 * x + 40];
      c[2 * x + 1] = state[2 * x + 1] ^ state[2 * x + 11] ^ state[2 * x + 21] ^ state[2 * x + 31] ^ state[2 * x + 41];
    }
    for (let x = 0; x < 5; x++) {
      const [rlo, rhi] = rotl(c[2 * ((x + 1) % 5)], c[2 * ((x + 1) % 5) + 1], 1);
      const dlo = c[2 * ((x + 4) % 5)] ^ rlo;
      const dhi = c[2 * ((x + 4) % 5) + 1] ^ rhi;
      for (let y = 0; y < 5; y++) {
        state[2 * (x + 5 * y)] ^= dlo;
        state[2 * (x + 5 * y) + 1] ^= dhi;
      }
    }
    for (let x = 0; x < 5; x++) {
      for (let y = 0; y < 5; y++) {
        const i = x + 5 * y;
        const [lo, hi] = rotl(state[2 * i], state[2 * i + 1], ROTATIONS[i]);
        const j = y + 5 * ((2 * x + 3 * y) % 5);
        b[2 * j] = lo;
        b[2 * j + 1] = hi;
      }
    }
    for (let y = 0; y < 5; y++) {
      for (let x = 0; x < 5; x++) {
        const i = 2 * (x + 5 * y);
        const i1 = 2 * (((x + 1) % 5) + 5 * y);
        const i2 = 2 * (((x + 2) % 5) + 5 * y);
        state[i] = b[i] ^ (~b[i1] & b[i2]);
        state[i + 1] = b[i + 1] ^ (~b[i1 + 1] & b[i2 + 1]);
      }
    }
    state[0] ^= ROUND_CONSTANTS[round][0];
    state[1] ^= ROUND_CONSTANTS[round][1];
  }
}

function xorBlock(state, bytes, offset) {
  for (let i = 0; i < RATE_BYTES; i++) {
    const word = i >> 2;
    state[word] ^= bytes[offset + i] << (8 * (i & 3));
  }
}

/** SHA3-256 of a byte array; returns 32 bytes. */
export function sha3_256(bytes) {
  const state = new Uint32Array(50);
  const full = bytes.length - (bytes.length % RATE_BYTES);
  for (let off = 0; off < full; off += RATE_BYTES) {
    xorBlock(state, bytes, off);
    permute(state);
  }
  const last = new Uint8Array(RATE_BYTES);
  last.set(bytes.subarray(full));
  last[bytes.length - full] ^= 0x06;
  last[RATE_BYTES - 1] ^= 0x80;
  xorBlock(state, last, 0);
  permute(state);
  const out = new Uint8Array(32);
  for (let i = 0; i < 32; i++) out[i] = (state[i >> 2] >>> (8 * (i & 3))) & 0xff;
  return out;
}
