// Peer flood check (not part of the test command): a mining node under thousands of idle peer
// connections and hundreds of slow ones (a 16 MiB frame length, then a byte now and then), each
// dialled again as soon as the node drops it, while one client measures JSON-RPC latency.
// The attackers run in a worker thread of their own, so that their sockets do not delay the
// measuring client. Prints the latency figures (p50, p99, max) and the node's memory before and
// after.
//   RILO_NODE_BIN=build/rilo-node/rilo-node node tests/functional/bench-peer-flood.mjs [seconds] [idle] [slow]
import http from 'node:http';
import net from 'node:net';
import { readFileSync } from 'node:fs';
import { isMainThread, parentPort, Worker, workerData } from 'node:worker_threads';

const seconds = Number(process.argv[2] ?? 30);
const idleCount = Number(process.argv[3] ?? 2000);
const slowCount = Number(process.argv[4] ?? 200);
const ADDRESSES = 100; // attackers spread over 127.0.5.1 .. 127.0.5.100

function memoryMiB(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kb = (name) => Number(new RegExp(`${name}:\\s+(\\d+) kB`).exec(status)[1]);
  return { rss: Math.round(kb('VmRSS') / 1024), peak: Math.round(kb('VmHWM') / 1024) };
}

if (!isMainThread) {
  runAttackers(workerData);
} else {
  await measure();
}

// The attackers' side: keeps the connections open until told to stop, then reports.
function runAttackers({ port, idleCount, slowCount }) {
  const node = { p2pPort: port };
// Keeps `count` connections of one kind open until `running` is false: one dropped by the node
// is dialled again after a short pause.
let running = true;
const stats = { dials: 0, dropped: 0, greeted: 0 };
function keepOpen(index, onOpen) {
  if (!running) return;
  const socket = net.connect({ host: '127.0.0.1', port: node.p2pPort, localAddress: `127.0.5.${(index % ADDRESSES) + 1}` });
  stats.dials++;
  let timer;
  socket.on('connect', () => (timer = onOpen(socket)));
  socket.once('data', () => stats.greeted++);
  socket.on('error', () => {});
  socket.on('close', () => {
    clearInterval(timer);
    stats.dropped++;
    setTimeout(() => keepOpen(index, onOpen), 200);
  });
  sockets.push(socket);
}
const sockets = [];
const idle = () => undefined;
// A 16 MiB length, then one byte every half second: the slowest a frame can come.
const slow = (socket) => {
  socket.write(Buffer.from([0x01, 0x00, 0x00, 0x00]));
  return setInterval(() => socket.write('x'), 500);
};


  for (let i = 0; i < idleCount; i++) keepOpen(i, idle);
  for (let i = 0; i < slowCount; i++) keepOpen(idleCount + i, slow);
  parentPort.on('message', () => {
    running = false;
    for (const s of sockets) s.destroy();
    parentPort.postMessage(stats);
  });
}

async function measure() {
const { NodeProcess } = await import('./node_harness.mjs');
const node = new NodeProcess({ args: ['--mine', '--block-pace', '1'] });
await node.start();
await node.waitForHeight(1);
const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
const infoCall = JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'rilo_chainInfo' });

function timedCall() {
  return new Promise((resolve, reject) => {
    const begin = process.hrtime.bigint();
    const req = http.request({
      host: '127.0.0.1', port: node.rpcPort, method: 'POST', path: '/rpc', agent,
      headers: { 'content-type': 'application/json', 'content-length': Buffer.byteLength(infoCall) },
    }, (res) => {
      res.resume();
      res.on('end', () => {
        if (res.statusCode !== 200) reject(new Error(`HTTP ${res.statusCode}`));
        else resolve(Number(process.hrtime.bigint() - begin) / 1e6);
      });
    });
    req.setTimeout(10000, () => req.destroy(new Error('RPC call timed out')));
    req.on('error', reject);
    req.end(infoCall);
  });
}

async function latencies(ms) {
  const out = [];
  const until = Date.now() + ms;
  while (Date.now() < until) {
    out.push(await timedCall());
    await new Promise((r) => setTimeout(r, 20));
  }
  out.sort((a, b) => a - b);
  const at = (q) => out[Math.min(out.length - 1, Math.floor(q * out.length))].toFixed(2);
  return { calls: out.length, p50: at(0.5), p99: at(0.99), max: out[out.length - 1].toFixed(2) };
}

const before = { memory: memoryMiB(node.child.pid), latency: await latencies(5000) };
const worker = new Worker(new URL(import.meta.url), { workerData: { port: node.p2pPort, idleCount, slowCount } });
await new Promise((r) => setTimeout(r, 2000));
const during = await latencies(seconds * 1000);
const heightDuring = (await node.result('rilo_chainInfo')).height;
const after = memoryMiB(node.child.pid);
const peers = (await node.result('rilo_chainInfo')).peerCount;
worker.postMessage('stop');
const stats = await new Promise((resolve) => worker.once('message', resolve));
await worker.terminate();
await node.stop();

console.log(JSON.stringify({
  idle: idleCount, slow: slowCount, seconds,
  rpcMsBefore: before.latency, rpcMsDuring: during,
  memoryMiBBefore: before.memory, memoryMiBAfter: after,
  peersConnected: peers, heightDuring, ...stats,
}));
}
