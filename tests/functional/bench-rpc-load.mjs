// Load check (not part of the test command): a mining node answers 64 concurrent
// keep-alive clients calling rilo_getBalance and rilo_chainInfo for a while; every
// answer is checked, and the rate is printed.
//   RILO_NODE_BIN=build-release/rilo-node/rilo-node node tests/functional/bench-rpc-load.mjs [seconds] [clients]
import assert from 'node:assert/strict';
import http from 'node:http';

import { NodeProcess } from './node_harness.mjs';

const seconds = Number(process.argv[2] ?? 10);
const clients = Number(process.argv[3] ?? 64);

const node = new NodeProcess({ args: ['--mine', '--block-pace', '1'] });
await node.start();
const { minerAddress } = await node.result('rilo_chainInfo');
const agent = new http.Agent({ keepAlive: true, maxSockets: clients });

function call(body) {
  return new Promise((resolve, reject) => {
    const req = http.request({
      host: '127.0.0.1', port: node.rpcPort, method: 'POST', path: '/rpc', agent,
      headers: { 'content-type': 'application/json', 'content-length': Buffer.byteLength(body) },
    }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (c) => (text += c));
      res.on('end', () => resolve({ status: res.statusCode, text }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

const balanceCall = JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'rilo_getBalance', params: { address: minerAddress } });
const infoCall = JSON.stringify({ jsonrpc: '2.0', id: 2, method: 'rilo_chainInfo' });
const counts = { balance: 0, info: 0 };
let lastBalance = 0n;
let maxHeight = 0;
const deadline = Date.now() + seconds * 1000;
const start = process.hrtime.bigint();

async function client(n) {
  for (let i = n; Date.now() < deadline; i++) {
    if (i % 2 === 0) {
      const res = await call(balanceCall);
      assert.equal(res.status, 200);
      const { id, result, error } = JSON.parse(res.text);
      assert.equal(id, 1);
      assert.equal(error, undefined);
      assert.equal(result.address, minerAddress);
      assert.match(result.balancePulse, /^[1-9]\d*$/);
      const balance = BigInt(result.balancePulse);
      if (balance > lastBalance) lastBalance = balance;
      counts.balance++;
    } else {
      const res = await call(infoCall);
      assert.equal(res.status, 200);
      const { id, result, error } = JSON.parse(res.text);
      assert.equal(id, 2);
      assert.equal(error, undefined);
      assert.equal(result.protocol, 'Rilo (RILO)');
      assert.equal(result.minerAddress, minerAddress);
      if (result.height > maxHeight) maxHeight = result.height;
      counts.info++;
    }
  }
}

try {
  await Promise.all(Array.from({ length: clients }, (_, n) => client(n)));
  const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  const total = counts.balance + counts.info;
  console.log(`${clients} clients, ${elapsed.toFixed(1)} s: ${total} answers, all correct ` +
    `(${counts.balance} rilo_getBalance, ${counts.info} rilo_chainInfo), ${(total / elapsed).toFixed(0)} requests/s; ` +
    `chain reached height ${maxHeight} meanwhile`);
} finally {
  agent.destroy();
  await node.stop();
}
