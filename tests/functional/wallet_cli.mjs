// Runs the rilo-wallet program for the functional tests: every run has its own HOME, the
// passphrase in RILO_WALLET_PASSPHRASE (or none), optional standard input, further environment
// variables, and a time limit.
import { rmSync } from 'node:fs';
import path from 'node:path';
import { tempDir as harnessTempDir } from './node_harness.mjs';
import { runProgram } from './run_program.mjs';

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

export function runWallet(args, { passphrase, input, home, env: extra = {}, timeoutMs = 60000 } = {}) {
  const env = { PATH: process.env.PATH, HOME: home ?? tempDir(), ...extra };
  if (passphrase !== undefined) env.RILO_WALLET_PASSPHRASE = passphrase;
  return runProgram(WALLET_BIN, args, { env, input, timeoutMs, detached: true });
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
