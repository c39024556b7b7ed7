#!/usr/bin/env bash
# Runs the URL fuzzer for SECONDS on CORPUS_DIR, first seeding the corpus with
# the WPT inputs when the folder with the vectors exists.
# Usage: seed_and_run.sh FUZZER CORPUS_DIR WPT_DIR SECONDS
set -euo pipefail
fuzzer=$1 corpus=$2 wpt=$3 seconds=$4
mkdir -p "$corpus"
if [ -f "$wpt/urltestdata.json" ] && [ -z "$(ls -A "$corpus")" ]; then
  node -e '
    const fs = require("fs"), path = require("path");
    const [wpt, corpus] = process.argv.slice(1);
    const cases = JSON.parse(fs.readFileSync(path.join(wpt, "urltestdata.json"), "utf8"));
    let n = 0;
    for (const c of cases) {
      if (typeof c !== "object") continue;
      const text = c.base === null ? c.input : c.base + "\n" + c.input;
      fs.writeFileSync(path.join(corpus, "wpt-" + n++), text);
    }' "$wpt" "$corpus"
fi
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=4096 \
  -print_final_stats=1 "$corpus"
