// What every end-to-end test file shares: where the build is, the address of
// the stand-in web app, and a screenshot of the display when a test fails.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { screenshot } from './x11.mjs';

export const binaryDir = process.env.TOVRA_BINARY_DIR || join(process.env.TOVRA_SOURCE_DIR || '.', 'build/dev');
export const testUrl = process.env.TOVRA_TEST_URL || 'http://127.0.0.1:47801';
export const testPort = Number(new URL(testUrl).port);

export function executable(relativePath) {
  return join(binaryDir, relativePath);
}

// Runs `body`; when it throws, saves a screenshot of `display` beside the
// build and names it in the error.
export async function onDisplay(display, name, body) {
  try {
    return await body();
  } catch (error) {
    const dir = join(binaryDir, 'e2e-screenshots');
    mkdirSync(dir, { recursive: true });
    const file = join(dir, `${name.replace(/[^\w.-]+/g, '_')}.png`);
    await screenshot(display, file).catch(() => {});
    error.message += `\n(screenshot: ${file})`;
    throw error;
  }
}

// Ends what a test file started, in the order given: programs, homes, servers,
// the bus, the display. Each is stopped, closed or removed, whichever it offers;
// ones that never started are skipped.
export async function release(...resources) {
  for (const resource of resources) {
    if (!resource) continue;
    if (resource.stop) await resource.stop();
    else if (resource.close) await resource.close();
    else if (resource.remove) await resource.remove();
  }
}
