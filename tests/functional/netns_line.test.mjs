// Six nodes in a line of network namespaces, each linked only to its neighbours, the links
// delayed 50 ms each way where this machine can delay them: every block the miner at one end
// mines reaches the far end through the four nodes in between, and the time it takes is shown.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { P2P_PORT, TestNet, delayUnavailable, netnsUnavailable } from './netns.mjs';

const skip = netnsUnavailable();
const LENGTH = 6;
const LINK_DELAY_MS = 50;
const BLOCKS_TIMED = 8;

describe('a line of six nodes in network namespaces', { skip: skip ?? false }, () => {
  let net;
  let nodes;
  const noDelay = skip ? null : delayUnavailable();
  before(async () => {
    net = new TestNet('line', 1);
    const hosts = net.addHosts(LENGTH);
    const links = [];
    for (let i = 0; i + 1 < LENGTH; i += 1) {
      links.push(await net.link(hosts[i], hosts[i + 1], { delayMs: noDelay ? 0 : LINK_DELAY_MS }));
    }
    nodes = [await hosts[0].startNode({ args: ['--mine', '--block-pace', '1'] })];
    for (let i = 1; i < LENGTH; i += 1) {
      // Each node dials the one before it, on the address that node has on their link.
      nodes.push(await hosts[i].startNode({ args: ['--bootnodes', `${links[i - 1][0]}:${P2P_PORT}`] }));
    }
  });
  after(() => net?.close());

  test('every block mined at one end reaches the far end', async (t) => {
    if (noDelay) t.diagnostic(`links not delayed: ${noDelay}`);
    const [miner, far] = [nodes[0], nodes[LENGTH - 1]];
    const deadline = Date.now() + 90000;
    for (;;) {
      const counts = await Promise.all(nodes.map(async (n) => (await n.result('rilo_chainInfo')).peerCount));
      if (counts.every((c, i) => c === (i === 0 || i === LENGTH - 1 ? 1 : 2))) break;
      assert.ok(Date.now() < deadline, `the line never connected: peer counts ${counts}`);
      await new Promise((r) => setTimeout(r, 100));
    }

    // When each height first shows at the miner and at the far end, polled every 10 ms.
    const seenAtMiner = new Map();
    const seenAtFar = new Map();
    const first = (await miner.result('rilo_chainInfo')).height + 1;
    const last = first + BLOCKS_TIMED - 1;
    while (!seenAtFar.has(last)) {
      assert.ok(Date.now() < deadline, `the far end did not reach height ${last}`);
      const [m, f] = await Promise.all([miner, far].map((n) => n.result('rilo_chainInfo')));
      const now = Date.now();
      for (let h = first; h <= m.height; h += 1) if (!seenAtMiner.has(h)) seenAtMiner.set(h, now);
      for (let h = first; h <= f.height; h += 1) if (!seenAtFar.has(h)) seenAtFar.set(h, now);
      await new Promise((r) => setTimeout(r, 10));
    }

    for (let h = first; h <= last; h += 1) {
      const [atMiner, atFar] = await Promise.all([miner, far].map((n) => n.result('rilo_getBlock', { height: h })));
      assert.equal(atFar.hash, atMiner.hash, `block ${h}`);
    }
    const delays = [];
    for (let h = first; h <= last; h += 1) delays.push(seenAtFar.get(h) - seenAtMiner.get(h));
    delays.sort((a, b) => a - b);
    t.diagnostic(`propagation to the far end over ${LENGTH - 1} links of ${noDelay ? 0 : LINK_DELAY_MS} ms: ` +
      `median ${delays[delays.length >> 1]} ms, max ${delays[delays.length - 1]} ms over ${BLOCKS_TIMED} blocks ` +
      '(polled every 10 ms)');
  });
});
