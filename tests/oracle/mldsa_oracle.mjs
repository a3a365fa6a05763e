// ML-DSA-65 against @noble/post-quantum: key generation from the same xi, deterministic and
// hedged (given rnd) signatures byte for byte, and each side verifying the other's signatures,
// on every arithmetic back end the probe supports.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startProbe, hex, bytes } from './probe.mjs';
import { randomBytes } from 'node:crypto';
import { ml_dsa65 } from '@noble/post-quantum/ml-dsa.js';

const CASES_PER_BACKEND = 150;


function randomLength(i) {
  // Mostly short messages, sometimes empty, sometimes several SHAKE blocks.
  return i % 10 === 0 ? 0 : i % 7 === 0 ? 500 + (i % 300) : i % 64;
}

async function agreeOn(probe, i) {
  const xi = randomBytes(32);
  const [pk, sk] = (await probe.ask(`keygen ${hex(xi)}`)).split(' ');
  const theirs = ml_dsa65.keygen(xi);
  assert.equal(pk, hex(theirs.publicKey), `public key, case ${i}`);
  assert.equal(sk, hex(theirs.secretKey), `secret key, case ${i}`);

  const msg = randomBytes(randomLength(i));
  const ctx = i % 3 === 0 ? new Uint8Array() : randomBytes(i % 40);
  const rnd = i % 2 === 0 ? new Uint8Array(32) : randomBytes(32);
  const ours = await probe.ask(`sign ${sk} ${hex(rnd)} ${hex(ctx)} ${hex(msg)}`);
  const opts = { context: ctx, extraEntropy: i % 2 === 0 ? false : rnd };
  const expected = ml_dsa65.sign(msg, theirs.secretKey, opts);
  assert.equal(ours, hex(expected), `signature, case ${i}`);
  assert.ok(ml_dsa65.verify(bytes(ours), msg, theirs.publicKey, { context: ctx }));

  const hedged = ml_dsa65.sign(msg, theirs.secretKey, { context: ctx });
  assert.equal(await probe.ask(`verify ${pk} ${hex(ctx)} ${hex(msg)} ${hex(hedged)}`), '1');
  const tampered = Uint8Array.from(hedged);
  tampered[i % tampered.length] ^= 1 << (i % 8);
  assert.equal(await probe.ask(`verify ${pk} ${hex(ctx)} ${hex(msg)} ${hex(tampered)}`), '0');
}

for (const backend of ['portable', 'avx2']) {
  test(`ML-DSA-65 agrees with @noble/post-quantum (${backend})`, async (t) => {
    const probe = startProbe();
    try {
      const selected = await probe.ask(`backend ${backend}`);
      if (selected === 'unsupported') {
        t.skip('back end not supported by this processor');
        return;
      }
      assert.equal(selected, 'ok');
      for (let i = 0; i < CASES_PER_BACKEND; i++) await agreeOn(probe, i);
    } finally {
      probe.stop();
    }
  });
}

test('seeded account key equals noble key generation from the ChaCha12 keystream', async () => {
  const probe = startProbe();
  try {
    const { chacha12 } = await import('@noble/ciphers/chacha.js');
    for (const seed of [new Uint8Array(32), randomBytes(32)]) {
      const xi = chacha12(seed, new Uint8Array(12), new Uint8Array(32));
      const [, pk] = (await probe.ask(`seeded ${hex(seed)}`)).split(' ');
      assert.equal(pk, hex(ml_dsa65.keygen(xi).publicKey));
    }
  } finally {
    probe.stop();
  }
});
