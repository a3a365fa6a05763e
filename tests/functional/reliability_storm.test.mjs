// Input storms while the node mines: thousands of malformed JSON-RPC bodies and thousands
// of malformed peer frames from many concurrent connections, with a thousand idle TCP
// connections held open on each port; then peer attacks against the node's limits (floods of
// idle connections, frames that stall, garbage that earns a ban). The node must keep
// answering correct requests throughout, its memory must stay bounded, honest peers must
// stay served, and its chain must be intact afterwards.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { test } from 'node:test';
import { NodeProcess, waitFor } from './node_harness.mjs';
import { checkStore, connect, crash, frame, peakRssMiB, rawExchange } from './reliability/faults.mjs';

const IDLE_PER_PORT = Number(process.env.RILO_STORM_IDLE ?? 1000);
const RPC_BODIES = Number(process.env.RILO_STORM_RPC ?? 3000);
const PEER_FRAMES = Number(process.env.RILO_STORM_FRAMES ?? 4000);
const WORKERS = 40;
const RSS_LIMIT_MIB = 1024;

const nested = (n) => '['.repeat(n) + ']'.repeat(n);

// Malformed (and a few odd but valid) JSON-RPC bodies; the index picks one.
const BODIES = [
  () => '{"jsonrpc":"2.0","id":1,"method":"rilo_chainInfo"',
  () => '{"jsonrpc":"2.0","id":1,"method":5}',
  () => '{"jsonrpc":"2.0","id":[1,{"a":null}],"method":"rilo_getBlock","params":{"height":"x"}}',
  () => '{"jsonrpc":"2.0","id":1,"method":"rilo_getBlock","params":{"height":1e999}}',
  () => '{"jsonrpc":"2.0","id":1,"method":"rilo_getBlock","params":{"height":-1}}',
  () => `{"jsonrpc":"2.0","id":1,"method":"rilo_getBlock","params":{"height":${'9'.repeat(400)}}}`,
  () => nested(100000),
  () => `{"a":${nested(129)}}`,
  () => Buffer.from([0x7b, 0x22, 0xff, 0xfe, 0x22, 0x3a, 0x31, 0x7d]),
  () => Buffer.from('{"method":"rilo_chainInfo","id":"\xed\xa0\x80"}', 'latin1'),
  () => '{"jsonrpc":"2.0","id":1,"method":"rilo_submitTx","params":{"tx":{"chain_id":"x"}}}',
  () => '{"jsonrpc":"2.0","id":1,"method":"rilo_submitBlock","params":[1,2,3]}',
  () => '{"jsonrpc":"2.0","id":1,"method":"rilo_getBalance","params":{"address":"rilo1zzzz"}}',
  () => '{"jsonrpc":"2.0","id":1,"method":"rilo_listBlocks","params":{"limit":18446744073709551616}}',
  () => '{"jsonrpc":"2.0","id":1,"method":"rilo_getTx","params":{"txHash":"0X' + 'a'.repeat(64) + '"}}',
  () => '{"method":"rilo_chainInfo","method":"rilo_chainInfo"}',
  () => '',
  () => 'null',
  () => '[]',
  () => '{"jsonrpc":"2.0","id":1,"method":"' + 'x'.repeat(100000) + '"}',
];
const OVERSIZE = 'x'.repeat(3 * 1024 * 1024);

function httpPost(body, contentType = 'application/json', extra = '') {
  const b = Buffer.isBuffer(body) ? body : Buffer.from(body);
  return Buffer.concat([
    Buffer.from(
      `POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: ${contentType}\r\n` +
        `Content-Length: ${b.length}\r\n${extra}Connection: close\r\n\r\n`,
    ),
    b,
  ]);
}

// Request number i of the RPC storm: mostly malformed bodies, some broken HTTP.
function stormRequest(i) {
  switch (i % 25) {
    case 0:
      return httpPost(OVERSIZE);
    case 1:
      return httpPost('{"method":"rilo_chainInfo"}', 'text/plain');
    case 2:
      return Buffer.from('POST /rpc HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n{');
    case 3:
      return Buffer.from('GARBAGE\r\n\r\n');
    case 4:
      return Buffer.from(`POST /rpc HTTP/1.1\r\nX: ${'a'.repeat(70000)}\r\n\r\n`);
    default:
      return httpPost(BODIES[i % BODIES.length]());
  }
}

// Frame number i of the peer storm.
function stormFrame(i) {
  const kinds = [
    () => frame('{'),
    () => frame(Buffer.from([0xc3, 0x28])),
    () => frame('{"kind":"Hello","chain_id":"x","height":0,"tip_hash":""}'),
    () => frame('{"kind":"GetBlocks","from_height":-1}'),
    () => frame('{"kind":"GetBlocks","from_height":18446744073709551615}'),
    () => frame('{"kind":"Blocks","blocks":{}}'),
    () => frame('{"kind":"NewBlock","block":{"header":[1,2,3]}}'),
    () => frame('{"kind":"NewTx","tx":{"chain_id":4444,"nonce":0}}'),
    () => frame(nested(50000)),
    () => frame(`{"kind":"GetBlocks","from_height":${'9'.repeat(300)}}`),
  ];
  return kinds[i % kinds.length]();
}

test('the node keeps serving, bounded, through RPC and peer storms with idle connections', { timeout: 300000 }, async (t) => {
  // The whole storm comes from 127.0.0.1: caps and bans are lifted so that every frame reaches
  // the parser (the next test holds the peers to the limits).
  const node = await new NodeProcess({
    args: ['--mine', '--block-pace', '1', '--chain-id', '4444', '--peer-ban-score', '0',
      '--max-inbound-peers', '4096', '--max-peers-per-address', '4096'],
  }).start();
  const idle = [];
  try {
    const before = await node.waitForHeight(1);

    for (let i = 0; i < IDLE_PER_PORT; i++) {
      idle.push(await connect(node.rpcPort));
      idle.push(await connect(node.p2pPort));
    }

    // Correct requests all along: every one must succeed.
    let probing = true;
    let probes = 0;
    let worstProbeMs = 0;
    const prober = (async () => {
      while (probing) {
        const start = Date.now();
        const info = await node.result('rilo_chainInfo');
        assert.equal(info.chainId, 4444);
        worstProbeMs = Math.max(worstProbeMs, Date.now() - start);
        probes++;
        await new Promise((r) => setTimeout(r, 50));
      }
    })();

    const statuses = new Map();
    let nextRequest = 0;
    const rpcWorker = async () => {
      for (let i = nextRequest++; i < RPC_BODIES; i = nextRequest++) {
        const { text } = await rawExchange(node.rpcPort, stormRequest(i));
        const status = /^HTTP\/1\.1 (\d{3})/.exec(text)?.[1] ?? 'closed';
        statuses.set(status, (statuses.get(status) ?? 0) + 1);
      }
    };
    let nextFrame = 0;
    let peerConnections = 0;
    const peerWorker = async () => {
      while (nextFrame < PEER_FRAMES) {
        const socket = await connect(node.p2pPort);
        peerConnections++;
        const batch = [];
        for (let k = 0; k < 50 && nextFrame < PEER_FRAMES; k++) batch.push(stormFrame(nextFrame++));
        // Every tenth connection ends with a refused length, the others just close.
        if (peerConnections % 10 === 0) batch.push(Buffer.from([0xff, 0xff, 0xff, 0xff]));
        await new Promise((resolve) => socket.end(Buffer.concat(batch), resolve));
        socket.destroy();
      }
    };
    const stormStart = Date.now();
    await Promise.all([
      ...Array.from({ length: WORKERS }, rpcWorker),
      ...Array.from({ length: WORKERS / 4 }, peerWorker),
    ]);
    const stormMs = Date.now() - stormStart;
    probing = false;
    await prober;

    // Still mining, still answering, memory bounded.
    const after = await node.waitForHeight(before.height + 1, 60000);
    const rss = peakRssMiB(node.child.pid);
    const summary = [...statuses.entries()].sort().map(([s, n]) => `${s}:${n}`).join(' ');
    t.diagnostic(
      `storm ${stormMs} ms: rpc requests=${RPC_BODIES} (${summary}) peer frames=${PEER_FRAMES} ` +
        `on ${peerConnections} connections, idle=${IDLE_PER_PORT}/port, correct requests served=${probes} ` +
        `(worst ${worstProbeMs} ms), height ${before.height}->${after.height}, peak RSS=${rss} MiB`,
    );
    assert.ok(rss < RSS_LIMIT_MIB, `peak RSS ${rss} MiB`);
    assert.ok(!statuses.has('500'), 'a request was answered with 500');
    assert.ok((statuses.get('400') ?? 0) > 0 && (statuses.get('413') ?? 0) > 0);
  } finally {
    for (const s of idle) s.destroy();
    await crash(node);
  }
  const report = checkStore(node.dataDir);
  assert.ok(report.height >= 1);
  rmSync(node.dataDir, { recursive: true, force: true });
});

const FLOOD = Number(process.env.RILO_STORM_PEER_FLOOD ?? 600);
const STALLED = Number(process.env.RILO_STORM_PEER_STALLED ?? 40);
const MAX_INBOUND = 64; // the default cap

// A connection from `localAddress` that tells whether the node greeted it before closing.
async function attacker(port, localAddress) {
  const socket = await connect(port, 10000, localAddress);
  const state = { socket, greeted: false, closed: false };
  socket.on('data', () => (state.greeted = true));
  socket.on('close', () => (state.closed = true));
  return state;
}

test('peer attacks leave RPC answering, memory bounded and an honest peer served', { timeout: 300000 }, async (t) => {
  const node = await new NodeProcess({ args: ['--mine', '--block-pace', '1', '--chain-id', '4444'] }).start();
  const honest = await new NodeProcess({
    args: ['--chain-id', '4444', '--bootnodes', `127.0.0.1:${node.p2pPort}`],
  }).start();
  const attackers = [];
  try {
    const start = await node.waitForHeight(1);
    await waitFor('the honest peer in step', async () =>
      (await honest.result('rilo_chainInfo')).height >= start.height, { timeoutMs: 30000 });

    let probing = true;
    let probes = 0;
    const prober = (async () => {
      while (probing) {
        assert.equal((await node.result('rilo_chainInfo')).chainId, 4444);
        probes++;
        await new Promise((r) => setTimeout(r, 50));
      }
    })();

    // Idle floods from fifty addresses, stalled frames (a 16 MiB length, a few bytes, then
    // nothing) from five more, and garbage from one that earns it a ban.
    for (let i = 0; i < FLOOD; i++) attackers.push(await attacker(node.p2pPort, `127.0.1.${(i % 50) + 1}`));
    const stalled = [];
    for (let i = 0; i < STALLED; i++) {
      const a = await attacker(node.p2pPort, `127.0.2.${(i % 5) + 1}`);
      a.socket.write(Buffer.concat([Buffer.from([0x01, 0x00, 0x00, 0x00]), Buffer.from('{"kind":"Bl')]));
      stalled.push(a);
      attackers.push(a);
    }
    for (let i = 0; i < 20; i++) {
      const a = await attacker(node.p2pPort, '127.0.3.1');
      a.socket.write(Buffer.concat([frame('{'), frame('{"kind":"Nope"}'), frame(nested(100))]));
      attackers.push(a);
    }
    const peak = (await node.result('rilo_chainInfo')).peerCount;
    assert.ok(peak <= MAX_INBOUND + 1, `${peak} peers connected`);

    // The honest link stays: the next blocks reach the honest peer.
    const during = await node.waitForHeight(start.height + 2, 60000);
    await waitFor('the honest peer at the new tip', async () =>
      (await honest.result('rilo_chainInfo')).height >= during.height, { timeoutMs: 30000 });

    const banned = await attacker(node.p2pPort, '127.0.3.1');
    attackers.push(banned);
    await waitFor('the banned address turned away', () => banned.closed, { timeoutMs: 10000 });
    assert.equal(banned.greeted, false, 'a banned address was greeted');

    // Frames that never complete are given up at the first-frame deadline (30 s).
    await waitFor('stalled frames closed', () => stalled.every((a) => a.closed), { timeoutMs: 60000, intervalMs: 500 });
    probing = false;
    await prober;
    const rss = peakRssMiB(node.child.pid);
    t.diagnostic(`peer attacks: flood=${FLOOD} stalled=${STALLED} peak peers=${peak} ` +
      `greeted=${attackers.filter((a) => a.greeted).length} probes=${probes} peak RSS=${rss} MiB`);
    assert.ok(rss < RSS_LIMIT_MIB, `peak RSS ${rss} MiB`);
  } finally {
    for (const a of attackers) a.socket.destroy();
    await honest.stop();
    await crash(node);
  }
  assert.ok(checkStore(node.dataDir).height >= 1);
  rmSync(node.dataDir, { recursive: true, force: true });
});
