// Starts real rilo-node processes on free loopback ports with temporary data
// directories, talks HTTP to them, and kills them at the end. Every wait is bounded.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';

export const NODE_BIN = process.env.RILO_NODE_BIN;
if (!NODE_BIN) throw new Error('RILO_NODE_BIN must name the rilo-node binary');

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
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
  return new Promise((resolve, reject) => {
    const child = spawn(NODE_BIN, args, { env: { PATH: process.env.PATH, ...env } });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`rilo-node did not exit: ${stdout} ${stderr}`));
    }, timeoutMs);
    // 'close' (not 'exit') so that all of stdout and stderr has been read.
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stdout, stderr });
    });
  });
}

// A node with its own data directory and ports. `start` waits until "/health" answers.
export class NodeProcess {
  constructor({ args = [], env = {}, dataDir = tempDir() } = {}) {
    this.extraArgs = args;
    this.env = env;
    this.dataDir = dataDir;
    this.stdout = '';
    this.stderr = '';
  }

  async start() {
    this.rpcPort = await freePort();
    this.p2pPort = await freePort();
    const args = ['--data-dir', this.dataDir, '--rpc-listen', `127.0.0.1:${this.rpcPort}`,
      '--p2p-listen', `127.0.0.1:${this.p2pPort}`, ...this.extraArgs];
    this.child = spawn(NODE_BIN, args, { env: { PATH: process.env.PATH, ...this.env } });
    this.child.stdout.on('data', (d) => (this.stdout += d));
    this.child.stderr.on('data', (d) => (this.stderr += d));
    this.exited = new Promise((resolve) => this.child.on('exit', (code) => resolve(code)));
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
        { host: '127.0.0.1', port: this.rpcPort, method, path: urlPath, headers, agent: false },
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
