// A disk that fills while the node runs: a small tmpfs, made and removed here, filled to the
// last byte under a running node. Blocks are refused with the store's text and nothing is lost,
// RPC keeps answering, the miner says so once and tries again less and less often, and once
// space is freed the node goes on (and reopens as it was). Without the rights to mount a tmpfs
// the tests are skipped, saying why.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { NodeProcess, waitFor } from './node_harness.mjs';
import { fill, mountTmpfs, unmount } from './tmpfs.mjs';
import { Wallet } from './wallet.mjs';
import { seal_block } from './work_function.mjs';

const SEED = '23'.repeat(32);
const NO_SPACE = /^IO error: No space left on device/;

function count(text, pattern) {
  return (text.match(pattern) || []).length;
}

// Runs `body` with a tmpfs of `size` and always removes it (and stops what body started).
async function onSmallDisk(t, size, body) {
  const { dir, reason } = mountTmpfs(size);
  if (!dir) return t.skip(reason);
  const nodes = [];
  try {
    await body(dir, (node) => nodes.push(node) && node);
  } finally {
    for (const node of nodes) {
      if (node.child && node.child.exitCode === null) {
        node.child.kill('SIGKILL');
        await node.exited;
      }
    }
    unmount(dir);
  }
}

describe('a disk that fills while the node runs', { concurrency: true }, () => {
  test('a submitted block is refused with the store text, then taken once there is room', async (t) => {
    await onSmallDisk(t, '8m', async (dir, started) => {
      // The unreachable bootnode keeps the node from making its own genesis block.
      const node = started(new NodeProcess({ dataDir: path.join(dir, 'data'),
        args: ['--bootnodes', '127.0.0.1:1', '--miner-seed-hex', SEED] }));
      await node.start();
      const alice = Wallet.fromByte(0x51);
      const template = () => node.result('rilo_getBlockTemplate', { minerAddress: alice.address });
      for (let h = 0; h < 2; h++) {
        assert.equal((await node.call('rilo_submitBlock', seal_block(await template()))).result.accepted, true);
      }
      const before = await node.result('rilo_chainInfo');

      const filler = fill(dir);
      const next = seal_block(await template());
      for (let attempt = 0; attempt < 2; attempt++) {
        const refused = await node.call('rilo_submitBlock', next);
        assert.match(refused.error?.message ?? '', NO_SPACE, JSON.stringify(refused));
      }
      assert.deepEqual(await node.result('rilo_chainInfo'), before);
      assert.equal((await node.result('rilo_getBlock', { height: 1 })).hash, before.tipHash);
      assert.equal(count(node.stderr, /store write failed: IO error: No space left on device/g), 1,
        node.stderr);

      rmSync(filler);
      assert.equal((await node.call('rilo_submitBlock', next)).result?.accepted, true);
      assert.equal((await node.result('rilo_chainInfo')).tipHash, next.hash);
      assert.match(node.stderr, /store reopened: writes go on/);
      assert.equal(node.child.exitCode, null);
    });
  });

  test('a mining node backs off with one line, keeps answering and mines on once there is room',
    async (t) => {
      await onSmallDisk(t, '8m', async (dir, started) => {
        const dataDir = path.join(dir, 'data');
        const miner = started(new NodeProcess({ dataDir,
          args: ['--mine', '--block-pace', '1', '--miner-seed-hex', SEED] }));
        await miner.start();
        await miner.waitForHeight(2, 30000);

        const filler = fill(dir);
        await waitFor('the miner warning', () => /^\[miner\] warning: /m.test(miner.stderr),
          { timeoutMs: 60000, intervalMs: 100 });
        assert.match(miner.stderr, /^\[miner\] warning: IO error: No space left on device/m);
        const stuck = await miner.result('rilo_chainInfo');
        // Long enough for three more failures at the fixed 2 s retry.
        await sleep(7000);
        assert.deepEqual(await miner.result('rilo_chainInfo'), stuck);
        assert.equal(count(miner.stderr, /\[miner\] warning/g), 1, miner.stderr);
        assert.equal(miner.child.exitCode, null);

        rmSync(filler);
        await miner.waitForHeight(stuck.height + 2, 90000);
        miner.child.kill('SIGTERM');
        await miner.exited;
        const stoppedAt = Number(/stopped at height (\d+)/.exec(miner.stdout)?.[1]);
        const tipLine = miner.stdout.trim().split('\n').filter((l) => l.includes('mined block')).pop();

        // Nothing was lost: the store opens at the height it stopped at, every block there.
        const reopened = started(new NodeProcess({ dataDir, args: ['--miner-seed-hex', SEED] }));
        await reopened.start();
        const info = await reopened.result('rilo_chainInfo');
        assert.equal(info.height, stoppedAt);
        assert.ok(tipLine.includes(`height=${stoppedAt} tip="${info.tipHash}"`), tipLine);
        let parent = (await reopened.result('rilo_getBlock', { height: 0 })).hash;
        for (let h = 1; h <= stoppedAt; h++) {
          const block = await reopened.result('rilo_getBlock', { height: h });
          assert.equal(block.header.prev_hash, parent, `block ${h}`);
          parent = block.hash;
        }
      });
    });
});
