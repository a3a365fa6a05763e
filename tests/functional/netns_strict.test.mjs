// A node that keeps to the plain peer protocol (no relaying, no reorganisation: the test-only
// switches) behind a relaying node of this kind: it keeps syncing block after block from it,
// and what it is given by RPC still reaches the miner and is mined.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { TestNet, netnsUnavailable } from './netns.mjs';
import { waitFor } from './node_harness.mjs';
import { Wallet } from './wallet.mjs';

const skip = netnsUnavailable();
const STRICT_ARGS = ['--test-no-relay', '--test-no-reorg'];

describe('a plain-protocol node behind a relaying node', { skip: skip ?? false }, () => {
  let net;
  let miner;
  let relay;
  let strict;
  before(async () => {
    net = new TestNet('strict', 4);
    const hosts = net.addHosts(3);
    net.bridge(hosts);
    miner = await hosts[0].startNode({ args: ['--mine', '--block-pace', '1'] });
    relay = await hosts[1].startNode({ args: ['--bootnodes', hosts[0].p2pAddress] });
    // The strict node reaches the miner's blocks only through the relaying node.
    strict = await hosts[2].startNode({ args: ['--bootnodes', hosts[1].p2pAddress, ...STRICT_ARGS] });
  });
  after(() => net?.close());

  test('it follows the miner block after block, and its transaction is mined', async () => {
    assert.doesNotMatch(strict.stderr, /Unknown argument/);
    await waitFor('the strict node connected', async () =>
      (await relay.result('rilo_chainInfo')).peerCount === 2, { timeoutMs: 30000 });

    // Heights mined from now on can reach it only by being passed on.
    const start = (await miner.result('rilo_chainInfo')).height;
    for (const height of [start + 2, start + 4, start + 6]) {
      await miner.waitForHeight(height);
      await strict.waitForHeight(height, 15000);
      const [a, b] = await Promise.all([miner, strict].map((n) => n.result('rilo_getBlock', { height })));
      assert.equal(b.hash, a.hash, `block ${height}`);
    }

    const payer = Wallet.fromByte(0x71);
    const payee = Wallet.fromByte(0x72);
    const funding = await miner.result('rilo_faucet', { address: payer.address });
    await strict.waitForConfirmedTx(funding.txHash);
    const pay = payer.transfer({ nonce: 0, to: payee.address, amount: 4321 });
    assert.equal((await strict.result('rilo_submitTx', pay.tx)).txHash, pay.hash);
    const mined = await miner.waitForConfirmedTx(pay.hash);
    assert.equal((await strict.waitForConfirmedTx(pay.hash)).blockHeight, mined.blockHeight);
    assert.equal((await strict.result('rilo_getBalance', { address: payee.address })).balancePulse, '4321');
  });
});
