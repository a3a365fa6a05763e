// Helpers of the reliability tests: killing and restarting nodes on their data directory,
// checking a stopped node's store with rilo-chain-check, peer frames on raw TCP, bounded
// raw HTTP exchanges, and the peak memory of a process.
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { NODE_BIN, NodeProcess, waitFor } from '../node_harness.mjs';

export const CHECK_BIN =
  process.env.RILO_CHAIN_CHECK_BIN ??
  path.join(path.dirname(NODE_BIN), '..', 'tools', 'rilo-chain-check');

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const randomInt = (lo, hi) => lo + Math.floor(Math.random() * (hi - lo + 1));

// Ends the process at once, as a power cut would, and keeps its data directory.
export async function crash(node) {
  if (node.child && node.child.exitCode === null && node.child.signalCode === null) {
    node.child.kill('SIGKILL');
    await node.exited;
  }
}

// Starts a node on an existing data directory (fresh ports each time).
export async function startOn(dataDir, args) {
  return new NodeProcess({ dataDir, args }).start();
}

// Runs the store checker on a copy of a stopped node's data directory; returns its report
// ({ height, tipHash, blocks, aboveTip }) or throws with its reason.
export function checkStore(dataDir) {
  const copy = mkdtempSync(path.join(tmpdir(), 'rilo-check-'));
  try {
    cpSync(dataDir, copy, { recursive: true });
    const out = execFileSync(CHECK_BIN, [copy], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    return JSON.parse(out);
  } catch (e) {
    throw new Error(`store check failed: ${e.stderr ?? e.message}`);
  } finally {
    rmSync(copy, { recursive: true, force: true });
  }
}

// Peak resident set size of a live process, in MiB (VmHWM).
export function peakRssMiB(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kb = Number(/VmHWM:\s+(\d+) kB/.exec(status)[1]);
  return Math.round(kb / 1024);
}

// One peer frame: 4-byte big-endian length, then the payload.
export function frame(payload) {
  const body = Buffer.isBuffer(payload) ? payload : Buffer.from(payload);
  const head = Buffer.alloc(4);
  head.writeUInt32BE(body.length);
  return Buffer.concat([head, body]);
}

// Opens a TCP connection to 127.0.0.1:port (from `localAddress`, another 127.x address, when
// given); resolves with the socket once connected. Errors after connecting are swallowed (the
// far side may close at any time).
export function connect(port, timeoutMs = 10000, localAddress = undefined) {
  return new Promise((resolve, reject) => {
    const socket = net.connect({ host: '127.0.0.1', port, localAddress });
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`connect to ${port} timed out`));
    }, timeoutMs);
    socket.once('connect', () => {
      clearTimeout(timer);
      socket.on('error', () => {});
      resolve(socket);
    });
    socket.once('error', (e) => {
      clearTimeout(timer);
      reject(e);
    });
  });
}

// Sends raw bytes on a fresh connection, ends the sending side and collects the answer until
// the server closes or timeoutMs passes. Resolves with { text, closed }.
export function rawExchange(port, bytes, timeoutMs = 15000) {
  return new Promise((resolve, reject) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    const chunks = [];
    let done = false;
    const finish = (closed) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      socket.destroy();
      resolve({ text: Buffer.concat(chunks).toString('latin1'), closed });
    };
    const timer = setTimeout(() => finish(false), timeoutMs);
    socket.on('connect', () => socket.end(bytes));
    socket.on('data', (c) => chunks.push(c));
    socket.on('end', () => finish(true));
    socket.on('close', () => finish(true));
    socket.on('error', (e) => {
      if (chunks.length) finish(true);
      else if (!done) {
        done = true;
        clearTimeout(timer);
        reject(e);
      }
    });
  });
}

// Waits until `node` reports at least `height` with the tip `tipHash` (if given).
export function waitForTip(node, height, tipHash, timeoutMs = 30000) {
  return waitFor(
    `${node.rpcPort} at height ${height}`,
    async () => {
      const info = await node.result('rilo_chainInfo');
      if (info.height < height || !info.hasGenesis) return null;
      if (tipHash && info.height === height && info.tipHash !== tipHash) return null;
      return info;
    },
    { timeoutMs, intervalMs: 50 },
  );
}
