// Private networks of network namespaces for functional tests. Everything lives inside
// namespaces this run creates (named rilo-t<pid>-...): node hosts, and a hub namespace holding
// the bridge, so the root namespace gets no interface, address, route or rule. Nodes run with
// `ip netns exec`; their RPC is reached through a Unix socket that socat forwards to the
// node's loopback port inside its namespace. Everything made is removed by close(), and on
// process exit or signal as well; leftovers of runs that died are removed at the next start.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { NodeProcess, waitFor } from './node_harness.mjs';

const RUN_PREFIX = `rilo-t${process.pid}-`;
const RPC_PORT = 19400;
export const P2P_PORT = 19401;
const COMMAND_TIMEOUT_MS = 10000;
const PARTITION_TABLE = 'rilo_partition';

const liveNets = new Set();

// Runs a command to its end (bounded); returns { ok, out, err }.
function run(program, args, { input, timeoutMs = COMMAND_TIMEOUT_MS } = {}) {
  const r = spawnSync(program, args, { input, timeout: timeoutMs, encoding: 'utf8' });
  const err = r.error ? String(r.error) : r.stderr;
  return { ok: r.status === 0, out: r.stdout ?? '', err };
}

function must(program, args, options) {
  const r = run(program, args, options);
  if (!r.ok) throw new Error(`${program} ${args.join(' ')}: ${r.err.trim()}`);
  return r.out;
}

function hasProgram(name) {
  return run('sh', ['-c', `command -v ${name}`]).ok;
}

function pidAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (err) {
    return err.code === 'EPERM';
  }
}

function namespaceNames() {
  const r = run('ip', ['netns', 'list']);
  return r.ok ? r.out.split('\n').map((line) => line.split(' ')[0]).filter(Boolean) : [];
}

// Ends what still runs inside one of our namespaces, then deletes it; "not found" is fine.
function removeNamespace(ns) {
  const pids = run('ip', ['netns', 'pids', ns]);
  for (const pid of pids.ok ? pids.out.split('\n').filter(Boolean) : []) {
    try {
      process.kill(Number(pid), 'SIGKILL');
    } catch {
      // already gone
    }
  }
  run('ip', ['netns', 'del', ns]);
}

// Namespaces of earlier test runs whose process is gone (killed before its cleanup ran).
function removeLeftovers() {
  for (const ns of namespaceNames()) {
    const m = /^rilo-t(\d+)-/.exec(ns);
    if (m && Number(m[1]) !== process.pid && !pidAlive(Number(m[1]))) removeNamespace(ns);
  }
}

function closeAllNow() {
  for (const net of liveNets) net.closeNow();
}
process.on('exit', closeAllNow);
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => {
    closeAllNow();
    process.exit(128 + (signal === 'SIGINT' ? 2 : 15));
  });
}

// Why these tests cannot run here, or null when namespaces, veths, nftables and socat work.
export function netnsUnavailable() {
  if (typeof process.getuid === 'function' && process.getuid() !== 0) {
    return 'network namespace tests need root (ip netns add)';
  }
  for (const program of ['ip', 'nft', 'socat', 'ss']) {
    if (!hasProgram(program)) return `network namespace tests need ${program} (scripts/install-deps)`;
  }
  removeLeftovers();
  const probe = `${RUN_PREFIX}probe`;
  const added = run('ip', ['netns', 'add', probe]);
  if (!added.ok) return `cannot create a network namespace: ${added.err.trim()}`;
  const veth = run('ip', ['-n', probe, 'link', 'add', 'name', 'a', 'type', 'veth', 'peer', 'name', 'b']);
  const nft = run('ip', ['netns', 'exec', probe, 'nft', 'add', 'table', 'inet', 'probe']);
  removeNamespace(probe);
  if (!veth.ok) return `cannot create a veth pair in a namespace: ${veth.err.trim()}`;
  if (!nft.ok) return `cannot add an nftables table in a namespace: ${nft.err.trim()}`;
  return null;
}

// Why links cannot be delayed here (a tap pair through vde_plug carries the delayed link),
// or null.
export function delayUnavailable() {
  if (!hasProgram('vde_plug')) return 'vde_plug is missing (package vdeplug)';
  if (!existsSync('/dev/net/tun')) return '/dev/net/tun is missing';
  return null;
}

// One host: a namespace with a node in it. `address` is where its peers reach it.
class Host {
  constructor(testNet, name) {
    this.testNet = testNet;
    this.name = name;
    this.ns = `${RUN_PREFIX}${testNet.tag}-${name}`;
    this.addresses = [];
    must('ip', ['netns', 'add', this.ns]);
    must('ip', ['-n', this.ns, 'link', 'set', 'lo', 'up']);
  }

  get address() {
    return this.addresses[0];
  }

  get p2pAddress() {
    return `${this.address}:${P2P_PORT}`;
  }

  addAddress(dev, cidr) {
    must('ip', ['-n', this.ns, 'addr', 'add', cidr, 'dev', dev]);
    must('ip', ['-n', this.ns, 'link', 'set', dev, 'up']);
    this.addresses.push(cidr.split('/')[0]);
  }

  // A node in this namespace listening on every address of it; RPC through a Unix socket.
  async startNode({ args = [] } = {}) {
    const rpcSocket = path.join(this.testNet.dir, `${this.name}.sock`);
    const forwarder = this.testNet.spawnOwned('ip', ['netns', 'exec', this.ns, 'socat',
      `UNIX-LISTEN:${rpcSocket},fork,unlink-early`, `TCP:127.0.0.1:${RPC_PORT}`]);
    await waitFor(`the RPC socket of ${this.name}`, () => {
      if (forwarder.exitCode !== null) throw new Error(`socat for ${this.name} ended`);
      return existsSync(rpcSocket);
    }, { timeoutMs: 10000 });
    const node = new NodeProcess({
      args, command: ['ip', 'netns', 'exec', this.ns], rpcSocket,
      rpcListen: `127.0.0.1:${RPC_PORT}`, p2pListen: `0.0.0.0:${P2P_PORT}`,
    });
    this.testNet.nodes.push(node);
    this.node = node;
    return node.start();
  }
}

// A set of hosts of one test file; `octet` picks the file's own 10.231.<octet>.0/24 (each
// test file its own, so no two parallel files ever share an address range).
export class TestNet {
  constructor(tag, octet) {
    this.tag = tag;
    this.prefix = `10.231.${octet}`;
    this.dir = mkdtempSync(path.join(tmpdir(), 'rilo-netns-'));
    this.hosts = [];
    this.nodes = [];
    this.children = [];
    this.links = 0;
    this.hub = null;
    this.partitioned = [];
    liveNets.add(this);
  }

  addHosts(count) {
    const made = [];
    for (let i = 0; i < count; i += 1) {
      const host = new Host(this, `h${this.hosts.length}`);
      this.hosts.push(host);
      made.push(host);
    }
    return made;
  }

  // Puts the hosts on one bridge (in a hub namespace of its own) with addresses from the
  // lower half of the range, .10 upwards in host order.
  bridge(hosts) {
    if (!this.hub) {
      this.hub = `${RUN_PREFIX}${this.tag}-hub`;
      must('ip', ['netns', 'add', this.hub]);
      must('ip', ['-n', this.hub, 'link', 'add', 'name', 'br0', 'type', 'bridge']);
      must('ip', ['-n', this.hub, 'link', 'set', 'br0', 'up']);
    }
    for (const host of hosts) {
      const port = `p${this.hosts.indexOf(host)}`;
      must('ip', ['-n', this.hub, 'link', 'add', 'name', port, 'type', 'veth', 'peer', 'name', 'eth0',
        'netns', host.ns]);
      must('ip', ['-n', this.hub, 'link', 'set', port, 'master', 'br0', 'up']);
      host.addAddress('eth0', `${this.prefix}.${10 + this.hosts.indexOf(host)}/25`);
    }
  }

  // A point-to-point link between two hosts, a /30 from the upper half of the range; with
  // `delayMs`, every frame waits that long in each direction (a tap pair through vde_plug,
  // delayed here). Returns the two addresses.
  async link(a, b, { delayMs = 0 } = {}) {
    const k = this.links;
    this.links += 1;
    if (k >= 32) throw new Error('at most 32 links in one TestNet');
    const [addrA, addrB] = [`${this.prefix}.${128 + 4 * k + 1}`, `${this.prefix}.${128 + 4 * k + 2}`];
    const dev = `l${k}`;
    if (delayMs > 0) {
      await this.delayedPair(a, b, dev, delayMs);
    } else {
      must('ip', ['-n', a.ns, 'link', 'add', 'name', dev, 'type', 'veth', 'peer', 'name', dev, 'netns', b.ns]);
    }
    a.addAddress(dev, `${addrA}/30`);
    b.addAddress(dev, `${addrB}/30`);
    return [addrA, addrB];
  }

  async delayedPair(a, b, dev, delayMs) {
    const plug = (host) => this.spawnOwned('ip', ['netns', 'exec', host.ns, 'vde_plug', `tap://${dev}`],
      { stdio: ['pipe', 'pipe', 'ignore'] });
    const [plugA, plugB] = [plug(a), plug(b)];
    // Equal delays keep the frames in order: timers of one duration fire first-in first-out.
    const pump = (from, to) => from.stdout.on('data', (chunk) =>
      setTimeout(() => to.stdin.writable && to.stdin.write(chunk), delayMs));
    for (const p of [plugA, plugB]) p.stdin.on('error', () => {});
    pump(plugA, plugB);
    pump(plugB, plugA);
    for (const host of [a, b]) {
      await waitFor(`tap ${dev} in ${host.name}`, () => {
        if (plugA.exitCode !== null || plugB.exitCode !== null) throw new Error('vde_plug ended');
        return run('ip', ['-n', host.ns, 'link', 'show', dev]).ok;
      }, { timeoutMs: 10000 });
    }
  }

  // Cuts every connection between the two groups and refuses new ones at once (a reset, so
  // that dialling fails fast and resumes right after heal()).
  partition(groupA, groupB) {
    this.heal();
    const sides = [[groupA, groupB], [groupB, groupA]];
    for (const [mine, other] of sides) {
      const others = other.flatMap((h) => h.addresses);
      for (const host of mine) {
        const set = `{ ${others.join(', ')} }`;
        must('ip', ['netns', 'exec', host.ns, 'nft', '-f', '-'], {
          input: `table inet ${PARTITION_TABLE} {
  chain out { type filter hook output priority 0; ip daddr ${set} meta l4proto tcp reject with tcp reset; ip daddr ${set} drop; }
  chain in { type filter hook input priority 0; ip saddr ${set} drop; }
}
`,
        });
        for (const addr of others) run('ip', ['netns', 'exec', host.ns, 'ss', '-K', 'dst', addr]);
        this.partitioned.push(host);
      }
    }
  }

  heal() {
    for (const host of this.partitioned) {
      run('ip', ['netns', 'exec', host.ns, 'nft', 'delete', 'table', 'inet', PARTITION_TABLE]);
    }
    this.partitioned = [];
  }

  spawnOwned(program, args, options = { stdio: 'ignore' }) {
    const child = spawn(program, args, options);
    child.on('error', () => {});
    this.children.push(child);
    return child;
  }

  // Stops the nodes (removing their data directories), then removes everything else.
  async close() {
    await Promise.all(this.nodes.map((n) => n.stop().catch(() => {})));
    this.closeNow();
  }

  // The synchronous part of close(), also used on exit: ends our processes by their ids,
  // deletes the namespaces (with whatever still runs in them) and the socket directory.
  closeNow() {
    for (const node of this.nodes) {
      if (node.child && node.child.exitCode === null) node.child.kill('SIGKILL');
      rmSync(node.dataDir, { recursive: true, force: true });
    }
    for (const child of this.children) {
      if (child.exitCode === null) child.kill('SIGKILL');
    }
    for (const host of this.hosts) removeNamespace(host.ns);
    if (this.hub) removeNamespace(this.hub);
    rmSync(this.dir, { recursive: true, force: true });
    liveNets.delete(this);
  }
}

// Polls every node's chain info at once; returns them in node order.
export function chainInfos(nodes) {
  return Promise.all(nodes.map((n) => n.result('rilo_chainInfo')));
}

// Polls until every node reports the same tip, at `minHeight` or above; their chain infos.
// Fails with every node's height and tip when `timeoutMs` passes first.
export async function waitForCommonTip(nodes, { timeoutMs, minHeight = 0 }) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const infos = await chainInfos(nodes);
    if (new Set(infos.map((i) => i.tipHash)).size === 1 && infos[0].height >= minHeight) return infos;
    if (Date.now() > deadline) {
      const tips = infos.map((i) => `${i.height}:${i.tipHash.slice(0, 8)}`).join(' ');
      throw new Error(`no common tip within ${timeoutMs} ms: ${tips}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Milliseconds since `start` as a figure to print.
export function since(start) {
  return Date.now() - start;
}
