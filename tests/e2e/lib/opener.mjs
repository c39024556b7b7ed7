// A recording handler for the desktop's opener: a desktop entry in a test
// home that claims web, mail, telephone and file addresses as the user's
// default, so that whatever the program hands to GIO lands in a file.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as delay } from 'node:timers/promises';

const recorder = join(dirname(fileURLToPath(import.meta.url)), 'record-opened.sh');

// Everything a page could try to hand over: the schemes the program lets out
// and the ones it must keep in, plus the content types a file: address opens with.
const HANDLED = [
  'x-scheme-handler/http', 'x-scheme-handler/https', 'x-scheme-handler/mailto', 'x-scheme-handler/tel',
  'x-scheme-handler/file', 'text/plain', 'text/html', 'application/octet-stream', 'inode/directory',
];

// `home` from freshHome (lib/app.mjs); call before the program starts.
export function installRecordingOpener(home) {
  const record = join(home.dirs.HOME, 'opened.txt');
  const applications = join(home.dirs.XDG_DATA_HOME, 'applications');
  mkdirSync(applications, { recursive: true });
  writeFileSync(join(applications, 'tovra-test-opener.desktop'), `[Desktop Entry]
Type=Application
Name=Recording opener
Exec="${recorder}" "${record}" %u
MimeType=${HANDLED.join(';')};
NoDisplay=true
`);
  writeFileSync(join(home.dirs.XDG_CONFIG_HOME, 'mimeapps.list'),
    `[Default Applications]\n${HANDLED.map((type) => `${type}=tovra-test-opener.desktop`).join('\n')}\n`);

  const opened = () => (existsSync(record) ? readFileSync(record, 'utf8').split('\n').filter(Boolean) : []);
  return {
    record,
    // Every address handed over so far, in order.
    opened,
    // The value of the CPU-painting variable each handler saw ("unset" when absent).
    inheritedPainting: () => (existsSync(`${record}.env`)
      ? readFileSync(`${record}.env`, 'utf8').split('\n').filter(Boolean) : []),
    // Waits until `address` has been handed over.
    async waitFor(address, timeoutMs = 20000) {
      const end = Date.now() + timeoutMs;
      while (Date.now() < end) {
        if (opened().includes(address)) return;
        await delay(100);
      }
      throw new Error(`${address} was not handed to the opener; it got:\n${opened().join('\n') || '(nothing)'}`);
    },
  };
}
