// Three node processes in a line on loopback, each dialling only its neighbour towards the
// miner: blocks reach the far end through the middle node as they are mined, and a
// transaction submitted at the far end reaches the miner and is mined there.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { NodeProcess, waitFor } from './node_harness.mjs';
import { Wallet } from './wallet.mjs';

describe('a line of three nodes', () => {
  const miner = new NodeProcess({ args: ['--mine', '--block-pace', '1'] });
  let middle;
  let far;
  before(async () => {
    await miner.start();
    middle = new NodeProcess({ args: ['--bootnodes', `127.0.0.1:${miner.p2pPort}`] });
    await middle.start();
    far = new NodeProcess({ args: ['--bootnodes', `127.0.0.1:${middle.p2pPort}`] });
    await far.start();
  });
  after(() => Promise.all([miner, middle, far].map((n) => n && n.stop())));

  test('new blocks reach the far end, and its transactions reach the miner', async () => {
    await waitFor('the line connected', async () =>
      (await middle.result('rilo_chainInfo')).peerCount === 2, { timeoutMs: 30000 });
    // Blocks mined from now on can only reach the far end by being passed on.
    const start = (await miner.result('rilo_chainInfo')).height;
    const later = await miner.waitForHeight(start + 3);
    await far.waitForHeight(later.height, 20000);
    const atFar = await far.result('rilo_getBlock', { height: later.height });
    const atMiner = await miner.result('rilo_getBlock', { height: later.height });
    assert.equal(atFar.hash, atMiner.hash);

    const payer = Wallet.fromByte(0x61);
    const payee = Wallet.fromByte(0x62);
    const funding = await miner.result('rilo_faucet', { address: payer.address });
    await waitFor('the funding at the far end', async () =>
      (await far.result('rilo_getTx', { txHash: funding.txHash })).confirmed, { timeoutMs: 30000 });
    const pay = payer.transfer({ nonce: 0, to: payee.address, amount: 777 });
    assert.equal((await far.result('rilo_submitTx', pay.tx)).txHash, pay.hash);
    const mined = await waitFor('the payment mined by the miner', async () => {
      const r = await miner.result('rilo_getTx', { txHash: pay.hash });
      return r.confirmed ? r : null;
    }, { timeoutMs: 30000, intervalMs: 100 });
    assert.deepEqual(mined.tx, pay.tx);
  });
});
