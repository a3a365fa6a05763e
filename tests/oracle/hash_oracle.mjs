// SHA3-256, Keccak-256, SHAKE128/256 (one-shot, streaming, multi-squeeze, four-way), Bech32m
// addresses and the ChaCha block / seeded generator against independent implementations
// (@noble/hashes, bech32, @noble/ciphers). Inputs come from a fixed-seed generator, so every
// run checks the same cases.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startProbe, hex } from './probe.mjs';
import { sha3_256, keccak_256, shake128, shake256 } from '@noble/hashes/sha3.js';
import { chacha12, chacha20 } from '@noble/ciphers/chacha.js';
import { bech32m } from 'bech32';


// mulberry32: a small fixed-seed generator for test inputs.
function generator(seed) {
  let s = seed >>> 0;
  const next = () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return (t ^ (t >>> 14)) >>> 0;
  };
  return {
    int: (n) => next() % n,
    bytes: (n) => Uint8Array.from({ length: n }, () => next() & 0xff),
  };
}

const concat = (parts) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
};

test('digests agree with @noble/hashes for every length 0..600', async () => {
  const probe = startProbe();
  const rand = generator(1);
  try {
    for (let len = 0; len <= 600; len++) {
      const msg = rand.bytes(len);
      const h = hex(msg);
      assert.equal(await probe.ask(`sha3 ${h}`), hex(sha3_256(msg)), `sha3 ${len}`);
      assert.equal(await probe.ask(`keccak ${h}`), hex(keccak_256(msg)), `keccak ${len}`);
      const piece = 1 + rand.int(200);
      assert.equal(await probe.ask(`sha3s ${h} ${piece}`), hex(sha3_256(msg)), `sha3s ${len}`);
      const outLen = 1 + rand.int(400);
      assert.equal(await probe.ask(`shake128 ${h} ${outLen}`), hex(shake128(msg, { dkLen: outLen })));
      assert.equal(await probe.ask(`shake256 ${h} ${outLen}`), hex(shake256(msg, { dkLen: outLen })));
    }
  } finally {
    probe.stop();
  }
});

test('multi-squeeze and four-way SHAKE streams agree with @noble/hashes', async () => {
  const probe = startProbe();
  const rand = generator(2);
  try {
    for (let i = 0; i < 150; i++) {
      const pieces = Array.from({ length: 1 + rand.int(8) }, () => rand.int(i % 3 === 0 ? 400 : 170));
      if (i % 5 === 0) pieces.fill(i % 2 === 0 ? 168 : 136);
      const total = pieces.reduce((a, b) => a + b, 0);
      const len = rand.int(i % 4 === 0 ? 500 : 80);
      const msgs = [0, 1, 2, 3].map((j) => rand.bytes(i % 7 === 0 ? len + j : len));
      const list = pieces.join(',');
      for (const [name, xof] of [['shake128', shake128], ['shake256', shake256]]) {
        const want = msgs.map((m) => hex(xof(m, { dkLen: total })));
        assert.equal(await probe.ask(`${name} ${hex(msgs[0])} ${list}`), want[0], `${name} ${i}`);
        const fourWay = await probe.ask(`${name}x4 ${msgs.map(hex).join(',')} ${list}`);
        assert.deepEqual(fourWay.split(','), want, `${name}x4 ${i}`);
      }
    }
  } finally {
    probe.stop();
  }
});

test('addresses agree with the bech32 package in both directions', async () => {
  const probe = startProbe();
  const rand = generator(3);
  try {
    for (let i = 0; i < 300; i++) {
      const hash = rand.bytes(32);
      const theirs = bech32m.encode('rilo', bech32m.toWords(hash), 1023);
      assert.equal(await probe.ask(`address ${hex(hash)}`), theirs);
      assert.equal(await probe.ask(`unaddress ${theirs}`), hex(hash));
      const decoded = bech32m.decode(await probe.ask(`address ${hex(hash)}`), 1023);
      assert.equal(decoded.prefix, 'rilo');
      assert.equal(hex(bech32m.fromWords(decoded.words)), hex(hash));

      // Any other hrp and length: the general encoder agrees too.
      const hrp = ['a', 'bc', 'tb', 'rilo', 'x'.repeat(1 + rand.int(20))][i % 5];
      const data = rand.bytes(rand.int(60));
      assert.equal(
        await probe.ask(`bech32m ${hrp} ${hex(data)}`),
        bech32m.encode(hrp, bech32m.toWords(data), 1023),
      );

      // One changed character: both sides refuse it.
      const pos = 5 + rand.int(theirs.length - 5);
      const alphabet = 'qpzry9x8gf2tvdw0s3jn54khce6mua7l';
      const swapped = alphabet[(alphabet.indexOf(theirs[pos]) + 1 + rand.int(31)) % 32];
      const bad = theirs.slice(0, pos) + swapped + theirs.slice(pos + 1);
      assert.throws(() => bech32m.decode(bad, 1023));
      assert.equal(
        await probe.ask(`unaddress ${bad}`),
        'error invalid rilo1 Bech32m address: invalid checksum',
      );
    }
  } finally {
    probe.stop();
  }
});

// Our block: 64-bit counter in words 12-13 and 64-bit stream in 14-15. In the RFC 8439 layout
// that is block counter = low counter word, nonce = high counter word then the stream.
function nobleBlock(cipher, key, counter, stream) {
  const nonce = new Uint8Array(12);
  const view = new DataView(nonce.buffer);
  view.setUint32(0, Number(counter >> 32n), true);
  view.setBigUint64(4, stream, true);
  return cipher(key, nonce, new Uint8Array(64), undefined, Number(counter & 0xffffffffn));
}

test('ChaCha blocks and the seeded generator agree with @noble/ciphers', async () => {
  const probe = startProbe();
  const rand = generator(4);
  try {
    for (let i = 0; i < 100; i++) {
      const key = rand.bytes(32);
      const counter = BigInt(rand.int(1 << 30)) * (i % 2 === 0 ? 1n : 1n << 32n) + BigInt(i);
      const stream = i % 3 === 0 ? 0n : BigInt(rand.int(1 << 30)) << BigInt(rand.int(34));
      for (const [rounds, cipher] of [[12, chacha12], [20, chacha20]]) {
        const want = hex(nobleBlock(cipher, key, counter, stream));
        const got = await probe.ask(`block ${hex(key)} ${counter} ${stream} ${rounds}`);
        assert.equal(got, want, `block ${i} rounds ${rounds}`);
      }

      // The generator is the ChaCha12 keystream from counter 0, each request starting at a
      // word boundary: a partly used word is spent whole.
      const sizes = Array.from({ length: 1 + rand.int(10) }, () => rand.int(i % 4 === 0 ? 700 : 40));
      const words = sizes.reduce((n, s) => n + Math.ceil(s / 4), 0);
      const stream12 = chacha12(key, new Uint8Array(12), new Uint8Array(4 * words + 64));
      let at = 0;
      const want = concat(
        sizes.map((s) => {
          const part = stream12.subarray(4 * at, 4 * at + s);
          at += Math.ceil(s / 4);
          return part;
        }),
      );
      assert.equal(await probe.ask(`rng ${hex(key)} ${sizes.join(',')}`), hex(want), `rng ${i}`);
    }
  } finally {
    probe.stop();
  }
});
