// Drives a C++ probe program (path in RILO_PROBE) over its line protocol: one request line in,
// one answer line out, answered in order.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

export function startProbe() {
  const child = spawn(process.env.RILO_PROBE, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()(line));
  return {
    ask(line) {
      return new Promise((resolve) => {
        waiting.push(resolve);
        child.stdin.write(line + '\n');
      });
    },
    stop() {
      child.stdin.end();
    },
  };
}

// Hex fields of the protocol: "-" stands for the empty byte string.
export const hex = (b) => (b.length === 0 ? '-' : Buffer.from(b).toString('hex'));
export const bytes = (h) => (h === '-' ? new Uint8Array() : new Uint8Array(Buffer.from(h, 'hex')));
