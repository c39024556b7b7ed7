// Runs a short command and collects its output.
import { execFile } from 'node:child_process';

export function run(command, args, { env = process.env, timeout = 10000 } = {}) {
  return new Promise((resolve) => {
    execFile(command, args, { env, timeout, encoding: 'utf8' }, (error, stdout, stderr) => {
      resolve({ code: error ? (typeof error.code === 'number' ? error.code : 1) : 0, stdout, stderr });
    });
  });
}
