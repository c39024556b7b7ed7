// The soak's web app page. It reports its load, then keeps one long poll
// open to the stand-in and does what each answer says: go somewhere, arm
// the whole page as a link or a window.open button for the driver's next
// click, download a file, answer a round trip, or, once armed for it, go to
// a page when the stand-in goes away (the user clicks on while it is down).
export function soakPage(id) {
  return `<!doctype html><html lang="es"><head><meta charset="utf-8"><title>Tovra · ${id}</title>
<style>
  html, body { margin: 0; height: 100%; background: #0d1026; color: #eceaff; font: 15px sans-serif; }
  #act { position: fixed; inset: 0; display: flex; align-items: center; justify-content: center;
         color: #6ee7f5; font-size: 28px; text-decoration: none; }
</style></head><body>
<a id="act" href="#">${id}</a>
<script>
(() => {
  'use strict';
  const instance = Math.random().toString(36).slice(2);
  const act = document.getElementById('act');
  let onLoss = null;
  let opens = null;
  const post = (path, body) =>
    fetch(path, { method: 'POST', cache: 'no-store', body: JSON.stringify({ instance, ...body }) }).catch(() => {});
  act.addEventListener('click', (event) => {
    if (opens) {
      event.preventDefault();
      window.open(opens);
    } else if (act.getAttribute('href') === '#') {
      event.preventDefault();
    }
  });
  function arm(command) {
    opens = command.open ? command.href : null;
    act.href = command.open ? '#' : command.href;
    if (command.target) act.target = command.target; else act.removeAttribute('target');
  }
  function download(href) {
    const link = document.createElement('a');
    link.href = href;
    link.download = '';
    document.body.append(link);
    link.click();
    link.remove();
  }
  // Returns false when the page may be leaving. One whose way out is
  // refused (another site, the sign-in host) is still here a moment later.
  function run(command) {
    if (command.go) {
      location.href = command.go;
      setTimeout(poll, 1000);
      return false;
    }
    if (command.arm) arm(command.arm);
    if (command.download) download(command.download);
    if (command.onLoss) onLoss = command.onLoss;
    if (command.echo !== undefined) post('/soak/echo', { echo: command.echo, href: location.href });
    return true;
  }
  async function poll() {
    let command;
    try {
      command = await (await fetch('/soak/next?instance=' + instance, { cache: 'no-store' })).json();
    } catch {
      if (onLoss) { location.href = onLoss; return; }
      setTimeout(poll, 500);
      return;
    }
    if (!command || run(command)) poll();
  }
  post('/soak/loaded', { href: location.href }).then(poll);
})();
</script></body></html>`;
}
