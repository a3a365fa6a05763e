// Peers held to the node's limits, seen from raw TCP peers on loopback (several 127.x
// addresses stand for several remote machines): the inbound caps, the cap per address and a
// ban earned by unreadable frames. Asserts what the node does, not how fast.
import assert from 'node:assert/strict';
import net from 'node:net';
import { test } from 'node:test';

import { NodeProcess, waitFor } from './node_harness.mjs';
import { frame } from './reliability/faults.mjs';

// A raw peer from `localAddress`. `first` resolves with 'greeted' when the node's first frame
// (its greeting) arrives, or 'closed' when the node ends the connection before any frame.
function rawPeer(port, localAddress) {
  const socket = net.connect({ host: '127.0.0.1', port, localAddress });
  socket.on('error', () => {});
  let received = Buffer.alloc(0);
  const first = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no answer from ${port} for ${localAddress}`)), 10000);
    const done = (what) => {
      clearTimeout(timer);
      resolve(what);
    };
    socket.on('data', (chunk) => {
      received = Buffer.concat([received, chunk]);
      if (received.length >= 4 && received.length >= 4 + received.readUInt32BE(0)) done('greeted');
    });
    socket.on('close', () => done('closed'));
  });
  const closed = new Promise((resolve) => socket.on('close', resolve));
  return { socket, first, closed };
}

async function connectedPeers(node) {
  return (await node.result('rilo_chainInfo')).peerCount;
}

test('inbound connections past either cap are closed without a greeting', { timeout: 60000 }, async () => {
  const node = await new NodeProcess({ args: ['--max-inbound-peers', '4', '--max-peers-per-address', '3'] }).start();
  const peers = [];
  try {
    const open = async (address) => {
      const p = rawPeer(node.p2pPort, address);
      peers.push(p);
      return p.first;
    };
    for (let i = 0; i < 3; i++) assert.equal(await open('127.0.0.1'), 'greeted');
    assert.equal(await open('127.0.0.1'), 'closed', 'a fourth connection from one address');
    assert.equal(await open('127.0.0.2'), 'greeted');
    assert.equal(await open('127.0.0.3'), 'closed', 'a fifth connection in all');
    // The greeting goes out just before the node counts the peer as connected.
    await waitFor('four connected peers', async () => (await connectedPeers(node)) === 4);

    // A place freed by a closed connection is open again.
    peers[0].socket.destroy();
    await peers[0].closed;
    let again = 'closed';
    for (let attempt = 0; attempt < 50 && again === 'closed'; attempt++) {
      await new Promise((r) => setTimeout(r, 50));
      again = await open('127.0.0.3');
    }
    assert.equal(again, 'greeted');
  } finally {
    for (const p of peers) p.socket.destroy();
    await node.stop();
  }
});

test('unreadable frames earn a ban of their address; other addresses are still served', { timeout: 60000 }, async () => {
  const node = await new NodeProcess({ args: ['--peer-ban-score', '30'] }).start();
  const peers = [];
  try {
    const offender = rawPeer(node.p2pPort, '127.0.0.5');
    peers.push(offender);
    assert.equal(await offender.first, 'greeted');
    offender.socket.write(Buffer.concat([frame('{'), frame('{"kind":"Nope"}'), frame('[1]')]));
    await offender.closed;

    const back = rawPeer(node.p2pPort, '127.0.0.5');
    peers.push(back);
    assert.equal(await back.first, 'closed', 'a banned address was greeted');
    const other = rawPeer(node.p2pPort, '127.0.0.6');
    peers.push(other);
    assert.equal(await other.first, 'greeted');
  } finally {
    for (const p of peers) p.socket.destroy();
    await node.stop();
  }
});
