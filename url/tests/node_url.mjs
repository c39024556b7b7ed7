// Runs each case of a JSON file ([{input, base}]) through Node's built-in URL
// and writes [{href, origin} | {failure: true}] to another JSON file.
// Usage: node node_url.mjs CASES.json RESULTS.json
import { readFileSync, writeFileSync } from 'node:fs';

const [casesPath, resultsPath] = process.argv.slice(2);
const cases = JSON.parse(readFileSync(casesPath, 'utf8'));
const results = cases.map(({ input, base }) => {
  try {
    const url = base === null ? new URL(input) : new URL(input, base);
    return { href: url.href, origin: url.origin };
  } catch {
    return { failure: true };
  }
});
writeFileSync(resultsPath, JSON.stringify(results));
