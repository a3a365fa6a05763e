// Starts real rilo-node processes on free loopback ports with temporary data
// directories, talks HTTP to them, and kills them at the end. Every wait is bounded.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { runProgram } from './run_program.mjs';

export const NODE_BIN = process.env.RILO_NODE_BIN;
if (!NODE_BIN) throw new Error('RILO_NODE_BIN must name the rilo-node binary');

// Ports are drawn at random below the kernel's ephemeral range (32768 and up by default), so
// the source port of some outgoing test connection can never take one between the check and
// the node's bind; concurrent test files rarely draw the same one, and start() retries if so.
const PORT_LOW = 20000;
const PORT_SPAN = 12000;

function portIsFree(port) {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.once('error', () => resolve(false));
    server.listen(port, '127.0.0.1', () => server.close(() => resolve(true)));
  });
}

export async function freePort() {
  for (let attempt = 0; attempt < 200; attempt += 1) {
    const port = PORT_LOW + Math.floor(Math.random() * PORT_SPAN);
    if (await portIsFree(port)) return port;
  }
  throw new Error('no free loopback port found');
}

export function tempDir() {
  return mkdtempSync(path.join(tmpdir(), 'rilo-func-'));
}

export async function waitFor(what, check, { timeoutMs = 20000, intervalMs = 50 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, intervalMs));
  }
}

// Runs the binary to its end (for start-up failures); kills it after timeoutMs.
export function runToExit(args, { env = {}, timeoutMs = 20000 } = {}) {
  return runProgram(NODE_BIN, args, { env: { PATH: process.env.PATH, ...env }, timeoutMs });
}

// A node with its own data directory and ports. `start` waits until "/health" answers.
// Inside a network namespace: `command` goes before the binary (e.g. ip netns exec), the
// listen addresses are fixed, and `rpcSocket` names the Unix socket its RPC is reached by.
export class NodeProcess {
  constructor({ args = [], env = {}, dataDir, command = [], rpcListen, p2pListen, rpcSocket } = {}) {
    this.extraArgs = args;
    this.env = env;
    this.command = command;
    this.fixedListen = rpcListen && p2pListen ? { rpc: rpcListen, p2p: p2pListen } : undefined;
    this.rpcSocket = rpcSocket;
    this.freshDataDir = dataDir === undefined;
    this.dataDir = dataDir ?? tempDir();
    this.stdout = '';
    this.stderr = '';
  }

  // Starts the node; if a port it was given got taken meanwhile, tries again with new ones.
  async start() {
    for (let attempt = 1; ; attempt += 1) {
      try {
        return await this.startOnce();
      } catch (err) {
        if (attempt >= 3 || !/failed to bind/.test(this.stderr)) throw err;
        this.stderr = '';
        this.stdout = '';
        // The failed start may have written a genesis block for a key that is gone now.
        if (this.freshDataDir) {
          rmSync(this.dataDir, { recursive: true, force: true });
          this.dataDir = tempDir();
        }
      }
    }
  }

  async startOnce() {
    let listen = this.fixedListen;
    if (!listen) {
      this.rpcPort = await freePort();
      this.p2pPort = await freePort();
      listen = { rpc: `127.0.0.1:${this.rpcPort}`, p2p: `127.0.0.1:${this.p2pPort}` };
    }
    const args = ['--data-dir', this.dataDir, '--rpc-listen', listen.rpc, '--p2p-listen', listen.p2p,
      ...this.extraArgs];
    const [program, ...prefix] = [...this.command, NODE_BIN];
    this.child = spawn(program, [...prefix, ...args], { env: { PATH: process.env.PATH, ...this.env } });
    this.child.stdout.on('data', (d) => (this.stdout += d));
    this.child.stderr.on('data', (d) => (this.stderr += d));
    // 'close', not 'exit': only then has the last of its output been read.
    this.exited = new Promise((resolve) => this.child.on('close', (code) => resolve(code)));
    await waitFor('the RPC server', async () => {
      if (this.child.exitCode !== null) throw new Error(`rilo-node exited: ${this.stderr}`);
      try {
        return (await this.request({ method: 'GET', path: '/health' })).status === 200;
      } catch {
        return false;
      }
    });
    return this;
  }

  async stop() {
    if (this.child && this.child.exitCode === null) {
      this.child.kill('SIGKILL');
      await this.exited;
    }
    rmSync(this.dataDir, { recursive: true, force: true });
  }

  // One raw HTTP exchange: { status, headers, body } with the body as text.
  request({ method = 'POST', path: urlPath = '/rpc', headers = {}, body } = {}) {
    return new Promise((resolve, reject) => {
      const req = http.request(
        { ...(this.rpcSocket ? { socketPath: this.rpcSocket } : { host: '127.0.0.1', port: this.rpcPort }),
          method, path: urlPath, headers, agent: false },
        (res) => {
          const chunks = [];
          res.on('data', (c) => chunks.push(c));
          res.on('end', () =>
            resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString() }));
        },
      );
      req.setTimeout(30000, () => req.destroy(new Error('request timed out')));
      req.on('error', reject);
      if (body !== undefined) req.write(body);
      req.end();
    });
  }

  // POSTs a JSON text to "/rpc" and returns the raw exchange.
  post(text, contentType = 'application/json') {
    return this.request({ headers: { 'content-type': contentType }, body: text });
  }

  // Calls a method; returns the parsed JSON-RPC response.
  async call(method, params, id = 1) {
    const body = { jsonrpc: '2.0', id, method };
    if (params !== undefined) body.params = params;
    const res = await this.post(JSON.stringify(body));
    if (res.status !== 200) throw new Error(`HTTP ${res.status}: ${res.body}`);
    return JSON.parse(res.body);
  }

  // Calls a method that must succeed and returns its result.
  async result(method, params) {
    const res = await this.call(method, params);
    if (res.error) throw new Error(`${method}: ${res.error.message}`);
    return res.result;
  }

  // The rilo_getTx answer once the transaction is in a stored block.
  async waitForConfirmedTx(txHash, timeoutMs = 30000) {
    return waitFor(`${txHash} confirmed`, async () => {
      const r = await this.result('rilo_getTx', { txHash });
      return r.confirmed ? r : null;
    }, { timeoutMs, intervalMs: 100 });
  }

  async waitForHeight(height, timeoutMs = 60000) {
    return waitFor(`height ${height}`, async () => {
      const info = await this.result('rilo_chainInfo');
      return info.height >= height ? info : null;
    }, { timeoutMs, intervalMs: 200 });
  }
}

// Runs `body` with started nodes and always stops them.
export async function withNodes(configs, body) {
  const nodes = configs.map((c) => new NodeProcess(c));
  try {
    for (const n of nodes) await n.start();
    return await body(...nodes);
  } finally {
    await Promise.all(nodes.map((n) => n.stop()));
  }
}
