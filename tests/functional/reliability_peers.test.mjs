// Many peers: one mining node and twenty followers on loopback that use it as their
// bootnode. Every follower must reach the miner's tip within a few seconds of each block,
// a follower that restarts must catch up, and peers on another chain id, silent peers and
// peers that send garbage must not disturb the others.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { NodeProcess } from './node_harness.mjs';
import { connect, crash, frame, sleep, startOn, waitForTip } from './reliability/faults.mjs';

const FOLLOWERS = Number(process.env.RILO_FOLLOWERS ?? 20);
const BLOCKS = Number(process.env.RILO_PEER_BLOCKS ?? 6);
const CHAIN_ID = '4343';
const CATCH_UP_LIMIT_MS = 8000;

// Garbage on a peer connection: bad JSON, unknown kinds, wrong types, then a bad length.
function garbageFrames() {
  const frames = [
    frame('{'),
    frame(Buffer.from([0xff, 0xfe, 0x22])),
    frame('{"kind":"Nope"}'),
    frame('{"kind":"NewBlock","block":5}'),
    frame('{"kind":"Blocks","blocks":[{"header":{}}]}'),
    frame('{"kind":"NewTx","tx":{"chain_id":4343}}'),
    frame('{"kind":"GetBlocks","from_height":18446744073709551615}'),
    frame('[' .repeat(5000)),
  ];
  return Buffer.concat([...frames, Buffer.from([0, 0, 0, 0])]);
}

test(`a miner and ${FOLLOWERS} followers stay in step; other-chain, silent and garbage peers change nothing`, { timeout: 240000 }, async (t) => {
  const nodes = [];
  const sockets = [];
  try {
    // Every follower dials from 127.0.0.1: the miner lets that many in from one address.
    const miner = await new NodeProcess({
      args: ['--mine', '--block-pace', '1', '--chain-id', CHAIN_ID, '--max-peers-per-address', '64'],
    }).start();
    nodes.push(miner);
    const bootnode = ['--bootnodes', `127.0.0.1:${miner.p2pPort}`];

    // Disturbers first, so that they are in place for the whole run.
    const otherChain = await new NodeProcess({ args: ['--chain-id', '999', ...bootnode] }).start();
    nodes.push(otherChain);
    // Silent and garbage peers come from addresses of their own, as they would in the wild:
    // the garbage earns its address a ban, which must not touch the followers.
    for (let i = 0; i < 5; i++) sockets.push(await connect(miner.p2pPort, 10000, '127.0.0.8'));
    for (let i = 0; i < 5; i++) {
      const s = await connect(miner.p2pPort, 10000, '127.0.0.9');
      s.write(garbageFrames());
      sockets.push(s);
    }

    const followers = [];
    for (let i = 0; i < FOLLOWERS; i++) {
      const f = await new NodeProcess({ args: ['--chain-id', CHAIN_ID, ...bootnode] }).start();
      nodes.push(f);
      followers.push(f);
    }
    // Garbage sent to one follower must not cut it off from the miner.
    const poked = await connect(followers[0].p2pPort, 10000, '127.0.0.9');
    poked.write(garbageFrames());
    sockets.push(poked);

    // Initial sync of everyone to the miner's current tip.
    const first = await miner.result('rilo_chainInfo');
    await Promise.all(followers.map((f) => waitForTip(f, first.height, first.tipHash, 60000)));

    // Then, block by block: how long until every follower holds the miner's new tip.
    const catchUps = [];
    let height = first.height;
    for (let b = 0; b < BLOCKS; b++) {
      const info = await waitForTip(miner, height + 1, undefined, 30000);
      height = info.height;
      const seen = Date.now();
      await Promise.all(followers.map((f) => waitForTip(f, info.height, info.tipHash, 30000)));
      catchUps.push(Date.now() - seen);
    }

    // A follower that restarts on its data directory catches up.
    const restarted = followers[FOLLOWERS - 1];
    await crash(restarted);
    await sleep(2500);
    const back = await startOn(restarted.dataDir, restarted.extraArgs);
    nodes.push(back);
    const target = await miner.result('rilo_chainInfo');
    const restartAt = Date.now();
    await waitForTip(back, target.height, target.tipHash, 30000);
    const restartCatchUp = Date.now() - restartAt;

    const other = await otherChain.result('rilo_chainInfo');
    assert.equal(other.hasGenesis, false, 'the other chain took blocks of this chain');
    const minerInfo = await miner.result('rilo_chainInfo');
    assert.ok(minerInfo.peerCount >= FOLLOWERS, `miner sees ${minerInfo.peerCount} peers`);

    const worst = Math.max(...catchUps);
    t.diagnostic(
      `followers=${FOLLOWERS} blocks followed=${BLOCKS} catch-up ms per block=[${catchUps.join(', ')}] ` +
        `worst=${worst} restart catch-up ms=${restartCatchUp} miner peers=${minerInfo.peerCount}`,
    );
    assert.ok(worst <= CATCH_UP_LIMIT_MS, `a follower needed ${worst} ms for a block`);
  } finally {
    for (const s of sockets) s.destroy();
    await Promise.all(nodes.map((n) => n.stop().catch(() => {})));
  }
});
