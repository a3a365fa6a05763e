// The lookups by transaction, address and block hash across a restart: a node started again
// over its chain answers them from the index entries stored with its blocks, exactly as it did
// before, and the store checker finds blocks and indexes level.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { describe, test } from 'node:test';

import { tempDir } from './node_harness.mjs';
import { checkStore, crash, startOn } from './reliability/faults.mjs';
import { Wallet } from './wallet.mjs';

const ABSENT_HASH = 'ab'.repeat(32);

// Every lookup answer for the transactions `txHashes` and `addresses`, with the blocks holding
// the transactions and the genesis block looked up by hash. getTx answers lose their
// confirmations (they follow the tip), after a check of how they follow it.
async function lookups(node, txHashes, addresses) {
  const { height: tip } = await node.result('rilo_chainInfo');
  const out = { txs: [], histories: [], blocks: [] };
  const heights = new Set([0]);
  for (const txHash of [...txHashes, ABSENT_HASH]) {
    const { confirmations, ...rest } = await node.result('rilo_getTx', { txHash });
    if (rest.found) {
      assert.equal(confirmations, tip - rest.blockHeight + 1);
      heights.add(rest.blockHeight);
    }
    out.txs.push(rest);
  }
  for (const address of addresses) {
    out.histories.push(await node.result('rilo_listAddressTxs', { address, limit: 100 }));
  }
  for (const height of [...heights].sort((a, b) => a - b)) {
    const { hash } = await node.result('rilo_getBlock', { height });
    out.blocks.push(await node.result('rilo_getBlockByHash', { hash }));
  }
  out.blocks.push(await node.result('rilo_getBlockByHash', { hash: ABSENT_HASH }));
  return out;
}

describe('indexes kept in the store', () => {
  test('a node restarted over its chain answers rilo_getTx, rilo_listAddressTxs and rilo_getBlockByHash the same', async () => {
    const dir = tempDir();
    try {
      const miner = await startOn(dir, ['--mine', '--block-pace', '1']);
      const { minerAddress } = await miner.result('rilo_chainInfo');
      const addresses = [minerAddress, ...[0x31, 0x32, 0x33].map((b) => Wallet.fromByte(b).address)];
      const txHashes = [];
      for (const amount of ['5', '6']) {
        for (const address of addresses.slice(1)) {
          txHashes.push((await miner.result('rilo_faucet', { address, amountPulse: amount })).txHash);
        }
      }
      for (const txHash of txHashes) await miner.waitForConfirmedTx(txHash);
      const before = await lookups(miner, txHashes, addresses);
      assert.equal(before.txs.filter((t) => t.found).length, txHashes.length);
      assert.equal(before.histories[1].txs.length, 2);
      await crash(miner);

      const restarted = await startOn(dir, []);
      assert.deepEqual(await lookups(restarted, txHashes, addresses), before);
      const { height } = await restarted.result('rilo_chainInfo');
      await crash(restarted);
      const report = checkStore(dir);
      assert.equal(report.height, height);
      assert.equal(report.indexedBelow, height + 1);
      assert.ok(report.indexEntries > txHashes.length, JSON.stringify(report));
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
