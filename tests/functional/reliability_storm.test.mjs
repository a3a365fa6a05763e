// Input storms while the node mines: thousands of malformed JSON-RPC bodies and thousands
// of malformed peer frames from many concurrent connections, with a thousand idle TCP
// connections held open on each port. The node must keep answering correct requests
// throughout, its memory must stay bounded, and its chain must be intact afterwards.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { test } from 'node:test';
import { NodeProcess } from './node_harness.mjs';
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
  const node = await new NodeProcess({ args: ['--mine', '--block-pace', '1', '--chain-id', '4444'] }).start();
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
