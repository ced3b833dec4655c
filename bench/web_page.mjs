// The web page against the native command line on the benchmark draft (40 000 captions, 95 MB):
// the same export (--format srt) timed side by side, after checking that both give the same
// bytes. The page's time runs from handing it the file to its result on screen, in a page
// freshly opened from disk each time (its module loaded and warmed up, as a user finds it after
// choosing a file); the command line's from its start to its exit, file read and written. Each
// side runs once before it is timed (the page cache, and the check that both give the same bytes).
//
//   node bench/web_page.mjs [--runs N] [--page build/wasm/web/page/tekora.html]
//                           [--exe build/native/cli/tekora-export] [--draft FILE]
//
// Needs the browser tests' driver (npm ci --prefix tests/web) and Debian's chromium.
import {execFileSync, spawnSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, mkdirSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(join(root, 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
}
const runs = Number(option('--runs', '5'));
const page = resolve(option('--page', join(root, 'build/wasm/web/page/tekora.html')));
const exe = resolve(option('--exe', process.env.TEKORA_EXPORT ||
                                        join(root, 'build/native/cli/tekora-export')));
for (const [what, path] of [['page', page], ['tekora-export', exe]]) {
  if (!existsSync(path)) {
    console.error(`web_page.mjs: no ${what} at ${path} (build it first)`);
    process.exit(1);
  }
}

// The draft bench/run.sh times, from its cache (made the same way when missing).
function benchmarkDraft() {
  const given = option('--draft', null);
  if (given) return resolve(given);
  const generator = join(root, 'bench/gen_draft.py');
  const key = createHash('sha1').update(readFileSync(generator)).digest('hex').slice(0, 10);
  const cache = process.env.BENCH_CACHE || join(root, 'build/bench');
  const draft = join(cache, `draft-40000-captions-${key}.json`);
  if (!existsSync(draft)) {
    mkdirSync(cache, {recursive: true});
    execFileSync('python3', [generator, '--texts', '40000', '--size-mb', '80', '--seed', '1',
                             '-o', draft], {stdio: 'inherit'});
  }
  return draft;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function nativeRun(draft, folder) {
  rmSync(folder, {recursive: true, force: true});
  mkdirSync(folder);
  const start = process.hrtime.bigint();
  const run = spawnSync(exe, ['--format', 'srt', '--output-dir', folder, draft]);
  const milliseconds = Number(process.hrtime.bigint() - start) / 1e6;
  if (run.status !== 0) throw new Error(`tekora-export failed: ${run.stderr}`);
  return {milliseconds, file: readFileSync(join(folder, readdirSync(folder)[0]))};
}

// `digest`: also the SHA-256 of the file the page offers, read through its blob: URL, which the
// page's own policy forbids it to fetch: that run alone goes without the policy.
async function pageRun(browser, draft, digest = false) {
  const tab = await browser.newPage();
  try {
    if (digest) await tab.setBypassCSP(true);
    await tab.goto(pathToFileURL(page).href);
    await tab.waitForFunction(() => document.body.dataset.state === 'idle' &&
                                  document.body.dataset.engine === 'warm', {timeout: 60000});
    await tab.select('#format', 'srt');
    const input = await tab.$('#file-input');
    const start = process.hrtime.bigint();
    await input.uploadFile(draft);
    await tab.waitForFunction(() => Number(document.body.dataset.runs) > 0 &&
                                  document.body.dataset.state === 'idle',
                              {timeout: 300000, polling: 5});
    const milliseconds = Number(process.hrtime.bigint() - start) / 1e6;
    if (!digest) return {milliseconds};
    const sha256 = await tab.evaluate(async () => {
      const link = document.querySelector('#results a[download]');
      const buffer = await (await fetch(link.href)).arrayBuffer();
      const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
      return Array.from(hash, (byte) => byte.toString(16).padStart(2, '0')).join('');
    });
    return {milliseconds, digest: sha256};
  } finally {
    await tab.close();
  }
}

const draft = benchmarkDraft();
const work = mkdtempSync(join(tmpdir(), 'tekora-web-bench-'));
const profile = mkdtempSync(join(tmpdir(), 'tekora-web-bench-profile-'));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         `--user-data-dir=${profile}`, '--allow-file-access-from-files'],
});
try {
  const native = [];
  const inPage = [];
  const reference = nativeRun(draft, join(work, 'native'));
  const first = await pageRun(browser, draft, true);
  if (first.digest !== createHash('sha256').update(reference.file).digest('hex')) {
    throw new Error('the page and tekora-export wrote different files');
  }
  const size = reference.file.length;
  // Each side's runs together: the browser's closing tabs give back hundreds of megabytes, which
  // the command line's next start would otherwise find in the middle of being returned.
  for (let i = 0; i < runs; i++) native.push(nativeRun(draft, join(work, 'native')).milliseconds);
  for (let i = 0; i < runs; i++) inPage.push((await pageRun(browser, draft)).milliseconds);
  const megabytes = (readFileSync(draft).length / 1e6).toFixed(1);
  const line = (name, values) =>
      `${name.padEnd(28)} median ${median(values).toFixed(0).padStart(6)} ms  ` +
      `(min ${Math.min(...values).toFixed(0)}, max ${Math.max(...values).toFixed(0)}, ${runs} runs)`;
  console.log(`draft: ${draft} (${megabytes} MB), --format srt, same ${size} bytes from both`);
  console.log(line('tekora-export (native)', native));
  console.log(line('web page (Chromium)', inPage));
  console.log(`web page / native: ${(median(inPage) / median(native)).toFixed(2)}x (bound 4x)`);
} finally {
  await browser.close();
  rmSync(work, {recursive: true, force: true});
  rmSync(profile, {recursive: true, force: true});
}
