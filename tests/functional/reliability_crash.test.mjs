// Crash safety: a mining node is killed with SIGKILL at random moments (while mining, while
// storing a block, while a follower pulls blocks from it) and restarted on the same data
// directory. After every kill its store must hold, at every height up to the snapshot's,
// the block whose replay from genesis rebuilds exactly the stored state; after every
// restart the node must start and serve that chain (or a longer one built on it).
// RILO_CRASH_CYCLES sets the number of kill cycles (scripts/soak runs hundreds).
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { test } from 'node:test';
import { NodeProcess, tempDir } from './node_harness.mjs';
import { checkStore, crash, randomInt, sleep, startOn } from './reliability/faults.mjs';

const CYCLES = Number(process.env.RILO_CRASH_CYCLES ?? 6);
const CHAIN_ID = '4242';
const MINER_ARGS = ['--mine', '--block-pace', '1', '--chain-id', CHAIN_ID];

test(`a mining node killed ${CYCLES} times restarts on a store its blocks rebuild`, { timeout: 60000 + CYCLES * 20000 }, async (t) => {
  const dataDir = tempDir();
  let stored = null; // the checker's report after the last kill
  let restarts = 0;
  let followerKills = 0;
  const startMs = [];
  try {
    for (let cycle = 0; cycle < CYCLES; cycle++) {
      const began = Date.now();
      const miner = await startOn(dataDir, MINER_ARGS);
      startMs.push(Date.now() - began);
      if (cycle > 0) restarts++;
      let follower = null;
      try {
        const info = await miner.result('rilo_chainInfo');
        assert.equal(info.chainId, Number(CHAIN_ID));
        if (stored && stored.height !== null) {
          // Nothing the store held is lost: the chain restarts at or above it, on it.
          assert.ok(info.height >= stored.height, `restart at ${info.height} below ${stored.height}`);
          const block = await miner.result('rilo_getBlock', { height: stored.height });
          assert.equal(block.hash, stored.tipHash);
        }
        if (cycle % 3 === 2) {
          // A follower syncing from the miner when the kill comes.
          follower = await new NodeProcess({
            args: ['--chain-id', CHAIN_ID, '--bootnodes', `127.0.0.1:${miner.p2pPort}`],
          }).start();
        }
        await sleep(randomInt(0, 2500));
      } finally {
        await crash(miner);
        if (follower) {
          followerKills++;
          await follower.stop();
        }
      }
      const report = checkStore(dataDir);
      if (stored && stored.height !== null) assert.ok(report.height >= stored.height);
      stored = report;
    }
    // The kills must not have stopped the chain from growing.
    assert.ok(stored.height >= 1, `the chain did not grow: ${JSON.stringify(stored)}`);
    t.diagnostic(
      `crash cycles=${CYCLES} restarts=${restarts} final height=${stored.height} ` +
        `blocks above the snapshot at the last kill=${stored.aboveTip} followers killed=${followerKills} ` +
        `start-up ms max=${Math.max(...startMs)} mean=${Math.round(startMs.reduce((a, b) => a + b, 0) / startMs.length)}`,
    );
  } finally {
    rmSync(dataDir, { recursive: true, force: true });
  }
});
