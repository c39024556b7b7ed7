// Loopback ports for servers that a test starts or leaves unanswered.
import { createServer } from 'node:net';

// A port on 127.0.0.1 on which nothing listens (yet).
export async function freePort() {
  const server = createServer();
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  await new Promise((r) => server.close(r));
  return port;
}
