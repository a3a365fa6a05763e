// Runs a program to its end with a time limit, collecting all of its output.
import { spawn } from 'node:child_process';

// Resolves { code, signal, stdout, stderr } once the program has exited and its output has been
// read ('close', not 'exit'); kills it and rejects after timeoutMs. `input` goes to standard input,
// which is then closed. `detached` runs it without a controlling terminal, so it cannot prompt.
export function runProgram(bin, args, { env = {}, input, timeoutMs = 20000, detached = false } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(bin, args, { env, detached, stdio: ['pipe', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`${bin} ${args.join(' ')} did not finish: ${stdout} ${stderr}`));
    }, timeoutMs);
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stdout, stderr });
    });
    // A program that exits before reading its input closes the pipe: not a test failure.
    child.stdin.on('error', () => {});
    child.stdin.end(input ?? '');
  });
}
