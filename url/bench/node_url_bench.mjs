// Node's side of the URL benchmark: `new URL` (and href) over the same WPT
// inputs, printed as one figure of URLs per second.
// Usage: node node_url_bench.mjs urltestdata.json MIN_SECONDS
import { readFileSync } from 'node:fs';

const [file, minSeconds] = process.argv.slice(2);
const cases = JSON.parse(readFileSync(file, 'utf8')).filter((c) => typeof c === 'object');

function round() {
  let bytes = 0;
  for (const { input, base } of cases) {
    try {
      bytes += (base === null ? new URL(input) : new URL(input, base)).href.length;
    } catch {
      bytes += 1;
    }
  }
  return bytes;
}

for (let i = 0; i < 200; ++i) round();  // let the JIT settle
let urls = 0, sink = 0;
const start = process.hrtime.bigint();
let elapsed = 0;
while (elapsed < Number(minSeconds)) {
  sink += round();
  urls += cases.length;
  elapsed = Number(process.hrtime.bigint() - start) / 1e9;
}
console.log(JSON.stringify({ urls_per_second: urls / elapsed, sink }));
