'use strict';
// The page: gathers drafts (chosen, dropped or a folder), has the worker export each with the
// options set, and shows and offers the results. Downloads are the core's bytes, never text.

const LANGUAGE = pageLanguage(navigator.languages || [navigator.language]);
// Past this a draft is not even read; a smaller one that still does not fit in the core's 4 GiB
// is told by the core's own out-of-memory report.
const LARGEST_DRAFT = 1.5 * 1024 * 1024 * 1024;
const PREVIEW_LINES = 500;
const DRAFT_NAMES = new Set(['draft_content.json', 'draft_info.json']);
const PROJECT_FILES = new Set(['draft_content.json', 'draft_info.json', 'draft_meta_info.json']);
// Beside a draft the editor has encrypted, its plaintext copies, which the core reads instead.
const COPY_NAMES = new Set(['draft_content.json.bak', 'draft_info.json.bak', 'template-2.tmp',
                            'template.tmp', 'template.json', 'template.json.bak']);
// A compound clip's nested draft: subdraft/<clip>/draft_content.json in the project folder.
const NESTED_FOLDER = 'subdraft';
const FOLDER_DEPTH = 4;  // a drafts folder / project / Timelines / timeline / draft_info.json
// The settings: each control, the command line's option it sets, and its label's text, by which
// the core's problems with a value name the setting.
const SETTINGS = [
  {id: 'format', option: '--format', label: 'format'},
  {id: 'captions', option: '--captions', label: 'captions'},
  {id: 'only', option: '--only', label: 'only'},
  {id: 'words', choices: {words: '--words', karaoke: '--karaoke'}, label: 'words'},
  {id: 'pair-tracks', option: '--pair-tracks', label: 'pairTracks'},
  {id: 'max-chars', option: '--max-chars', label: 'maxChars'},
  {id: 'max-lines', option: '--max-lines', label: 'maxLines'},
  {id: 'min-gap', option: '--min-gap', label: 'minGap'},
  {id: 'offset', option: '--offset', label: 'offset'},
  {id: 'snap', option: '--snap', label: 'snap'},
  {id: 'bom', option: '--bom', label: 'bom'},
  {id: 'csv-raw', option: '--csv-raw', label: 'csvRaw'},
];

const $ = (id) => document.getElementById(id);
const t = (key, ...values) => textOf(LANGUAGE, key, ...values);

let drafts = [];
let results = [];
let worker = null;
let workerUrl = null;
let pending = new Map();  // export id -> {resolve, onStage}
let nextExportId = 1;
let runToken = 0;
let running = false;
let revealResults = false;
let bomChosen = false;  // the person's choice, kept while a format decides the mark itself
let wordsChosen = '';  // likewise, while a format without karaoke rules out that choice

// ---- texts ----

function fillTexts(root) {
  for (const element of root.querySelectorAll('[data-text]')) {
    element.textContent = t(element.dataset.text);
  }
}

function applyTexts() {
  document.documentElement.lang = LANGUAGE === 'zh' ? 'zh-CN' : 'en';
  document.title = t('title');
  fillTexts(document);
  $('footer').textContent = t('footer', document.body.dataset.version || '');
}

// ---- the worker ----

function startWorker() {
  const source = $('worker-source').textContent;
  if (workerUrl) URL.revokeObjectURL(workerUrl);
  workerUrl = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
  worker = new Worker(workerUrl);
  worker.onmessage = (event) => onWorkerMessage(event.data);
  worker.onerror = (event) => {
    event.preventDefault();
    failAllPending(event.message || 'error', /memory/i.test(event.message || ''));
    worker.terminate();
    startWorker();
  };
}

function failAllPending(message, outOfMemory) {
  for (const [id, waiter] of pending) waiter.resolve({type: 'error', id, message, outOfMemory});
  pending.clear();
}

function onWorkerMessage(message) {
  if (message.type === 'formats') {
    showFormats(message.formats);
    return;
  }
  if (message.type === 'warm') {
    document.body.dataset.engine = 'warm';  // for the benchmark: a user's first export from now
    return;
  }
  if (message.type === 'error' && message.id === undefined) {
    showMessage(t('workerFailed', message.message));  // the core would not start
    return;
  }
  const waiter = pending.get(message.id);
  if (!waiter) return;
  if (message.type === 'stage') {
    waiter.onStage(message.stage);
  } else {
    pending.delete(message.id);
    waiter.resolve(message);
  }
}

function exportInWorker(draft, args, onStage) {
  const id = nextExportId++;
  return new Promise((resolve) => {
    pending.set(id, {resolve, onStage});
    worker.postMessage({type: 'export', id, target: draft.target, files: draft.files, args,
                        settingNames: settingNames(),
                        language: LANGUAGE, nameHint: draft.nameHint});
  });
}

// ---- options ----

// Each option the page may send, with its setting's label, by which the core names it.
function settingNames() {
  return SETTINGS.flatMap(({option, choices, label}) =>
      (choices ? Object.values(choices) : [option]).map((flag) => [flag, t(label)]));
}

function showFormats(formats) {
  const select = $('format');
  for (const format of formats) {
    const option = document.createElement('option');
    option.value = format.name;
    option.textContent = format.name.toUpperCase() + ' (.' + format.extension + ')';
    option.dataset.help = format.help;
    option.dataset.extension = format.extension;
    option.dataset.byteOrderMark = format.byteOrderMark;
    option.dataset.timed = String(format.timed);
    option.dataset.karaoke = String(format.karaoke);
    option.dataset.guardsFormulas = String(format.guardsFormulas);
    select.append(option);
  }
  showFormatHelp();
  updateAvailability();
  setState('idle');
}

function showFormatHelp() {
  const option = $('format').selectedOptions[0];
  $('format-help').textContent = option ? sentence(option.dataset.help) : '';
}

function isClassic() {
  return $('captions').value === 'classic';
}

// The core refuses the timeline's options with classic captions, the lines per cue without a
// line length, a byte-order mark for a format without one, the words' times for a format without
// times, karaoke for one that cannot show it and raw cells for a format that is not a
// spreadsheet's: such controls are disabled, and never sent, rather than refused later. What a
// format's files can have is the core's formats table's.
function updateAvailability() {
  $('captions-help').textContent = t(isClassic() ? 'captionsClassicHelp' : 'captionsAutoHelp');
  for (const control of document.querySelectorAll('[data-timeline]')) {
    control.disabled = isClassic();
  }
  if (!isClassic() && $('max-chars').value.trim() === '') $('max-lines').disabled = true;
  updateMarkAvailability();
  updateWordsAvailability();
}

function updateMarkAvailability() {
  const format = $('format').selectedOptions[0];
  const mark = format ? format.dataset.byteOrderMark : 'optional';
  $('bom').disabled = mark !== 'optional';
  $('bom').checked = mark === 'always' || (mark === 'optional' && bomChosen);
  $('bom-help').textContent = {never: t('bomNever'), always: t('bomAlways')}[mark] || '';
  $('bom-help').hidden = mark === 'optional';
  // Only a spreadsheet's format neutralises cells that start like a formula.
  $('csv-raw').disabled = !format || format.dataset.guardsFormulas !== 'true';
}

function updateWordsAvailability() {
  const format = $('format').selectedOptions[0];
  const timed = !format || format.dataset.timed === 'true';
  const karaoke = !format || format.dataset.karaoke === 'true';
  if (!timed) $('words').disabled = true;
  $('words').querySelector('option[value="karaoke"]').disabled = !karaoke;
  $('words').value = wordsChosen === 'karaoke' && !karaoke ? '' : wordsChosen;
  const karaokeFormats = [...$('format').options].filter((o) => o.dataset.karaoke === 'true')
                             .map((o) => o.value.toUpperCase());
  const help = !timed ? t('wordsNotTimed') :
      karaoke || karaokeFormats.length === 0 ? t('wordsHelp') :
      t('karaokeFormats', karaokeFormats.join(', '));
  $('words-help').textContent = help;
}

function commandLineArgs() {
  const args = [];
  for (const {id, option, choices} of SETTINGS) {
    const control = $(id);
    if (control.disabled) continue;
    if (choices) {
      if (choices[control.value]) args.push(choices[control.value]);
    } else if (control.type === 'checkbox') {
      if (control.checked) args.push(option);
    } else if (control.value.trim() !== '') {
      args.push(option, control.value.trim());
    }
  }
  return args;
}

// ---- gathering drafts ----

function withoutJson(name) {
  return name.replace(/\.json$/i, '');
}

// "Tekora 2026-12-17 1530", local time: the name of what no project names.
function datedName(date) {
  const two = (number) => String(number).padStart(2, '0');
  return `Tekora ${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())} ` +
         `${two(date.getHours())}${two(date.getMinutes())}`;
}

// A file alone: the browser never says which folder it came from. The core names the file
// after the draft's own name when it has one; else the editor's file names give the time the
// drafts were chosen (`chosenAt`, one for all of them), any other the file's own name.
function draftOfFile(file, chosenAt) {
  const nameHint = DRAFT_NAMES.has(file.name) ? chosenAt : withoutJson(file.name);
  return {label: file.name, nameHint, target: file.name, files: [{path: file.name, file}],
          size: file.size};
}

// The project folder a path belongs to, or null for a file the core never reads. A timeline's
// draft, a compound clip's nested draft and a plaintext copy belong to the folder above them.
function projectRootOf(parts) {
  const name = parts[parts.length - 1];
  const above = (levels) => parts[parts.length - 1 - levels];
  if (name === 'project.json' && above(1) === 'Timelines') return parts.slice(0, -2);
  if (DRAFT_NAMES.has(name) && (above(2) === 'Timelines' || above(2) === NESTED_FOLDER)) {
    return parts.slice(0, -3);
  }
  if (COPY_NAMES.has(name) && parts.length > 1) return parts.slice(0, -1);
  return PROJECT_FILES.has(name) ? parts.slice(0, -1) : null;
}

// Whether a project folder's files (paths from the folder's name) hold a draft of its own.
function holdsDraft(paths) {
  return paths.some((path) => {
    const parts = path.split('/');
    return (parts.length === 2 && DRAFT_NAMES.has(parts[1])) ||
           path.endsWith('/Timelines/project.json');
  });
}

// Drafts from the files of chosen or dropped folders, given as {relativePath, file}: each
// project folder among them becomes one draft, written with its layout so that the core picks
// the main timeline's draft as the command line does.
function draftsFromFiles(entries, chosenAt) {
  const projects = new Map();
  for (const {relativePath, file} of entries) {
    const parts = relativePath.split('/').filter((part) => part !== '');
    const root = projectRootOf(parts);
    if (!root) continue;
    if (root.length === 0) {
      projects.set(relativePath, {single: file});
      continue;
    }
    const key = root.join('/');
    if (!projects.has(key)) projects.set(key, {name: root[root.length - 1], files: []});
    projects.get(key).files.push(
        {path: [root[root.length - 1], ...parts.slice(root.length)].join('/'), file});
  }
  const found = [];
  for (const project of projects.values()) {
    if (project.single) {
      found.push(draftOfFile(project.single, chosenAt));
    } else if (holdsDraft(project.files.map((entry) => entry.path))) {
      found.push({label: project.name, nameHint: project.name, target: project.name,
                  files: project.files,
                  size: project.files.reduce((sum, entry) => sum + entry.file.size, 0)});
    }
  }
  return found;
}

function wantedInFolder(name) {
  return PROJECT_FILES.has(name) || COPY_NAMES.has(name) || name === 'project.json';
}

function entriesOf(directory) {
  const reader = directory.createReader();
  const all = [];
  return new Promise((resolve, reject) => {
    const more = () => reader.readEntries((batch) => {
      if (batch.length === 0) return resolve(all);
      all.push(...batch);
      more();
    }, reject);
    more();
  });
}

function fileOf(entry) {
  return new Promise((resolve, reject) => entry.file(resolve, reject));
}

// Only the few files the core reads, down to a timeline's draft inside a drafts folder.
async function filesInFolder(directory, prefix, depth, into) {
  for (const entry of await entriesOf(directory)) {
    const path = prefix + '/' + entry.name;
    if (entry.isFile && wantedInFolder(entry.name)) {
      into.push({relativePath: path, file: await fileOf(entry)});
    } else if (entry.isDirectory && depth < FOLDER_DEPTH) {
      await filesInFolder(entry, path, depth + 1, into);
    }
  }
  return into;
}

// What was dropped, taken while the drop event lasts (its items are emptied after it): a file
// as a File, a folder as its entry, to be walked after.
function droppedItems(dataTransfer) {
  return [...dataTransfer.items].filter((item) => item.kind === 'file').map((item) => {
    const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    return entry && entry.isDirectory ? {folder: entry} : {file: item.getAsFile()};
  });
}

async function draftsFromDrop(items) {
  const found = [];
  const chosenAt = datedName(new Date());
  for (const {file, folder} of items) {
    if (file) {
      found.push(draftOfFile(file, chosenAt));
      continue;
    }
    const folderDrafts =
        draftsFromFiles(await filesInFolder(folder, folder.name, 1, []), chosenAt);
    if (folderDrafts.length === 0) showMessage(t('noDraftInFolder', folder.name));
    found.push(...folderDrafts);
  }
  return found;
}

// ---- running ----

function setState(state) {
  document.body.dataset.state = state;
  $('drop-zone').setAttribute('aria-busy', String(state === 'busy'));
}

function showMessage(text) {
  $('message').textContent = text;
  $('message').hidden = !text;
}

function useDrafts(found) {
  if (found.length === 0) return;
  drafts = found;
  revealResults = true;
  requestRun();
}

// On a phone the results are below the options: the first of new drafts is brought into sight.
function revealFirstResult() {
  if (!revealResults) return;
  revealResults = false;
  const results = document.querySelector('.results-panel');
  if (results.getBoundingClientRect().top > window.innerHeight * 0.6) {
    results.scrollIntoView({block: 'start'});
  }
}

function requestRun() {
  if (drafts.length === 0 || document.body.dataset.state === 'starting') return;
  runToken++;
  if (!running) runAll();
}

function showProgress(index, count, draft, stage) {
  const stages = {loading: 0, reading: 0.2, exporting: 0.5, done: 1};
  $('progress').hidden = false;
  $('progress').querySelector('.progress-fill').style.width =
      (100 * (index + stages[stage]) / count).toFixed(1) + '%';
  const stageText = {loading: t('stageLoading'), reading: t('stageReading'),
                     exporting: t('stageExporting'), done: t('stageDone')}[stage];
  $('progress-text').textContent = count > 1 ?
      `${stageText} · ${draft.label} · ${t('progressOf', index + 1, count)}` :
      `${stageText} · ${draft.label}`;
}

async function runAll() {
  running = true;
  setState('busy');
  while (true) {
    const token = runToken;
    clearResults();
    $('results').classList.toggle('several', drafts.length > 1);
    const args = commandLineArgs();
    const bases = [];
    for (let index = 0; index < drafts.length && token === runToken; index++) {
      const draft = drafts[index];
      const result = await exportOne(draft, args, (stage) =>
          showProgress(index, drafts.length, draft, stage));
      if (token !== runToken) break;
      // Only the files offered take names.
      if (result.bytes) {
        bases.push(downloadBase(result, draft));
        result.fileName = await fileNameInWorker(bases, result.extension);
      }
      results.push(result);
      showResult(result);
    }
    if (token === runToken) break;
  }
  $('progress').hidden = true;
  $('download-all').hidden = results.filter((r) => r.bytes).length < 2;
  running = false;
  setState('idle');
  document.body.dataset.runs = String(Number(document.body.dataset.runs) + 1);
}

function humanSize(bytes) {
  const units = ['B', 'KiB', 'MiB', 'GiB'];
  let unit = 0;
  while (bytes >= 1024 && unit < units.length - 1) {
    bytes /= 1024;
    unit++;
  }
  return (unit === 0 ? bytes : bytes.toFixed(1)) + ' ' + units[unit];
}

async function exportOne(draft, args, onStage) {
  const base = {draft, extension: extensionOf($('format').value)};
  if (draft.size > LARGEST_DRAFT) {
    return {...base, status: 'failed',
            problem: t('tooLarge', draft.label, humanSize(draft.size), humanSize(LARGEST_DRAFT))};
  }
  const reply = await exportInWorker(draft, args, onStage);
  if (reply.type === 'error') {
    const problem = reply.unreadable ? t('fileUnreadable', draft.label) :
        reply.outOfMemory ? t('outOfMemory') : t('workerFailed', reply.message);
    return {...base, status: 'failed', problem};
  }
  const report = reply.report;
  if (report.outOfMemory) {
    report.notes.push({problem: true, text: t('outOfMemory')});
  }
  return {...base, status: report.status, report, extension: report.extension || base.extension,
          bytes: report.status === 'exported' ? new Uint8Array(reply.file) : null};
}

function extensionOf(format) {
  const option = [...$('format').options].find((o) => o.value === format);
  return option ? option.dataset.extension : format;
}

// ---- names ----

// The core names the file as the command line's batch names it (the project's name, made safe
// for every system's file names).
function downloadBase(result, draft) {
  return (result.report && result.report.fileName) || draft.nameHint;
}

// The name of the last of `bases`, after the others: the core numbers the names as the command
// line's batch does, so that the zip's files stay apart where Windows or macOS takes two names
// for one (any case, any Unicode normal form: ας and ΑΣ, café as é or as e and an accent).
async function fileNameInWorker(bases, extension) {
  const id = nextExportId++;
  const reply = await new Promise((resolve) => {
    pending.set(id, {resolve, onStage: () => {}});
    worker.postMessage({type: 'names', id, bases, extension});
  });
  return reply.type === 'names' ? reply.names[bases.length - 1] :
      `${bases[bases.length - 1]}.${extension}`;
}

// ---- showing results ----

function clearResults() {
  for (const result of results) if (result.url) URL.revokeObjectURL(result.url);
  results = [];
  $('results').replaceChildren();
  $('empty').hidden = true;
  $('download-all').hidden = true;
  showMessage('');
}

function formatTime(micros) {
  const sign = micros < 0 ? '-' : '';
  let ms = Math.floor(Math.abs(micros) / 1000);
  const part = (value, width) => String(value).padStart(width, '0');
  const h = Math.floor(ms / 3600000);
  ms -= h * 3600000;
  const m = Math.floor(ms / 60000);
  ms -= m * 60000;
  const s = Math.floor(ms / 1000);
  return `${sign}${part(h, 2)}:${part(m, 2)}:${part(s, 2)}.${part(ms - s * 1000, 3)}`;
}

function statusText(status) {
  return {exported: t('statusExported'), refused: t('statusRefused'), usage: t('statusUsage'),
          failed: t('statusFailed')}[status] || status;
}

function fileLines(bytes) {
  const text = new TextDecoder().decode(bytes).replace(/^\uFEFF/, '');
  const lines = text.split(/\r?\n/);
  if (lines[lines.length - 1] === '') lines.pop();
  return lines;
}

function cell(row, text, className) {
  const element = document.createElement(row.parentElement.tagName === 'THEAD' ? 'th' : 'td');
  element.textContent = text;
  if (className) element.className = className;
  row.append(element);
}

function fillPreview(item, result) {
  const report = result.report;
  const head = item.querySelector('thead tr');
  const body = item.querySelector('tbody');
  const rows = [];
  const cues = report.cues.length > 0;
  item.querySelector('table').className = cues ? 'cues' : 'lines';
  if (cues) {
    for (const key of ['start', 'end', 'text']) cell(head, t(key));
    for (const cue of report.cues) rows.push([formatTime(cue.start), formatTime(cue.end), cue.text]);
  } else {
    const lines = fileLines(result.bytes);
    for (const key of ['line', 'text']) cell(head, t(key));
    lines.slice(0, PREVIEW_LINES).forEach((line, n) => rows.push([String(n + 1), line]));
    result.lineCount = lines.length;
  }
  for (const values of rows) {
    const row = document.createElement('tr');
    body.append(row);
    values.forEach((value, n) => cell(row, value, n === values.length - 1 ? 'cue-text' : 'time'));
  }
  item.querySelector('.preview').hidden = rows.length === 0;
  const more = report.moreCues || (result.lineCount || 0) > PREVIEW_LINES;
  item.querySelector('.more-cues').hidden = !more;
  // As many as the core sent, or the lines shown of a file without cues.
  item.querySelector('.more-cues').textContent = t('moreCues', rows.length);
}

function fillNotes(item, result) {
  const list = item.querySelector('.notes');
  const notes = result.report ? result.report.notes : [{problem: true, text: result.problem}];
  for (const note of notes) {
    const entry = document.createElement('li');
    entry.className = note.problem ? 'note problem' : 'note';
    entry.textContent = sentence(note.text);
    list.append(entry);
  }
  list.hidden = notes.length === 0;
}

// Why a draft was not exported stays in sight: the core's problem notes say it; a refusal they do
// not explain is told by the run's log, shown open.
function fillLog(item, result) {
  const log = result.report ? result.report.log : [];
  const details = item.querySelector('.log');
  details.querySelector('pre').textContent = log.join('\n');
  details.hidden = log.length === 0;
  details.open = result.status !== 'exported' &&
                 !(result.report && result.report.notes.some((note) => note.problem));
}

// The core's notes follow "tekora-export: " on a terminal; alone they begin a sentence.
function sentence(text) {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

function showResult(result) {
  const item = $('result-template').content.firstElementChild.cloneNode(true);
  fillTexts(item);
  item.dataset.status = result.status;
  item.querySelector('.result-name').textContent =
      result.bytes ? result.fileName : result.draft.label;
  const badge = item.querySelector('.badge');
  badge.textContent = statusText(result.status);
  badge.classList.add(result.status);
  fillNotes(item, result);
  const link = item.querySelector('.result-download');
  if (result.bytes) {
    result.url = URL.createObjectURL(new Blob([result.bytes], {type: 'application/octet-stream'}));
    link.href = result.url;
    link.download = result.fileName;
    link.setAttribute('aria-label', `${t('download')} ${result.fileName}`);
    fillPreview(item, result);
    item.querySelector('.result-count').textContent = result.report.cues.length > 0 ?
        t('captionCount', result.report.captions) : t('lineCount', result.lineCount);
  } else {
    link.remove();
    item.querySelector('.preview').hidden = true;
  }
  fillLog(item, result);
  $('results').append(item);
  revealFirstResult();
}

// ---- download all: a stored (uncompressed) zip, since the files are small text ----

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function dosTime(date) {
  return {time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
          date: ((date.getFullYear() - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate()};
}

function setFields(view, fields) {
  for (const [at, value, size] of fields) {
    if (size === 4) view.setUint32(at, value, true);
    else if (size === 2) view.setUint16(at, value, true);
    else view.setUint8(at, value);
  }
}

// Info-ZIP's Unicode path field: the name in UTF-8 beside the CRC of the header's name, for the
// readers that ignore the UTF-8 flag.
function unicodePathField(nameBytes) {
  const field = new DataView(new ArrayBuffer(9));
  setFields(field, [[0, 0x7075, 2], [2, 5 + nameBytes.length, 2], [4, 1, 1],
                    [5, crc32(nameBytes), 4]]);
  return new Uint8Array([...new Uint8Array(field.buffer), ...nameBytes]);
}

const ZIP_VERSION = 20;  // 2.0: stored files
const MADE_BY_UNIX = (3 << 8) | ZIP_VERSION;  // Debian's unzip reads UTF-8 names only from these
const UTF8_NAMES = 0x0800;  // general purpose bit 11: the names are UTF-8
const FILE_MODE = (0o100644 << 16) >>> 0;  // a plain file, rw-r--r--, as Unix keeps it

// Each entry's name is UTF-8 and says so three ways (bit 11, made by Unix, the Unicode path
// field), so that Chinese names show as they are in every system's archive tools.
function zipOf(files) {
  const encoder = new TextEncoder();
  const stamp = dosTime(new Date());
  const parts = [];
  const central = [];
  let offset = 0;
  for (const {name, bytes} of files) {
    const nameBytes = encoder.encode(name);
    const extra = unicodePathField(nameBytes);
    const crc = crc32(bytes);
    const local = new DataView(new ArrayBuffer(30));
    setFields(local, [[0, 0x04034b50, 4], [4, ZIP_VERSION, 2], [6, UTF8_NAMES, 2], [8, 0, 2],
                      [10, stamp.time, 2], [12, stamp.date, 2], [14, crc, 4],
                      [18, bytes.length, 4], [22, bytes.length, 4], [26, nameBytes.length, 2],
                      [28, extra.length, 2]]);
    const entry = new DataView(new ArrayBuffer(46));
    setFields(entry, [[0, 0x02014b50, 4], [4, MADE_BY_UNIX, 2], [6, ZIP_VERSION, 2],
                      [8, UTF8_NAMES, 2], [10, 0, 2], [12, stamp.time, 2], [14, stamp.date, 2],
                      [16, crc, 4], [20, bytes.length, 4], [24, bytes.length, 4],
                      [28, nameBytes.length, 2], [30, extra.length, 2], [38, FILE_MODE, 4],
                      [42, offset, 4]]);
    parts.push(local, nameBytes, extra, bytes);
    central.push(entry, nameBytes, extra);
    offset += 30 + nameBytes.length + extra.length + bytes.length;
  }
  const centralSize = central.reduce((sum, part) => sum + part.byteLength, 0);
  const end = new DataView(new ArrayBuffer(22));
  setFields(end, [[0, 0x06054b50, 4], [8, files.length, 2], [10, files.length, 2],
                  [12, centralSize, 4], [16, offset, 4]]);
  return new Blob([...parts, ...central, end], {type: 'application/zip'});
}

function downloadAll() {
  const files = results.filter((r) => r.bytes).map((r) => ({name: r.fileName, bytes: r.bytes}));
  const url = URL.createObjectURL(zipOf(files));
  const link = document.createElement('a');
  link.href = url;
  link.download = `${datedName(new Date())}.zip`;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// ---- wiring ----

// The whole window takes a drop; the zone shows that it will.
function wireDropZone() {
  const zone = $('drop-zone');
  zone.addEventListener('click', () => $('file-input').click());
  let depth = 0;
  window.addEventListener('dragenter', (event) => {
    event.preventDefault();
    if (depth++ === 0) zone.classList.add('dragging');
  });
  window.addEventListener('dragleave', () => {
    if (--depth <= 0) {
      depth = 0;
      zone.classList.remove('dragging');
    }
  });
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', async (event) => {
    event.preventDefault();
    depth = 0;
    zone.classList.remove('dragging');
    showMessage('');
    try {
      useDrafts(await draftsFromDrop(droppedItems(event.dataTransfer)));
    } catch (error) {
      showMessage(t('cannotReadDrop', error.message || error));
    }
  });
}

function wireInputs() {
  $('file-input').addEventListener('change', (event) => {
    const chosenAt = datedName(new Date());
    useDrafts([...event.target.files].map((file) => draftOfFile(file, chosenAt)));
    event.target.value = '';
  });
  $('folder-input').addEventListener('change', (event) => {
    const files = [...event.target.files];
    const found = draftsFromFiles(
        files.map((file) => ({relativePath: file.webkitRelativePath, file})),
        datedName(new Date()));
    const folder = files.length ? files[0].webkitRelativePath.split('/')[0] : '';
    if (found.length === 0 && folder) showMessage(t('noDraftInFolder', folder));
    useDrafts(found);
    event.target.value = '';
  });
  $('format').addEventListener('change', showFormatHelp);
  $('bom').addEventListener('change', () => {
    bomChosen = $('bom').checked;
  });
  $('words').addEventListener('change', () => {
    wordsChosen = $('words').value;
  });
  for (const {id} of SETTINGS) {
    $(id).addEventListener('change', () => {
      updateAvailability();
      requestRun();
    });
  }
  $('max-chars').addEventListener('input', updateAvailability);
  $('more-toggle').addEventListener('click', () => {
    const open = $('more').hidden;
    $('more').hidden = !open;
    $('more-toggle').setAttribute('aria-expanded', String(open));
  });
  $('download-all').addEventListener('click', downloadAll);
}

function start() {
  applyTexts();
  updateAvailability();
  wireDropZone();
  wireInputs();
  startWorker();
  worker.postMessage({type: 'formats', language: LANGUAGE});
}

start();
