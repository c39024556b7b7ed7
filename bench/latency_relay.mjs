// A TCP relay that adds a round-trip time to every connection through it,
// for kernels without netem. It listens on LISTEN and forwards to TARGET
// (both HOST:PORT): every chunk reaches the other side half a round trip
// after it arrived, in order, and the first bytes of the client also wait
// for the round trip of the TCP handshake, which the relay's kernel has
// already answered at once. The round trip can be changed while it runs by
// a line on stdin (the new round trip in ms); it stops when stdin ends.
//
// Usage: node bench/latency_relay.mjs LISTEN TARGET RTT_MS
import { createConnection, createServer } from 'node:net';

const [listen, target, rttArg] = process.argv.slice(2);
if (!listen || !target || !(Number(rttArg) >= 0)) {
  console.error('usage: node bench/latency_relay.mjs LISTEN_HOST:PORT TARGET_HOST:PORT RTT_MS');
  process.exit(2);
}
const split = (address) => {
  const at = address.lastIndexOf(':');
  return { host: address.slice(0, at), port: Number(address.slice(at + 1)) };
};
let rtt = Number(rttArg);

// Sends chunks to `socket` no sooner than their due times, keeping order.
function delayedWriter(socket) {
  let last = 0;
  return {
    send(chunk, due) {
      last = Math.max(due, last);
      setTimeout(() => { if (!socket.destroyed) socket.write(chunk); }, last - performance.now());
    },
    end(due) {
      last = Math.max(due, last);
      setTimeout(() => socket.end(), last - performance.now());
    },
    // Ends the socket once what is still on its way has been written.
    destroy() {
      setTimeout(() => socket.destroy(), Math.max(0, last - performance.now()) + 1);
    },
  };
}

const sockets = new Set();
const server = createServer({ noDelay: true }, (client) => {
  const acceptedAt = performance.now();
  const half = rtt / 2;
  const upstream = createConnection({ ...split(target), noDelay: true });
  for (const socket of [client, upstream]) {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  }
  const toUpstream = delayedWriter(upstream);
  const toClient = delayedWriter(client);
  // The client's kernel would only now see the handshake's answer: its first
  // bytes leave a round trip after the accept and arrive half a trip later.
  const firstDue = acceptedAt + rtt + half;
  client.on('data', (chunk) => toUpstream.send(chunk, Math.max(firstDue, performance.now() + half)));
  upstream.on('data', (chunk) => toClient.send(chunk, performance.now() + half));
  client.on('end', () => toUpstream.end(performance.now() + half));
  upstream.on('end', () => toClient.end(performance.now() + half));
  const drop = () => { client.destroy(); upstream.destroy(); };
  client.on('error', drop);
  upstream.on('error', drop);
  client.on('close', () => toUpstream.destroy());
  upstream.on('close', () => toClient.destroy());
});

server.listen(split(listen).port, split(listen).host, () => {
  process.stdout.write(`relay ${listen} -> ${target}, round trip ${rtt} ms\n`);
});
process.stdin.setEncoding('utf8');
process.stdin.on('data', (text) => {
  const value = Number(text.trim().split('\n').pop());
  if (value >= 0) rtt = value;
});
process.stdin.on('end', () => {
  server.close();
  for (const socket of sockets) socket.destroy();
});
