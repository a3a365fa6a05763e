// Runs the rilo-wallet program for the functional tests: every run has its own HOME, the
// passphrase in RILO_WALLET_PASSPHRASE (or none), optional standard input, and a time limit.
import { spawn } from 'node:child_process';
import { rmSync } from 'node:fs';
import path from 'node:path';
import { tempDir as harnessTempDir } from './node_harness.mjs';

export const WALLET_BIN = process.env.RILO_WALLET_BIN;
if (!WALLET_BIN) throw new Error('RILO_WALLET_BIN must name the rilo-wallet binary');

// Wallet folders of this test file, removed when it ends.
const folders = [];
process.on('exit', () => folders.forEach((d) => rmSync(d, { recursive: true, force: true })));
export function tempDir() {
  const dir = harnessTempDir();
  folders.push(dir);
  return dir;
}

export function runWallet(args, { passphrase, input, home, timeoutMs = 60000 } = {}) {
  return new Promise((resolve, reject) => {
    const env = { PATH: process.env.PATH, HOME: home ?? tempDir() };
    if (passphrase !== undefined) env.RILO_WALLET_PASSPHRASE = passphrase;
    // detached: no controlling terminal, so the program cannot prompt and must use the env.
    const child = spawn(WALLET_BIN, args, { env, detached: true, stdio: ['pipe', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`rilo-wallet ${args.join(' ')} did not finish: ${stdout} ${stderr}`));
    }, timeoutMs);
    child.on('exit', (code) => {
      clearTimeout(timer);
      resolve({ code, stdout, stderr });
    });
    // A program that exits before reading its input closes the pipe: not a test failure.
    child.stdin.on('error', () => {});
    child.stdin.end(input ?? '');
  });
}

// A wallet file in its own folder, driven with one passphrase against one node URL.
export class WalletUser {
  constructor({ rpcUrl, passphrase = 'test passphrase', dir = tempDir() } = {}) {
    this.dir = dir;
    this.file = path.join(dir, 'wallet.json');
    this.rpcUrl = rpcUrl;
    this.passphrase = passphrase;
  }

  run(args, options = {}) {
    const global = ['--wallet', this.file];
    if (this.rpcUrl) global.push('--rpc', this.rpcUrl);
    return runWallet([...global, ...args], { passphrase: this.passphrase, home: this.dir, ...options });
  }

  // Runs with --json; the command must succeed; returns the parsed answer.
  async json(args, options = {}) {
    const r = await this.run([...args, '--json'], options);
    if (r.code !== 0) throw new Error(`rilo-wallet ${args.join(' ')} failed (${r.code}): ${r.stderr}`);
    return JSON.parse(r.stdout);
  }

  async create() {
    const created = await this.json(['create', '--kdf-cost', 'interactive']);
    this.address = created.address;
    return created;
  }
}
