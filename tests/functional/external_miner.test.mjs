// A miner outside the node: it takes block templates over JSON-RPC, searches the nonce with
// its own JavaScript work function, and submits the sealed blocks; the node's refusals of
// stale, unsealed and half-updated blocks come back as JSON-RPC errors.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { NodeProcess } from './node_harness.mjs';
import { hex, Wallet } from './wallet.mjs';
import {
  block_hash_hex, difficulty_to_target, eval_rilo_rx_pow, hash_meets_difficulty, pow_hash,
  scratchpad_words, seal_block,
} from './work_function.mjs';

const RILO = 1000000000000n;
const ERROR_CODE = -32000;
const POW_NOT_MET = 'block apply failed: block validation error: PoW target not met';
const HASH_MISMATCH = 'block apply failed: block validation error: block hash mismatch';
const STALE = 'block rejected or stale';

const bytes = (text) => Uint8Array.from(Buffer.from(text, 'hex'));

describe('the JavaScript work function', () => {
  test('reproduces the known answers', () => {
    const seed = Uint8Array.from({ length: 32 }, (_, i) => i + 1);
    assert.equal(hex(scratchpad_words(seed)),
      '46e33295d555a01490ccafd4945d8534af3c3f47c048bec2de76975a49c8e59e');
    assert.equal(hex(eval_rilo_rx_pow(new TextEncoder().encode('abc'), 7n)),
      'f19e9d6f5c1875a0aeb07bce5d830b3e07c57345053f37e33398e88ef5a0906e');
  });

  test('targets and the target test', () => {
    const d16 = `0f${'ff'.repeat(15)}f0${'00'.repeat(15)}`;
    const d1 = `${'ff'.repeat(16)}${'00'.repeat(16)}`;
    assert.equal(hex(difficulty_to_target(16)), d16);
    assert.equal(hex(difficulty_to_target(1)), d1);
    assert.equal(hex(difficulty_to_target(0)), d1);
    const d16plus1 = `0f${'ff'.repeat(15)}f0${'00'.repeat(14)}01`;
    const cases = [
      [d16, 16, true], [d16plus1, 16, false], ['ff'.repeat(32), 1, false],
      ['00'.repeat(32), 2n ** 64n - 1n, true], [d1, 0, true],
    ];
    for (const [hash, difficulty, meets] of cases) {
      assert.equal(hash_meets_difficulty(bytes(hash), difficulty), meets, `${hash} at ${difficulty}`);
    }
  });
});

describe('an external miner against a node that does not mine', () => {
  // The unreachable bootnode keeps the node from making its own genesis block.
  const node = new NodeProcess({ args: ['--bootnodes', '127.0.0.1:1'] });
  const alice = Wallet.fromByte(0x41);
  const bob = Wallet.fromByte(0x42);
  before(() => node.start());
  after(() => node.stop());

  async function refusal(block) {
    const res = await node.call('rilo_submitBlock', block);
    assert.equal(res.result, undefined, JSON.stringify(res.result));
    assert.equal(res.error.code, ERROR_CODE);
    return res.error.message;
  }

  // A template for alice, checked against this side's own hashes of its header.
  async function template(height, prevHash) {
    const block = await node.result('rilo_getBlockTemplate', { minerAddress: alice.address });
    assert.equal(block.header.height, height);
    assert.equal(block.header.prev_hash, prevHash);
    assert.equal(block.header.difficulty, 16);
    assert.equal(block.header.nonce, 0);
    assert.equal(block.hash, block_hash_hex(block.header));
    assert.equal(block.pow_hash, hex(pow_hash(block.header)));
    // Unsealed, it is refused for its work unless nonce 0 happens to meet the target.
    if (!hash_meets_difficulty(bytes(block.pow_hash), 16)) assert.equal(await refusal(block), POW_NOT_MET);
    return block;
  }

  test('mines the genesis block and a block carrying a payment', async () => {
    const genesisTemplate = await template(0, '0'.repeat(64));
    assert.deepEqual(genesisTemplate.txs, []);
    const genesis = seal_block(genesisTemplate);
    assert.deepEqual(await node.result('rilo_submitBlock', genesis), { accepted: true, hash: genesis.hash, height: 0 });
    assert.equal(await refusal(genesis), STALE);
    const info = await node.result('rilo_chainInfo');
    assert.equal(info.tipHash, genesis.hash);
    assert.equal((await node.result('rilo_getBalance', { address: alice.address })).balancePulse, String(8n * RILO));

    const payment = alice.transfer({ chainId: info.chainId, nonce: 0, to: bob.address, amount: RILO });
    assert.deepEqual(await node.result('rilo_submitTx', { tx: payment.tx }),
      { status: 'MEMPOOL_QUEUED', txHash: payment.hash });

    const nextTemplate = await template(1, genesis.hash);
    assert.deepEqual(nextTemplate.txs, [payment.tx]);
    // A nonce other than 0, so that the template's own hashes are out of date for it.
    const next = seal_block(nextTemplate, { firstNonce: 1 });
    const halfUpdated = [{ ...next, hash: nextTemplate.hash }, { ...next, pow_hash: nextTemplate.pow_hash }];
    for (const block of halfUpdated) assert.equal(await refusal(block), HASH_MISMATCH);
    assert.deepEqual(await node.result('rilo_submitBlock', next), { accepted: true, hash: next.hash, height: 1 });
    assert.equal(await refusal(next), STALE);

    const found = await node.result('rilo_getTx', { txHash: payment.hash });
    assert.equal(found.confirmed, true);
    assert.equal(found.blockHeight, 1);
    assert.equal((await node.result('rilo_chainInfo')).mempoolCount, 0);
    assert.equal((await node.result('rilo_getBalance', { address: bob.address })).balancePulse, String(RILO));
    // Alice paid 1 RILO and the burned part of the fee, and earned a second reward.
    const burned = BigInt(next.header.burned_pulse);
    assert.ok(burned > 0n);
    assert.equal((await node.result('rilo_getBalance', { address: alice.address })).balancePulse,
      String(15n * RILO - burned));
  });
});
