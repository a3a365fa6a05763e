// Blocks a peer or an outside miner could use to bend the chain: dated far ahead, dated below
// the recent median, or with a body reordered under a sealed header. Each comes back from
// rilo_submitBlock as a refusal, and the chain stays where it was.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { NodeProcess } from './node_harness.mjs';
import { Wallet } from './wallet.mjs';
import { seal_block } from './work_function.mjs';

const RILO = 1000000000000n;
const TX_ROOT = 'block apply failed: block validation error: tx_root does not match its transactions';

describe('blocks refused for their time or body', () => {
  // The unreachable bootnode keeps the node from making its own genesis block.
  const node = new NodeProcess({ args: ['--bootnodes', '127.0.0.1:1'] });
  const alice = Wallet.fromByte(0x41);
  const bob = Wallet.fromByte(0x42);
  before(() => node.start());
  after(() => node.stop());

  const template = () => node.result('rilo_getBlockTemplate', { minerAddress: alice.address });
  async function submitted(block) {
    const res = await node.call('rilo_submitBlock', block);
    return res.error ? res.error.message : res.result;
  }
  async function refused(block, expected) {
    const tip = (await node.result('rilo_chainInfo')).tipHash;
    const message = await submitted(block);
    if (expected instanceof RegExp) assert.match(message, expected);
    else assert.equal(message, expected);
    assert.equal((await node.result('rilo_chainInfo')).tipHash, tip);
  }

  test('a block far ahead of the clock, below the median or reordered is not taken', async () => {
    const genesis = seal_block(await template());
    assert.equal((await submitted(genesis)).accepted, true);
    const first = seal_block(await template());
    assert.equal((await submitted(first)).accepted, true);

    const ahead = await template();
    ahead.header.timestamp += 1000000000;
    await refused(seal_block(ahead),
      /^block apply failed: block timestamp \d+ is more than 120 s ahead of the local clock \(\d+\)$/);
    const old = await template();
    old.header.timestamp = 0;
    await refused(seal_block(old),
      /^block apply failed: block timestamp 0 is below the median of recent blocks \(\d+\)$/);

    const { chainId } = await node.result('rilo_chainInfo');
    for (const nonce of [0, 1]) {
      const payment = alice.transfer({ chainId, nonce, to: bob.address, amount: RILO });
      assert.equal((await node.result('rilo_submitTx', { tx: payment.tx })).txHash, payment.hash);
    }
    const carrying = seal_block(await template());
    assert.equal(carrying.txs.length, 2);
    await refused({ ...carrying, txs: [carrying.txs[1], carrying.txs[0]] }, TX_ROOT);
    assert.equal((await submitted(carrying)).accepted, true);
  });
});
