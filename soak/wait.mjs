// Waiting for an event of the soak's stand-in: a signal, not a poll. (What
// only a look can tell, the window manager's state or /proc, is polled with
// the end-to-end tests' `until`.)

// The next `name` event whose value satisfies `accept`; it must be asked for
// before the action that causes it.
export function nextEvent(emitter, name, accept, timeoutMs, what) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      emitter.off(name, listener);
      reject(new Error(`timed out after ${timeoutMs} ms waiting for ${what}`));
    }, timeoutMs);
    function listener(value) {
      if (!accept(value)) return;
      clearTimeout(timer);
      emitter.off(name, listener);
      resolve(value);
    }
    emitter.on(name, listener);
  });
}
