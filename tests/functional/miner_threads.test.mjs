// A node mining on several proof-of-work threads: its blocks carry the nonce a one-thread
// search would find (the lowest qualifying one from 0), checked with the JavaScript work
// function.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { NodeProcess } from './node_harness.mjs';
import { hex } from './wallet.mjs';
import { block_hash_hex, hash_meets_difficulty, pow_hash } from './work_function.mjs';

describe('a node mining with --threads 3', () => {
  const node = new NodeProcess({ args: ['--mine', '--threads', '3', '--block-pace', '1'] });
  before(() => node.start());
  after(() => node.stop());

  test('mines blocks sealed with the lowest qualifying nonce', async () => {
    await node.waitForHeight(2);
    for (const height of [1, 2]) {
      const block = await node.result('rilo_getBlock', { height });
      const { header } = block;
      assert.equal(block.pow_hash, hex(pow_hash(header)), `height ${height}`);
      assert.ok(hash_meets_difficulty(pow_hash(header), header.difficulty), `height ${height}`);
      assert.equal(block.hash, block_hash_hex(header), `height ${height}`);
      for (let nonce = 0; nonce < header.nonce; nonce += 1) {
        const earlier = pow_hash({ ...header, nonce });
        assert.ok(!hash_meets_difficulty(earlier, header.difficulty), `height ${height} nonce ${nonce}`);
      }
    }
  });
});
