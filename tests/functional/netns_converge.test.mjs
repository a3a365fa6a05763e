// Four miners started together on a fresh chain, all on one bridge and each dialling the
// ones started before it in the list: their competing blocks fork the chain at once, and
// most-work selection brings all four onto one tip. The time that takes is shown.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { TestNet, netnsUnavailable, since, waitForCommonTip } from './netns.mjs';

const skip = netnsUnavailable();
const MINERS = 4;
const CONVERGE_LIMIT_MS = 60000;
// Enough blocks that every miner has had blocks of its own competing.
const MIN_HEIGHT = 10;

describe('four miners on a fresh chain', { skip: skip ?? false }, () => {
  let net;
  let nodes;
  let started;
  before(async () => {
    net = new TestNet('conv', 2);
    const hosts = net.addHosts(MINERS);
    net.bridge(hosts);
    // Only the first starts without bootnodes, so there is one genesis block to share.
    nodes = await Promise.all(hosts.map((host, i) => {
      const dial = hosts.slice(0, i).map((h) => h.p2pAddress);
      const args = ['--mine', '--block-pace', '1', ...(dial.length ? ['--bootnodes', dial.join(',')] : [])];
      return host.startNode({ args });
    }));
    started = Date.now();
  });
  after(() => net?.close());

  test('converge on one tip', async (t) => {
    const infos = await waitForCommonTip(nodes, { timeoutMs: CONVERGE_LIMIT_MS, minHeight: MIN_HEIGHT });
    const convergedMs = since(started);
    // One chain, not one lucky block: a block well below the tip is the same everywhere too.
    const deep = infos[0].height - 5;
    const blocks = await Promise.all(nodes.map((n) => n.result('rilo_getBlock', { height: deep })));
    assert.equal(new Set(blocks.map((b) => b.hash)).size, 1);
    t.diagnostic(`${MINERS} miners on one tip at height ${infos[0].height} after ${convergedMs} ms`);
  });
});
