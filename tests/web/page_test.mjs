// Browser tests of Tekora's web page (tekora.html as web/build_page.py assembles it), in Debian's
// Chromium through puppeteer-core, from file://. Every download is compared byte for byte with
// what tekora-export --stdout writes for the same draft and options.
//
//   node tests/web/page_test.mjs PAGE_DIR
//
// TEKORA_EXPORT: the command line (default build/native/cli/tekora-export);
// TEKORA_SHARED_TESTDATA_DIR: the real drafts (default ../shared/testdata);
// TEKORA_FORMATS_LISTING: the formats table (default build/wasm/formats.json);
// CHROMIUM: the browser (default /usr/bin/chromium);
// TEKORA_PAGE_TESTS: a regular expression, to run only the tests whose names it finds.

import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';
import puppeteer from 'puppeteer-core';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, '..', '..');
const TEKORA_EXPORT =
    path.resolve(process.env.TEKORA_EXPORT || path.join(REPO, 'build/native/cli/tekora-export'));
const SHARED = path.resolve(
    process.env.TEKORA_SHARED_TESTDATA_DIR || path.join(REPO, '..', 'shared', 'testdata'));
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const FIXTURES = path.join(REPO, 'tests/data/drafts/com.lveditor.draft');
// Every format of the core's table, as the build lists it (formats.json, tools/).
const FORMATS = JSON.parse(fs.readFileSync(
    process.env.TEKORA_FORMATS_LISTING || path.join(REPO, 'build/wasm/formats.json'), 'utf8'))
    .formats.map((row) => row.name);
const RUN_TIMEOUT = 120000;
// The page's clock in every test: what no project names is named after it.
const CLOCK = [2026, 11, 17, 15, 30, 5];
const DATED = 'Tekora 2026-12-17 1530';

// Each option set: how to set it in the page, and the command line's options for it.
const OPTION_SETS = [
  {name: 'pair tracks', args: ['--pair-tracks'], set: (page) => page.click('#pair-tracks')},
  {name: 'classic', args: ['--captions', 'classic'],
   set: (page) => page.select('#captions', 'classic')},
  {
    name: 'shaped',
    args: ['--max-chars', '20', '--max-lines', '2', '--min-gap', '2', '--offset', '3600s',
           '--snap', '--bom'],
    set: async (page) => {
      await openMore(page);
      for (const [id, value] of [['max-chars', '20'], ['max-lines', '2'], ['min-gap', '2'],
                                 ['offset', '3600s']]) {
        await page.click('#' + id);
        await page.keyboard.type(value);
        await page.keyboard.press('Tab');
      }
      await page.click('#snap');
      await page.click('#bom');
    },
  },
];

const results = [];
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tekora-page-'));
const downloads = path.join(scratch, 'downloads');

function record(name, outcome, detail = '') {
  results.push(outcome);
  console.log(`${outcome.toUpperCase()}: ${name}${detail ? ' — ' + detail : ''}`);
}

const ONLY = process.env.TEKORA_PAGE_TESTS ? new RegExp(process.env.TEKORA_PAGE_TESTS) : null;

async function check(name, body) {
  if (ONLY && !ONLY.test(name)) return;
  try {
    const detail = await body();
    record(name, 'passed', detail);
  } catch (error) {
    if (error instanceof Skip) {
      record(name, 'skipped', error.message);
    } else {
      record(name, 'failed', error.stack || String(error));
    }
  }
}

class Skip extends Error {}

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

function sameBytes(actual, expected, what) {
  if (Buffer.compare(actual, expected) === 0) return;
  let at = 0;
  while (at < actual.length && at < expected.length && actual[at] === expected[at]) at++;
  throw new Error(`${what}: ${actual.length} bytes, the command line wrote ${expected.length}; ` +
                  `first difference at byte ${at}: page ${JSON.stringify(actual.subarray(at, at + 40).toString('latin1'))}` +
                  ` vs ${JSON.stringify(expected.subarray(at, at + 40).toString('latin1'))}`);
}

// What tekora-export --stdout writes, as bytes. `cwd`: where it runs (the target may be relative
// to it).
function commandLineOutput(target, args, language = 'en', cwd = undefined) {
  const run = spawnSync(TEKORA_EXPORT, ['--stdout', ...args, target], {
    cwd,
    env: {...process.env, LC_ALL: '', LC_MESSAGES: '',
          LANG: language === 'zh' ? 'zh_CN.UTF-8' : 'en_US.UTF-8'},
    maxBuffer: 256 * 1024 * 1024,
  });
  return {status: run.status, stdout: run.stdout, stderr: run.stderr.toString('utf8')};
}

// Each draft alone in a folder of its own, as the page sees a chosen file (no files beside it).
function singleDrafts() {
  const sources = [path.join(REPO, 'samples/draft_content.json')];
  for (const project of ['8F4C3D1A-0B7E-4E5F-9A12-3C4D5E6F7A8B', 'old', 'unlisted']) {
    sources.push(path.join(FIXTURES, project, 'draft_content.json'));
  }
  const real = path.join(SHARED, 'drafts');
  if (fs.existsSync(real)) {
    for (const name of fs.readdirSync(real).sort()) {
      if (name.endsWith('.json')) sources.push(path.join(real, name));
    }
  }
  return sources.map((source, n) => {
    const copy = path.join(scratch, 'single', String(n), path.basename(source));
    fs.mkdirSync(path.dirname(copy), {recursive: true});
    fs.copyFileSync(source, copy);
    return copy;
  });
}

// ---- the browser ----

// A fresh profile that lets a page download one file after another, as a person allows when
// Chrome asks: the tests fetch dozens of results from one page.
function freshProfile() {
  const profile = path.join(scratch, 'profile');
  fs.mkdirSync(path.join(profile, 'Default'), {recursive: true});
  fs.writeFileSync(path.join(profile, 'Default', 'Preferences'), JSON.stringify(
      {profile: {default_content_setting_values: {automatic_downloads: 1}}}));
  return profile;
}

async function launch() {
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: freshProfile(),
    args: ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// Every request the page and its worker make, and every CSP violation and console error.
function watch(page, seen) {
  page.on('request', (request) => seen.requests.push(request.url()));
  page.on('console', (message) => {
    if (/Content Security Policy|Refused to/i.test(message.text())) seen.csp.push(message.text());
  });
  page.on('pageerror', (error) => seen.errors.push(String(error)));
  page.on('workercreated', async (worker) => {
    const client = worker.client;
    client.on('Network.requestWillBeSent', (event) => seen.requests.push(event.request.url));
    await client.send('Network.enable').catch(() => {});
  });
}

async function openPage(browser, pageUrl, language, seen) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument((languages, clock) => {
    Object.defineProperty(navigator, 'languages', {get: () => languages});
    const RealDate = Date;
    const now = new RealDate(...clock).getTime();
    window.Date = class extends RealDate {
      constructor(...values) {
        super(...(values.length > 0 ? values : [now]));
      }
      static now() {
        return now;
      }
    };
    window.cspViolations = [];
    document.addEventListener('securitypolicyviolation',
                              (event) => window.cspViolations.push(event.violatedDirective));
  }, language === 'zh' ? ['zh-CN', 'zh'] : ['en-US', 'en'], CLOCK);
  const client = await page.createCDPSession();
  await client.send('Network.enable');
  client.on('Network.requestWillBeSent', (event) => seen.requests.push(event.request.url));
  watch(page, seen);
  await page.goto(pageUrl);
  await page.waitForFunction(() => document.body.dataset.state === 'idle', {timeout: 60000});
  return page;
}

async function openMore(page) {
  if (await page.$eval('#more', (element) => element.hidden)) await page.click('#more-toggle');
}

function runsOf(page) {
  return page.evaluate(() => Number(document.body.dataset.runs));
}

// Does the action and waits for the export it starts (a folder's files reach the page only
// after the browser has listed them), and gives the results shown.
async function exportedAfter(page, action) {
  const runs = await runsOf(page);
  await action();
  await page.waitForFunction(
      (before) => document.body.dataset.state === 'idle' && Number(document.body.dataset.runs) > before,
      {timeout: RUN_TIMEOUT}, runs);
  return shownResults(page);
}

function shownResults(page) {
  return page.$$eval('li[data-result]', (items) => items.map((item) => ({
    status: item.dataset.status,
    name: item.querySelector('.result-name').textContent,
    download: item.querySelector('.result-download')?.getAttribute('download') ?? null,
    notes: [...item.querySelectorAll('.note')].map((note) => ({
      problem: note.classList.contains('problem'), text: note.textContent})),
    rows: [...item.querySelectorAll('tbody tr')].map((row) => row.innerText),
  })));
}

async function upload(page, selector, ...paths) {
  const input = await page.$(selector);
  await input.uploadFile(...paths);
}

class Downloads {
  constructor(browser) {
    this.browser = browser;
    this.done = new Map();
    this.names = new Map();
    this.waiting = new Map();
  }

  async start() {
    fs.mkdirSync(downloads, {recursive: true});
    this.client = await this.browser.target().createCDPSession();
    await this.client.send('Browser.setDownloadBehavior',
                           {behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true});
    this.client.on('Browser.downloadWillBegin',
                   (event) => this.names.set(event.guid, event.suggestedFilename));
    this.client.on('Browser.downloadProgress', (event) => {
      if (event.state !== 'completed' && event.state !== 'canceled') return;
      this.done.set(event.guid, event.state);
      for (const [guid, resolve] of this.waiting) if (guid === event.guid) resolve();
    });
  }

  // Clicks an element that downloads, and gives the file's suggested name and bytes. Chrome
  // now and then drops a download link's click that comes right after another download; the
  // click is then repeated, and the file is recognised by the name the page gave it.
  async take(page, selector, index = 0) {
    const before = new Set(this.names.keys());
    const links = await page.$$(selector);
    const wanted = await links[index].evaluate((link) => link.download);  // a button has none
    let guid;
    for (let attempt = 0; attempt < 3 && !guid; attempt++) {
      await links[index].focus();
      await page.keyboard.press('Enter');
      const started = Date.now();
      while (!guid && Date.now() - started < 3000) {
        await new Promise((resolve) => setTimeout(resolve, 20));
        guid = [...this.names.keys()].find(
            (key) => !before.has(key) && (wanted === undefined || this.names.get(key) === wanted));
      }
    }
    assert(guid, `no download of ${wanted} began from ${selector}[${index}]`);
    if (!this.done.has(guid)) {
      await new Promise((resolve, reject) => {
        this.waiting.set(guid, resolve);
        setTimeout(() => reject(new Error('download did not finish')), 20000);
      });
    }
    assert(this.done.get(guid) === 'completed', `download ${guid} ${this.done.get(guid)}`);
    const file = path.join(downloads, guid);
    const bytes = fs.readFileSync(file);
    fs.unlinkSync(file);
    return {name: this.names.get(guid), bytes};
  }
}

// ---- cases ----

// The download name the page gives a chosen file: its own name, or the time it was chosen for the
// editor's file names (none of these drafts names itself), numbered when taken.
function expectedNames(drafts, extension) {
  const taken = new Set();
  return drafts.map((draft) => {
    const file = path.basename(draft);
    const base = ['draft_content.json', 'draft_info.json'].includes(file) ?
        DATED : file.replace(/\.json$/, '');
    let name = `${base}.${extension}`;
    for (let n = 2; taken.has(name); n++) name = `${base} (${n}).${extension}`;
    taken.add(name);
    return name;
  });
}

async function compareRun(page, downloader, drafts, args, extension, shown) {
  assert(shown.length === drafts.length, `${shown.length} results for ${drafts.length} drafts`);
  const outputs = drafts.map((draft) => commandLineOutput(draft, args));
  // Only the files offered take names.
  const names = expectedNames(drafts.filter((draft, n) => outputs[n].status === 0), extension);
  let named = 0;
  for (const [n, draft] of drafts.entries()) {
    const expected = outputs[n];
    const what = `${path.relative(scratch, draft)} ${args.join(' ')}`;
    if (expected.status !== 0) {
      assert(shown[n].status !== 'exported',
             `${what}: the page exported what the command line refused (${expected.stderr})`);
      continue;
    }
    assert(shown[n].status === 'exported', `${what}: ${shown[n].status} ${JSON.stringify(shown[n].notes)}`);
    const file = await downloader.take(page, 'li[data-result] .result-download', named);
    const name = names[named++];
    assert(file.name === name, `${what}: download named ${file.name}, not ${name}`);
    sameBytes(file.bytes, expected.stdout, what);
  }
  return shown.length;
}

// The members of a zip as Debian's unzip lists them under a Chinese locale, where a name not
// marked as UTF-8 the way it reads is shown in the wrong characters.
function unzipListing(zipPath) {
  const run = spawnSync('unzip', ['-l', zipPath],
                        {env: {...process.env, LC_ALL: 'zh_CN.UTF-8'}, encoding: 'utf8'});
  assert(run.status === 0, `unzip -l: ${run.status} ${run.error || run.stderr}`);
  const rows = run.stdout.split('\n');
  const first = rows.findIndex((row) => row.startsWith('---------')) + 1;
  const last = rows.findIndex((row, n) => n >= first && row.startsWith('---------'));
  return rows.slice(first, last).map((row) => row.replace(/^\s*\d+\s+\S+\s+\S+\s+/, ''));
}

// "Download all" gives one zip of every file offered, dated, whose members have their names
// read alike by Python's zipfile (UTF-8, not cp437), Debian's unzip, and the readers of Info-ZIP's
// Unicode path field; unzipped on Linux they are plain readable files.
async function zipOfShown(page, downloader) {
  const singles = [];
  for (const n of (await page.$$('li[data-result] .result-download')).keys()) {
    singles.push(await downloader.take(page, 'li[data-result] .result-download', n));
  }
  const zip = await downloader.take(page, '#download-all');
  const zipPath = path.join(scratch, 'all.zip');
  fs.writeFileSync(zipPath, zip.bytes);
  // Python's zipfile checks each member's CRC as it reads it.
  const listing = JSON.parse(execFileSync('python3', ['-c', `
import json, struct, sys, zipfile, zlib
def unicode_path(extra, name):
    while len(extra) >= 4:
        tag, size = struct.unpack('<HH', extra[:4])
        if tag == 0x7075:
            version, crc = struct.unpack('<BI', extra[4:9])
            field_name = extra[9:4 + size].decode('utf-8')
            return field_name if version == 1 and crc == zlib.crc32(name.encode('utf-8')) else None
        extra = extra[4 + size:]
    return None
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    print(json.dumps([[i.filename, z.read(i).hex(), unicode_path(i.extra, i.filename),
                       i.external_attr >> 16] for i in z.infolist()]))`, zipPath]));
  assert(listing.length === singles.length, `${listing.length} members, ${singles.length} files`);
  const listed = unzipListing(zipPath);
  assert(JSON.stringify(listed) === JSON.stringify(singles.map((file) => file.name)),
         `unzip -l lists ${listed.join(', ')}`);
  for (const [n, [name, hex, unicodePath, mode]] of listing.entries()) {
    assert(name === singles[n].name, `member ${name}, file ${singles[n].name}`);
    assert(unicodePath === name, `the Unicode path field of ${name} holds ${unicodePath}`);
    assert(mode === 0o100644, `${name} unzips with mode ${mode.toString(8)}`);
    sameBytes(Buffer.from(hex, 'hex'), singles[n].bytes, name);
  }
  assert(zip.name === `${DATED}.zip`, `the zip is named ${zip.name}`);
  return `${listing.length} members: ${listed.join(', ')}`;
}

// A format the page's list lacks is a failure, not a choice left as it was.
async function setFormat(page, format) {
  const chosen = await page.select('#format', format);
  assert(chosen.length === 1 && chosen[0] === format, `the page offers no format ${format}`);
}

// Whether the core writes a format's files with a byte-order mark 'never' (it refuses --bom),
// 'always', or when asked ('optional').
function byteOrderMarkOf(format) {
  const sample = path.join(REPO, 'samples/draft_content.json');
  if (commandLineOutput(sample, ['--format', format, '--bom']).status === 2) return 'never';
  const plain = commandLineOutput(sample, ['--format', format]).stdout;
  return plain.subarray(0, 3).equals(Buffer.from([0xef, 0xbb, 0xbf])) ? 'always' : 'optional';
}

async function everyFormatAndOptionSet(browser, pageUrl, seen, downloader) {
  const drafts = singleDrafts();
  const page = await openPage(browser, pageUrl, 'en', seen);
  let compared = 0;
  await check(`every format of ${drafts.length} drafts as the command line writes it`, async () => {
    await exportedAfter(page, () => upload(page, '#file-input', ...drafts));
    for (const format of FORMATS) {
      const shown = await exportedAfter(page, () => setFormat(page, format));
      compared += await compareRun(page, downloader, drafts, ['--format', format], format, shown);
    }
    return `${compared} files`;
  });
  await check('download all: a zip of the files shown', async () => {
    if ((await shownResults(page)).length === 0) {
      await exportedAfter(page, () => upload(page, '#file-input', ...drafts));
    }
    await exportedAfter(page, () => setFormat(page, 'srt'));
    return zipOfShown(page, downloader);
  });
  await page.close();
  for (const options of OPTION_SETS) {
    await check(`option set "${options.name}" in every format`, async () => {
      const fresh = await openPage(browser, pageUrl, 'en', seen);
      try {
        await options.set(fresh);
        await exportedAfter(fresh, () => upload(fresh, '#file-input', ...drafts));
        let count = 0;
        for (const format of FORMATS) {
          const shown = await exportedAfter(fresh, () => setFormat(fresh, format));
          // A byte-order mark the format cannot have is neither offered nor sent.
          const args = byteOrderMarkOf(format) === 'never' ?
              options.args.filter((arg) => arg !== '--bom') : options.args;
          count += await compareRun(fresh, downloader, drafts, ['--format', format, ...args],
                                    format, shown);
        }
        return `${count} files`;
      } finally {
        await fresh.close();
      }
    });
  }
}

// A folder's files as a tree for the page: {name, files: [{name, base64, modified}], folders}.
function folderTree(folder) {
  const tree = {name: path.basename(folder), files: [], folders: []};
  for (const entry of fs.readdirSync(folder, {withFileTypes: true})) {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) {
      tree.folders.push(folderTree(full));
    } else {
      tree.files.push({name: entry.name, base64: fs.readFileSync(full).toString('base64'),
                       modified: fs.statSync(full).mtimeMs});
    }
  }
  return tree;
}

// Drops a folder on the page. Chrome cannot read a folder dropped through the DevTools
// protocol, so the page's folder walk is given entries that behave as the browser's
// FileSystemDirectoryEntry does, including readEntries handing the entries out in batches.
async function dropFolder(page, folder) {
  await page.evaluate((tree) => {
    const fileEntry = (node, parent) => {
      const bytes = Uint8Array.from(atob(node.base64), (c) => c.charCodeAt(0));
      const file = new File([bytes], node.name, {lastModified: node.modified});
      return {name: node.name, fullPath: parent + '/' + node.name, isFile: true,
              isDirectory: false, file: (done) => setTimeout(() => done(file))};
    };
    const folderEntry = (node, parent) => {
      const fullPath = parent + '/' + node.name;
      const children = () => [...node.folders.map((sub) => folderEntry(sub, fullPath)),
                              ...node.files.map((sub) => fileEntry(sub, fullPath))];
      return {name: node.name, fullPath, isFile: false, isDirectory: true,
              createReader: () => {
                const left = children();
                return {readEntries: (done) => setTimeout(() => done(left.splice(0, 2)))};
              }};
    };
    draftsFromDrop([{folder: folderEntry(tree, '')}]).then(useDrafts);
  }, folderTree(folder));
}

// Drops files on the drop zone as a person does, through the DevTools protocol.
async function dropFiles(page, files) {
  const box = await (await page.$('#drop-zone')).boundingBox();
  const client = await page.createCDPSession();
  const at = {x: box.x + box.width / 2, y: box.y + box.height / 2};
  const data = {items: [], files, dragOperationsMask: 1};
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await client.send('Input.dispatchDragEvent', {type, ...at, data});
  }
}

// A project folder holding draft_content.json and draft_info.json of different captions, one
// changed after the other: the newer is the draft, as on the disk.
function bothDrafts(newer) {
  const folder = path.join(scratch, 'both', newer.replace('.json', '-newer'));
  fs.mkdirSync(folder, {recursive: true});
  const sources = {
    'draft_content.json': path.join(REPO, 'samples/draft_content.json'),
    'draft_info.json': path.join(FIXTURES, 'timeline-project/Timelines',
                                 '0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0/draft_info.json'),
  };
  for (const [name, source] of Object.entries(sources)) {
    const target = path.join(folder, name);
    fs.copyFileSync(source, target);
    const when = new Date(name === newer ? '2026-12-02T10:00:00Z' : '2026-12-01T10:00:00Z');
    fs.utimesSync(target, when, when);
  }
  return folder;
}

// A folder of the editor's: the project with Timelines gives its main timeline's draft, and a
// drafts folder gives each of its projects.
async function folders(browser, pageUrl, seen, downloader) {
  const timelineProject = path.join(FIXTURES, 'timeline-project');
  const everyProject = ['8F4C3D1A-0B7E-4E5F-9A12-3C4D5E6F7A8B', 'old', 'timeline-project',
                        'unlisted', '加密项目'].map((name) => path.join(FIXTURES, name));
  const ways = {
    chosen: (page, folder) => upload(page, '#folder-input', folder),
    dropped: dropFolder,
  };
  const cases = [];
  for (const way of Object.keys(ways)) {
    cases.push({name: `a project folder with Timelines, ${way}`, way, folder: timelineProject,
                projects: [timelineProject]});
    // In FCPXML, which names each project inside the file as the command line does.
    cases.push({name: `a drafts folder, ${way}`, way, folder: FIXTURES, projects: everyProject,
                format: 'fcpxml'});
    for (const newer of ['draft_content.json', 'draft_info.json']) {
      const folder = bothDrafts(newer);
      cases.push({name: `a project with both drafts, ${newer} the newer, ${way}`, way, folder,
                  projects: [folder]});
    }
  }
  for (const folderCase of cases) {
    await check(folderCase.name, async () => {
      const page = await openPage(browser, pageUrl, 'en', seen);
      try {
        const format = folderCase.format || 'srt';
        await setFormat(page, format);
        const shown = await exportedAfter(page, () => ways[folderCase.way](page, folderCase.folder));
        assert(shown.length === folderCase.projects.length,
               `${shown.length} results: ${shown.map((r) => r.name).join(', ')}`);
        // The page lists projects in the order the browser gives the files; match by name.
        let compared = 0;
        for (const project of folderCase.projects) {
          const expected = commandLineOutput(project, ['--format', format]);
          const n = shown.findIndex((result) => result.name.startsWith(expectedProjectName(project)));
          assert(n >= 0, `no result for ${project}: ${shown.map((r) => r.name).join(', ')}`);
          if (expected.status !== 0) {
            assert(shown[n].status === 'refused', `${project}: ${shown[n].status}`);
            continue;
          }
          const file = await downloader.take(page, 'li[data-result] .result-download', n);
          sameBytes(file.bytes, expected.stdout, project);
          compared++;
        }
        if (folderCase.folder === timelineProject) {
          const text = shown[0].rows.join('\n');
          assert(text.includes('大家好我是汪星海老师') && !text.includes('stale'),
                 `the preview is not the main timeline's: ${text}`);
        }
        return `${compared} files`;
      } finally {
        await page.close();
      }
    });
  }
  await check('dropped draft files export as chosen ones do', async () => {
    // Of different names: Chrome renames the second of two dropped files of one name.
    const drafts = singleDrafts().filter(
        (draft, n, all) => all.findIndex((d) => path.basename(d) === path.basename(draft)) === n);
    const page = await openPage(browser, pageUrl, 'en', seen);
    try {
      await setFormat(page, 'vtt');
      const shown = await exportedAfter(page, () => dropFiles(page, drafts));
      return `${await compareRun(page, downloader, drafts, ['--format', 'vtt'], 'vtt', shown)} files`;
    } finally {
      await page.close();
    }
  });
}

// The name the editor shows for a fixture project: its draft_meta_info.json's, else the folder's.
function expectedProjectName(folder) {
  try {
    return JSON.parse(fs.readFileSync(path.join(folder, 'draft_meta_info.json'), 'utf8')).draft_name;
  } catch {
    return path.basename(folder);
  }
}

async function encryptedDraft(browser, pageUrl, seen) {
  const draft = path.join(FIXTURES, '加密项目', 'draft_content.json');
  for (const language of ['en', 'zh']) {
    await check(`an encrypted draft shows the command line's advice (${language})`, async () => {
      // Beside the draft, so that the command line names it as the page does.
      const expected =
          commandLineOutput(path.basename(draft), [], language, path.dirname(draft));
      assert(expected.status === 1, `the command line exits ${expected.status}`);
      const problems = expected.stderr.split('\n').filter((line) => line.startsWith('tekora-export: '))
                           .map((line) => sentence(line.replace(/^tekora-export: /, '')));
      assert(problems.some((line) => /encrypt|加密/.test(line)), `no advice: ${expected.stderr}`);
      const page = await openPage(browser, pageUrl, language, seen);
      try {
        const [shown] = await exportedAfter(page, () => upload(page, '#file-input', draft));
        assert(shown.status === 'refused', `status ${shown.status}`);
        for (const problem of problems) {
          assert(shown.notes.some((note) => note.problem && note.text === problem),
                 `notes ${JSON.stringify(shown.notes)} lack "${problem}"`);
        }
        assert(shown.download === null, 'a refused draft offers a download');
      } finally {
        await page.close();
      }
    });
  }
}

// The settings the core would refuse together are not offered: the byte-order mark as each
// format has it, the person's choice kept for the formats that leave it to them.
async function settingsOffered(browser, pageUrl, seen) {
  await check('the byte-order mark is offered as each format has it', async () => {
    const page = await openPage(browser, pageUrl, 'en', seen);
    try {
      await openMore(page);
      await page.click('#bom');
      const states = [];
      for (const format of FORMATS) {
        await setFormat(page, format);
        const state = await page.$eval('#bom', (box) => ({disabled: box.disabled,
                                                          checked: box.checked}));
        const mark = byteOrderMarkOf(format);
        const expected = {never: {disabled: true, checked: false},
                          always: {disabled: true, checked: true},
                          optional: {disabled: false, checked: true}}[mark];
        assert(state.disabled === expected.disabled && state.checked === expected.checked,
               `${format} (${mark}): ${JSON.stringify(state)}`);
        states.push(`${format} ${mark}`);
      }
      return states.join(', ');
    } finally {
      await page.close();
    }
  });
}

// ---- what the editor plays ----

// Drafts in the editor's shape, as small as each case needs.
const textMaterial = (id, caption, fields = {}) =>
  ({id, content: JSON.stringify({text: caption}), ...fields});
const range = (start, duration) => ({start, duration});
const textTrack = (...segments) => ({type: 'text', segments: segments.map(
    ([id, start, duration]) => ({material_id: id, target_timerange: range(start, duration)}))});
const editorDraft = (texts, tracks, drafts = []) =>
  ({duration: 60000000, materials: {drafts, texts, videos: []}, tracks});

function writeJson(file, value) {
  fs.mkdirSync(path.dirname(file), {recursive: true});
  fs.writeFileSync(file, typeof value === 'string' ? value : JSON.stringify(value));
  return file;
}

// Recognised captions with their words (one a space, one of no length) beside a title typed with
// the text tool.
function kindsDraft() {
  const words = {text: ['young', ' ', 'people,', 'again', 'now'],
                 start_time: [0, 400, 500, 900, 900], end_time: [400, 400, 900, 900, 1500]};
  return writeJson(path.join(scratch, 'kinds', 'draft_content.json'), editorDraft(
      [textMaterial('a', 'young people, again now',
                    {type: 'subtitle', add_type: 1, recognize_task_id: 'task', words}),
       textMaterial('b', 'a title', {type: 'text', add_type: 0})],
      [textTrack(['a', 1000000, 2000000]), textTrack(['b', 1200000, 3000000])]));
}

// A project whose captions sit in a compound clip's nested draft, a file of its subdraft folder,
// and an encrypted project with the editor's plaintext copy beside it.
function editorProjects() {
  const root = path.join(scratch, 'editor-projects');
  const compound = path.join(root, 'compound');
  const nested = editorDraft([textMaterial('n1', 'nested one'), textMaterial('n2', 'nested two')],
                             [textTrack(['n1', 0, 1000000], ['n2', 2000000, 1000000])]);
  writeJson(path.join(compound, 'subdraft', 'N1', 'draft_content.json'), nested);
  const clip = {type: 'video', segments: [{
    material_id: 'video-N1', extra_material_refs: ['N1'], speed: 1.0,
    source_timerange: range(0, 3000000), target_timerange: range(10000000, 3000000)}]};
  writeJson(path.join(compound, 'draft_content.json'), editorDraft(
      [textMaterial('own', 'own caption')], [textTrack(['own', 0, 500000]), clip],
      [{id: 'N1', combination_id: 'C-N1', type: 'combination',
        draft_file_path: 'subdraft/N1/draft_content.json'}]));
  const encrypted = path.join(root, 'encrypted');
  writeJson(path.join(encrypted, 'draft_content.json'),
            'U2FsdGVkX1+lKzBhYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0NTY3ODk='.repeat(40));
  writeJson(path.join(encrypted, 'template.tmp'),
            editorDraft([textMaterial('c', 'from the copy')], [textTrack(['c', 0, 1000000])]));
  return {root, projects: [compound, encrypted]};
}

async function chooseInPage(page, id, value) {
  await page.select('#' + id, value);
}

async function editorCaptions(browser, pageUrl, seen, downloader) {
  const draft = kindsDraft();
  const cases = [
    {settings: [['only', 'captions']], args: ['--only', 'captions'], formats: ['srt', 'txt']},
    {settings: [['only', 'text']], args: ['--only', 'text'], formats: ['srt', 'json']},
    {settings: [['words', 'words']], args: ['--words'], formats: ['srt', 'json']},
    {settings: [['words', 'karaoke']], args: ['--karaoke'], formats: ['ass', 'vtt', 'lrc']},
  ];
  for (const {settings, args, formats} of cases) {
    await check(`${args.join(' ')} as the command line writes it`, async () => {
      const page = await openPage(browser, pageUrl, 'en', seen);
      try {
        for (const [id, value] of settings) await chooseInPage(page, id, value);
        await exportedAfter(page, () => upload(page, '#file-input', draft));
        let count = 0;
        for (const format of formats) {
          const shown = await exportedAfter(page, () => setFormat(page, format));
          count += await compareRun(page, downloader, [draft], ['--format', format, ...args],
                                    format, shown);
        }
        return `${count} files`;
      } finally {
        await page.close();
      }
    });
  }
  await check('word timings are offered as each format has them', async () => {
    const page = await openPage(browser, pageUrl, 'en', seen);
    try {
      await chooseInPage(page, 'words', 'karaoke');
      const state = () => page.$eval('#words', (select) => ({
        disabled: select.disabled, value: select.value,
        karaoke: !select.querySelector('option[value="karaoke"]').disabled}));
      const seenStates = {};
      for (const format of ['srt', 'txt', 'ass']) {
        await setFormat(page, format);
        seenStates[format] = await state();
      }
      const expected = {srt: {disabled: false, value: '', karaoke: false},
                        txt: {disabled: true, value: '', karaoke: false},
                        ass: {disabled: false, value: 'karaoke', karaoke: true}};
      assert(JSON.stringify(seenStates) === JSON.stringify(expected),
             `states ${JSON.stringify(seenStates)}`);
    } finally {
      await page.close();
    }
  });
  const {root, projects} = editorProjects();
  const ways = {chosen: (page, folder) => upload(page, '#folder-input', folder),
                dropped: dropFolder};
  for (const way of Object.keys(ways)) {
    await check(`compound clips and plaintext copies of a drafts folder, ${way}`, async () => {
      const page = await openPage(browser, pageUrl, 'en', seen);
      try {
        await setFormat(page, 'srt');
        const shown = await exportedAfter(page, () => ways[way](page, root));
        assert(shown.length === projects.length,
               `${shown.length} results: ${shown.map((r) => r.name).join(', ')}`);
        for (const project of projects) {
          const expected = commandLineOutput(project, ['--format', 'srt']);
          assert(expected.status === 0, `the command line exits ${expected.status}`);
          const n = shown.findIndex((result) => result.name.startsWith(path.basename(project)));
          assert(n >= 0 && shown[n].status === 'exported',
                 `${project}: ${JSON.stringify(shown[n])}`);
          const file = await downloader.take(page, 'li[data-result] .result-download', n);
          sameBytes(file.bytes, expected.stdout, project);
        }
        const copyNoted = shown.some((result) =>
            result.notes.some((note) => note.text.includes('template.tmp')));
        assert(copyNoted, `no note names the copy: ${JSON.stringify(shown.map((r) => r.notes))}`);
        return shown.map((result) => result.rows.join(' | ')).join('; ');
      } finally {
        await page.close();
      }
    });
  }
}

// A caption that a spreadsheet would take for a formula: the CSV cell gets a single quote, or
// with "CSV cells as typed" none; offered for CSV alone.
async function formulaCells(browser, pageUrl, seen, downloader) {
  await check('CSV cells that start like a formula, guarded or as typed', async () => {
    const draft = path.join(scratch, 'formulas', 'draft_content.json');
    fs.mkdirSync(path.dirname(draft), {recursive: true});
    const texts = ['=1+2', '- Where are you?', '@SUM(1)', 'plain'];
    fs.writeFileSync(draft, JSON.stringify({
      materials: {texts: texts.map((text, n) => ({id: `t${n}`, content: text}))},
      tracks: [{type: 'text', segments: texts.map((text, n) => ({
        material_id: `t${n}`, target_timerange: {start: n * 1000000, duration: 900000}}))}],
    }));
    const page = await openPage(browser, pageUrl, 'en', seen);
    try {
      await openMore(page);
      const offered = [];
      for (const format of FORMATS) {
        await setFormat(page, format);
        if (!(await page.$eval('#csv-raw', (box) => box.disabled))) offered.push(format);
      }
      assert(JSON.stringify(offered) === '["csv"]', `offered for ${offered.join(', ')}`);
      await setFormat(page, 'csv');
      const shown = await exportedAfter(page, () => upload(page, '#file-input', draft));
      await compareRun(page, downloader, [draft], ['--format', 'csv'], 'csv', shown);
      const raw = await exportedAfter(page, () => page.click('#csv-raw'));
      await compareRun(page, downloader, [draft], ['--format', 'csv', '--csv-raw'], 'csv', raw);
      const guarded = commandLineOutput(draft, ['--format', 'csv']).stdout.toString('utf8');
      assert(guarded.includes(",'=1+2\r\n") && guarded.includes(",'- Where are you?\r\n"),
             `the command line's cells: ${guarded}`);
      return 'guarded, then as typed';
    } finally {
      await page.close();
    }
  });
}

// A value the core refuses: the result says so with the core's reason, in the page's language,
// naming the setting as the page shows it, never by the command line's option.
async function refusedOptions(browser, pageUrl, seen) {
  const draft = path.join(REPO, 'samples/draft_content.json');
  const cases = [];
  for (const language of ['en', 'zh']) {
    cases.push({id: 'offset', option: '--offset', value: 'abc', language},
               {id: 'max-chars', option: '--max-chars', value: '0', language},
               {id: 'min-gap', option: '--min-gap', value: '-1', language});
  }
  for (const {id, option, value, language} of cases) {
    await check(`${option} ${value} is refused in the page's words (${language})`, async () => {
      const expected = commandLineOutput(draft, [option, value], language);
      assert(expected.status === 2, `the command line exits ${expected.status}`);
      const page = await openPage(browser, pageUrl, language, seen);
      try {
        await openMore(page);
        const label = await page.$eval(`label[for="${id}"]`, (element) => element.textContent);
        const line = expected.stderr.split('\n')[0].replace(/^tekora-export: /, '');
        assert(line.includes(option), `the command line's problem does not name ${option}: ${line}`);
        const reason = line.replace(option, label);
        await page.click('#' + id);
        await page.keyboard.type(value);
        const [shown] = await exportedAfter(page, () => upload(page, '#file-input', draft));
        assert(shown.status === 'usage', `status ${shown.status}`);
        assert(shown.notes.some((note) => note.problem && note.text === sentence(reason)),
               `notes ${JSON.stringify(shown.notes)} lack "${sentence(reason)}"`);
        assert(!shown.notes.some((note) => /--[a-z]/.test(note.text)),
               `a note names an option: ${JSON.stringify(shown.notes)}`);
        assert(shown.download === null, 'refused options offer a download');
        return sentence(reason);
      } finally {
        await page.close();
      }
    });
  }
}

// A text alone begins a sentence on the page.
function sentence(text) {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

// Drafts the core refuses, or fails on: the result shows why in sight (not folded away in its
// log), as the command line says it (run beside the draft, as the page names it), and never by
// the page's own paths.
async function refusedDrafts(browser, pageUrl, seen) {
  const cases = [
    {name: 'a package.json', bytes: '{"name":"tekora-page","version":"1.0.0"}'},
    {name: 'text that is not JSON', bytes: 'captions, one a line\n'},
    {name: 'a JSON array', bytes: '[{"materials":{"texts":[]}}]'},
    {name: 'an empty file', bytes: ''},
    {name: 'bytes that are not UTF-8', bytes: Buffer.from('{"name":"\xff\xfe"}', 'latin1')},
  ];
  for (const [n, refused] of cases.entries()) {
    for (const language of ['en', 'zh']) {
      await check(`${refused.name}: the result shows why (${language})`, async () => {
        const folder = path.join(scratch, 'refused', String(n));
        const draft = path.join(folder, refused.name === 'a package.json' ? 'package.json' :
                                                                             'draft_content.json');
        fs.mkdirSync(folder, {recursive: true});
        fs.writeFileSync(draft, refused.bytes);
        const expected = commandLineOutput(path.basename(draft), [], language, folder);
        const page = await openPage(browser, pageUrl, language, seen);
        try {
          await exportedAfter(page, () => upload(page, '#file-input', draft));
          const [result] = await page.$$eval('li[data-result]', (items) => items.map((item) => ({
            status: item.dataset.status,
            text: item.innerText,
            visible: [...item.querySelectorAll('.note, .log pre')]
                         .filter((element) => element.checkVisibility())
                         .map((element) => element.textContent).join('\n'),
          })));
          assert(!result.text.includes('/in/'), `the page's own path shows: ${result.text}`);
          if (expected.status === 0) {
            assert(result.status === 'exported', `the command line exported it: ${result.status}`);
            return 'exported, as by the command line';
          }
          assert(result.status !== 'exported', `the command line refused it: ${expected.stderr}`);
          const reason = sentence(expected.stderr.trim().split('\n').pop()
                                      .replace(/^tekora-export: /, ''));
          assert(result.visible.includes(reason),
                 `"${reason}" is not in sight; shown: ${JSON.stringify(result.visible)}`);
          return reason;
        } finally {
          await page.close();
        }
      });
    }
  }
}

// What a download is named: the project's name when the page knows it (the draft's own name, a
// chosen folder's project), else the time the drafts were chosen; and "Download all" of a drafts
// folder's projects, named in Chinese.
async function downloadNames(browser, pageUrl, seen, downloader) {
  const sample = path.join(REPO, 'samples/draft_content.json');
  const named = path.join(scratch, 'named', 'draft_content.json');
  fs.mkdirSync(path.dirname(named), {recursive: true});
  fs.writeFileSync(named, JSON.stringify({...JSON.parse(fs.readFileSync(sample, 'utf8')),
                                          name: '旅行 Vlog'}));
  const refused = path.join(scratch, 'not-json', 'draft_content.json');
  fs.mkdirSync(path.dirname(refused), {recursive: true});
  fs.writeFileSync(refused, 'not JSON');
  // Names Windows or macOS would take for one file: the core's case folding (final sigma too)
  // and its composed normal form number the second, as the command line's batch does.
  const sameFile = ['ας', 'ασ', 'caf\u00e9', 'cafe\u0301'].map((name, n) => {
    const file = path.join(scratch, 'same-file', String(n), 'draft_content.json');
    fs.mkdirSync(path.dirname(file), {recursive: true});
    fs.writeFileSync(file, JSON.stringify({...JSON.parse(fs.readFileSync(sample, 'utf8')), name}));
    return file;
  });
  const cases = [
    {name: 'a draft that names itself', input: '#file-input', paths: [named],
     names: ['旅行 Vlog.srt']},
    {name: 'names one file on Windows or macOS', input: '#file-input', paths: sameFile,
     names: ['ας.srt', 'ασ (2).srt', 'caf\u00e9.srt', 'cafe\u0301 (2).srt']},
    {name: "the editor's draft named nowhere, after one refused", input: '#file-input',
     paths: [refused, sample, named], names: [`${DATED}.srt`, '旅行 Vlog.srt']},
    {name: 'a project folder', input: '#folder-input',
     paths: [path.join(FIXTURES, '8F4C3D1A-0B7E-4E5F-9A12-3C4D5E6F7A8B')],
     names: [`${expectedProjectName(path.join(FIXTURES, '8F4C3D1A-0B7E-4E5F-9A12-3C4D5E6F7A8B'))}.srt`]},
  ];
  for (const {name, input, paths, names} of cases) {
    await check(`download name: ${name}`, async () => {
      const page = await openPage(browser, pageUrl, 'en', seen);
      try {
        await setFormat(page, 'srt');
        await exportedAfter(page, () => upload(page, input, ...paths));
        const got = [];
        const links = await page.$$('li[data-result] .result-download');
        for (const n of links.keys()) {
          got.push((await downloader.take(page, 'li[data-result] .result-download', n)).name);
        }
        // The browser may compose a download's name: the numbers are what tell the files apart.
        const composed = (list) => JSON.stringify(list.map((file) => file.normalize('NFC')));
        assert(composed(got) === composed(names), `downloads ${JSON.stringify(got)}`);
        return got.join(', ');
      } finally {
        await page.close();
      }
    });
  }
  await check("download all: a drafts folder's Chinese names in the zip", async () => {
    const page = await openPage(browser, pageUrl, 'zh', seen);
    try {
      await setFormat(page, 'srt');
      await exportedAfter(page, () => upload(page, '#folder-input', FIXTURES));
      const detail = await zipOfShown(page, downloader);
      assert(/[\u4e00-\u9fff]/.test(detail), `no Chinese name among ${detail}`);
      return detail;
    } finally {
      await page.close();
    }
  });
}

// A draft of some 650 MB: the core's memory of a page (4 GiB at most) cannot hold it with
// what reading it takes.
function writeHugeDraft(file) {
  const count = 1300000;
  const descriptor = fs.openSync(file, 'w');
  const write = (text) => fs.writeSync(descriptor, text);
  const padding = 'x'.repeat(300);
  const batches = (entry) => {
    for (let first = 0; first < count; first += 10000) {
      const parts = [];
      for (let i = first; i < Math.min(first + 10000, count); i++) parts.push(entry(i));
      write((first ? ',' : '') + parts.join(','));
    }
  };
  write('{"materials":{"texts":[');
  batches((i) => `{"id":"m${i}","type":"text","content":"字幕${i}","padding":"${padding}"}`);
  write(']},"tracks":[{"id":"t","type":"text","segments":[');
  batches((i) => `{"id":"s${i}","material_id":"m${i}",` +
                 `"target_timerange":{"start":${i * 1000000},"duration":1000000}}`);
  write(']}]}');
  fs.closeSync(descriptor);
}

async function tooLargeDraft(browser, pageUrl, seen) {
  await check('a draft the core runs out of memory on says so, and the page goes on', async () => {
    const huge = path.join(scratch, 'huge', 'draft_content.json');
    fs.mkdirSync(path.dirname(huge), {recursive: true});
    writeHugeDraft(huge);
    const page = await openPage(browser, pageUrl, 'en', seen);
    try {
      const [shown] = await exportedAfter(page, () => upload(page, '#file-input', huge));
      assert(shown.status === 'failed', `status ${shown.status}`);
      assert(shown.notes.some((note) => /ran out of memory/.test(note.text)),
             JSON.stringify(shown.notes));
      const sample = path.join(REPO, 'samples/draft_content.json');
      const [after] = await exportedAfter(page, () => upload(page, '#file-input', sample));
      assert(after.status === 'exported', `then ${after.status} ${JSON.stringify(after.notes)}`);
    } finally {
      await page.close();
      fs.unlinkSync(huge);
    }
  });
  await check('a draft larger than a browser can take is refused with a message', async () => {
    const huge = path.join(scratch, 'huge', 'draft_content.json');
    fs.mkdirSync(path.dirname(huge), {recursive: true});
    fs.closeSync(fs.openSync(huge, 'w'));
    fs.truncateSync(huge, Math.round(1.6 * 1024 ** 3));  // sparse: nothing is written
    const page = await openPage(browser, pageUrl, 'en', seen);
    try {
      const [shown] = await exportedAfter(page, () => upload(page, '#file-input', huge));
      assert(shown.status === 'failed', `status ${shown.status}`);
      assert(shown.notes.some((note) => /1\.6 GiB, more than a browser can take/.test(note.text)),
             JSON.stringify(shown.notes));
    } finally {
      await page.close();
      fs.unlinkSync(huge);
    }
  });
}

async function vanishedDraft(browser, pageUrl, seen) {
  await check('a chosen file that can no longer be read says so, and the page goes on', async () => {
    const gone = path.join(scratch, 'gone', 'draft_content.json');
    const page = await openPage(browser, pageUrl, 'en', seen);
    try {
      const [shown] = await exportedAfter(page, () => upload(page, '#file-input', gone));
      assert(shown.status === 'failed', `status ${shown.status}`);
      assert(shown.notes.some((note) => /Could not read .*Choose it again/.test(note.text)),
             JSON.stringify(shown.notes));
      const sample = path.join(REPO, 'samples/draft_content.json');
      const [after] = await exportedAfter(page, () => upload(page, '#file-input', sample));
      assert(after.status === 'exported', `then ${after.status} ${JSON.stringify(after.notes)}`);
    } finally {
      await page.close();
    }
  });
}

async function keyboardAndPhone(browser, pageUrl, seen) {
  await check('the drop zone opens the file chooser from the keyboard', async () => {
    const page = await openPage(browser, pageUrl, 'zh', seen);
    try {
      await page.keyboard.press('Tab');
      const focused = await page.evaluate(() => document.activeElement.id);
      assert(focused === 'drop-zone', `Tab first reaches #${focused}`);
      // Headless Chrome shows the chooser of a clicked file input only now and then: the test
      // sees the click that opens it, and keeps the dialog shut.
      await page.evaluate(() => {
        window.chooserOpened = false;
        document.getElementById('file-input').addEventListener('click', (event) => {
          window.chooserOpened = event.target.multiple && event.target.accept === '.json';
          event.preventDefault();
        });
      });
      await page.keyboard.press('Enter');
      assert(await page.evaluate(() => window.chooserOpened), 'Enter opened no chooser of drafts');
    } finally {
      await page.close();
    }
  });
  await check('a phone-sized screen needs no sideways scrolling', async () => {
    const page = await openPage(browser, pageUrl, 'zh', seen);
    try {
      await page.setViewport({width: 390, height: 844, deviceScaleFactor: 1});
      await exportedAfter(page,
                          () => upload(page, '#file-input', path.join(REPO, 'samples/draft_content.json')));
      await openMore(page);
      const width = await page.evaluate(() => document.documentElement.scrollWidth);
      assert(width <= 390, `the page is ${width} pixels wide`);
    } finally {
      await page.close();
    }
  });
}

async function contentSecurityPolicy(browser, pageUrl, seen) {
  await check('the Content-Security-Policy is declared and in force', async () => {
    const page = await openPage(browser, pageUrl, 'en', seen);
    try {
      const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]',
                                      (meta) => meta.content);
      for (const directive of ["default-src 'none'", "worker-src blob:", "connect-src 'none'",
                               "'wasm-unsafe-eval'"]) {
        assert(policy.includes(directive), `the policy lacks ${directive}: ${policy}`);
      }
      assert(!/unsafe-inline|'unsafe-eval'/.test(policy), `the policy allows too much: ${policy}`);
      const before = await page.evaluate(() => window.cspViolations.length);
      assert(before === 0, `violations while loading: ${before}`);
      const probes = await page.evaluate(async () => {
        const outcome = {};
        const style = document.createElement('style');
        style.textContent = 'body { --probe: injected; }';
        document.head.append(style);
        outcome.style = getComputedStyle(document.body).getPropertyValue('--probe') ? 'applied' :
                                                                                   'blocked';
        window.injected = false;
        const script = document.createElement('script');
        script.textContent = 'window.injected = true';
        document.body.append(script);
        outcome.inline = window.injected ? 'ran' : 'blocked';
        try {
          await fetch(location.href);
          outcome.fetch = 'fetched';
        } catch (error) {
          outcome.fetch = 'blocked';
        }
        return outcome;
      });
      assert(probes.style === 'blocked' && probes.inline === 'blocked' && probes.fetch === 'blocked',
             `not enforced: ${JSON.stringify(probes)}`);
    } finally {
      await page.close();
    }
  });
}

// ---- main ----

async function main() {
  const pageDir = process.argv[2];
  if (!pageDir) {
    console.error('usage: node tests/web/page_test.mjs PAGE_DIR');
    process.exit(2);
  }
  const pageUrl = pathToFileURL(path.resolve(pageDir, 'tekora.html')).href;
  assert(fs.existsSync(fileURLToPath(pageUrl)), `no ${pageUrl}`);
  assert(fs.existsSync(TEKORA_EXPORT), `no ${TEKORA_EXPORT} (set TEKORA_EXPORT)`);
  if (!fs.existsSync(path.join(SHARED, 'drafts'))) {
    console.log(`note: no real drafts in ${SHARED}; the repository's own drafts only`);
  }
  const seen = {requests: [], csp: [], errors: []};
  const browser = await launch();
  try {
    const downloader = new Downloads(browser);
    await downloader.start();
    await everyFormatAndOptionSet(browser, pageUrl, seen, downloader);
    await folders(browser, pageUrl, seen, downloader);
    await encryptedDraft(browser, pageUrl, seen);
    await settingsOffered(browser, pageUrl, seen);
    await formulaCells(browser, pageUrl, seen, downloader);
    await editorCaptions(browser, pageUrl, seen, downloader);
    await refusedOptions(browser, pageUrl, seen);
    await refusedDrafts(browser, pageUrl, seen);
    await downloadNames(browser, pageUrl, seen, downloader);
    await tooLargeDraft(browser, pageUrl, seen);
    await vanishedDraft(browser, pageUrl, seen);
    await keyboardAndPhone(browser, pageUrl, seen);
    await check('no request beyond the page itself, blob: and data:', async () => {
      const outside = seen.requests.filter((url) => url !== pageUrl && !/^(blob|data):/.test(url));
      assert(seen.requests.length > 0, 'no request was recorded at all');
      assert(outside.length === 0, `requested: ${[...new Set(outside)].join(', ')}`);
      return `${seen.requests.length} requests`;
    });
    await check('no CSP violation and no script error while in use', async () => {
      assert(seen.csp.length === 0, seen.csp.join('\n'));
      assert(seen.errors.length === 0, seen.errors.join('\n'));
    });
    // Last: its probes cause violations on purpose.
    await contentSecurityPolicy(browser, pageUrl, seen);
  } finally {
    await browser.close();
    fs.rmSync(scratch, {recursive: true, force: true});
  }
  const count = (outcome) => results.filter((r) => r === outcome).length;
  console.log(`${count('passed')} passed, ${count('failed')} failed, ${count('skipped')} skipped`);
  process.exit(count('failed') > 0 ? 1 : 0);
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
