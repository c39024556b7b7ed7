// The engine's remote inspector, which the program serves when started with
// WEBKIT_INSPECTOR_HTTP_SERVER=host:port: the address each web view shows,
// and the value of an expression evaluated in a view's top-frame document.
// The WebSocket client that Playwright bundles (Node 20 has none by default).
import { ws } from 'playwright-core/lib/utilsBundle';

function unescapeHtml(text) {
  return text.replaceAll('&quot;', '"').replaceAll('&#39;', "'").replaceAll('&lt;', '<')
    .replaceAll('&gt;', '>').replaceAll('&amp;', '&');
}

// Every inspectable view: { address, socket } (socket: the path of its
// inspector connection).
export async function inspectorTargets(port) {
  const listing = await (await fetch(`http://127.0.0.1:${port}/`)).text();
  return [...listing.matchAll(/<div class="targeturl">(.*?)<\/div>.*?'(\/socket\/[^']+)'/g)]
    .map((m) => ({ address: unescapeHtml(m[1]), socket: m[2] }));
}

// Evaluates `expression` in the page of the view that shows `address` and
// resolves with its value (as JSON carries it); rejects when the expression
// throws or no such view answers within `timeoutMs`.
export async function evaluateIn(port, address, expression, timeoutMs = 20000) {
  const target = (await inspectorTargets(port)).find((t) => t.address === address);
  if (!target) throw new Error(`no view shows ${address}`);
  const socket = new ws(`ws://127.0.0.1:${port}${target.socket}`);
  try {
    return await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no answer from ${address} within ${timeoutMs} ms`)), timeoutMs);
      socket.on('error', (error) => { clearTimeout(timer); reject(error); });
      // The view announces its page as a target; the page evaluates.
      socket.on('message', (data) => {
        const message = JSON.parse(String(data));
        if (message.method === 'Target.targetCreated' && message.params.targetInfo.type === 'page') {
          const evaluate = { id: 1, method: 'Runtime.evaluate', params: { expression, returnByValue: true } };
          socket.send(JSON.stringify({ id: 1, method: 'Target.sendMessageToTarget',
            params: { targetId: message.params.targetInfo.targetId, message: JSON.stringify(evaluate) } }));
        } else if (message.method === 'Target.dispatchMessageFromTarget') {
          const answer = JSON.parse(message.params.message);
          if (answer.id !== 1) return;
          clearTimeout(timer);
          if (answer.error || answer.result.wasThrown) reject(new Error(`${expression}: ${JSON.stringify(answer)}`));
          else resolve(answer.result.result.value);
        }
      });
    });
  } finally {
    socket.close();
  }
}
