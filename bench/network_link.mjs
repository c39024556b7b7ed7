// The simulated network link of the benchmark's network runs: the web app's
// stand-in behind an added round-trip time, on the loopback device of a
// private network namespace that scripts/bench.sh --network has made (with
// the run's hosts file and certificate authority bound in a private mount
// namespace). netem adds the delay when the kernel has it; otherwise a
// userspace relay (latency_relay.mjs) in front of the stand-in does.
import { spawn, spawnSync } from 'node:child_process';
import { lookup } from 'node:dns/promises';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const RELAY = join(dirname(fileURLToPath(import.meta.url)), 'latency_relay.mjs');

function netem(rtt) {
  // The loopback device carries each direction once: half the trip each.
  const result = spawnSync('tc', ['qdisc', 'replace', 'dev', 'lo', 'root', 'netem', 'delay', `${rtt / 2}ms`],
    { encoding: 'utf8' });
  return { ok: result.status === 0, error: (result.stderr || String(result.error ?? '')).trim() };
}

// `webUrl`: the https address the programs are built for; `tlsDir` holds
// key.pem and cert.pem (the stand-in's) and spki.txt (its key's SHA-256,
// base64, for Chromium's per-profile trust).
export async function openLink(webUrl, tlsDir) {
  if (process.env.TOVRA_BENCH_PRIVATE_NETWORK !== '1') {
    throw new Error('the network runs change the loopback device: run them through scripts/bench.sh --network');
  }
  const tls = { key: readFileSync(join(tlsDir, 'key.pem')), cert: readFileSync(join(tlsDir, 'cert.pem')) };
  const spki = readFileSync(join(tlsDir, 'spki.txt'), 'utf8').trim();
  const chromiumFlags = [`--ignore-certificate-errors-spki-list=${spki}`];
  const port = Number(webUrl.port || 443);
  // Where the run's hosts file sends the web URL's host name.
  const { address } = await lookup(webUrl.hostname, { family: 4 });

  const probe = netem(2);
  if (probe.ok) {
    return {
      tls, chromiumFlags, standIn: { host: address, port },
      async setRoundTrip(rtt) {
        const set = netem(rtt);
        if (!set.ok) throw new Error(`tc netem: ${set.error}`);
        return `netem delay ${rtt / 2} ms each way on loopback`;
      },
      async close() { spawnSync('tc', ['qdisc', 'del', 'dev', 'lo', 'root']); },
    };
  }

  console.log(`(netem is not available: ${probe.error || 'tc failed'}; a latency relay adds the round trip)`);
  const standIn = { host: '127.0.0.1', port: port + 8000 <= 65535 ? port + 8000 : port - 1 };
  const relay = spawn(process.execPath, [RELAY, `${address}:${port}`, `${standIn.host}:${standIn.port}`, '0'],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  await new Promise((resolve, reject) => {
    relay.stdout.on('data', (data) => { if (String(data).startsWith('relay ')) resolve(); });
    relay.once('exit', (code) => reject(new Error(`latency relay ended (${code})`)));
  });
  return {
    tls, chromiumFlags, standIn,
    async setRoundTrip(rtt) {
      relay.stdin.write(`${rtt}\n`);
      return `latency relay: ${rtt / 2} ms each way, the TCP handshake's round trip charged before the first bytes`;
    },
    async close() {
      relay.stdin.end();
      await new Promise((resolve) => { if (relay.exitCode !== null) resolve(); else relay.once('exit', resolve); });
    },
  };
}
