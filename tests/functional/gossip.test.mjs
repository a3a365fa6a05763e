// Two nodes: a transaction submitted to the one that does not mine reaches the miner by
// gossip, is mined there, and comes back in a block.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { NodeProcess, waitFor } from './node_harness.mjs';
import { Wallet } from './wallet.mjs';

describe('two connected nodes', () => {
  const miner = new NodeProcess({ args: ['--mine', '--block-pace', '1'] });
  let follower;
  before(async () => {
    await miner.start();
    follower = new NodeProcess({ args: ['--bootnodes', `127.0.0.1:${miner.p2pPort}`] });
    await follower.start();
  });
  after(() => Promise.all([miner.stop(), follower.stop()]));

  test('the follower syncs, and its transactions are mined by the miner', async () => {
    const info = await miner.waitForHeight(3);
    await follower.waitForHeight(info.height);
    await waitFor('peers', async () => (await follower.result('rilo_chainInfo')).peerCount === 1);
    assert.equal((await miner.result('rilo_chainInfo')).peerCount, 1);

    const payer = Wallet.fromByte(0x51);
    const payee = Wallet.fromByte(0x52);
    const funding = await miner.result('rilo_faucet', { address: payer.address });
    const confirmedOn = (n, txHash) => waitFor(`${txHash} on ${n === miner ? 'miner' : 'follower'}`, async () => {
      const r = await n.result('rilo_getTx', { txHash });
      return r.confirmed ? r : null;
    }, { timeoutMs: 30000, intervalMs: 100 });
    await confirmedOn(follower, funding.txHash);

    const pay = payer.transfer({ nonce: 0, to: payee.address, amount: 12345 });
    assert.equal((await follower.result('rilo_submitTx', pay.tx)).txHash, pay.hash);
    const mined = await confirmedOn(follower, pay.hash);
    assert.deepEqual(mined.tx, pay.tx);
    assert.equal((await miner.result('rilo_getTx', { txHash: pay.hash })).blockHeight, mined.blockHeight);
    assert.equal((await follower.result('rilo_getBalance', { address: payee.address })).balancePulse, '12345');
  });
});
