// The page: gathers drafts (chosen, dropped or a folder), has the worker export each with the
// settings chosen, and shows and offers the results. Downloads are the core's bytes, never text.
import {choiceInControl, choicesInControls, showFormats, showSettings} from './controls.mjs';
import {draftOfFile, draftsFromFiles, draftsOfDropped, droppedItems} from './drafts.mjs';
import {startExporter} from './exporter.mjs';
import {datedName, downloadBase, uniqueName} from './names.mjs';
import {$, LANGUAGE, fillTexts, showMessage, t} from './page.mjs';
import {clearResults, showResult} from './results.mjs';
import {SETTINGS, commandLineArgs, settingNames} from './settings.mjs';
import {humanSize} from './texts.mjs';
import {zipOf} from './zip.mjs';

// Past this a draft is not even read; a smaller one that still does not fit in the core's 4 GiB
// is told by the core's own out-of-memory report.
const LARGEST_DRAFT = 1.5 * 1024 * 1024 * 1024;

// Everything the page keeps. The body's data-state and data-runs show phase and runs (the tests
// and the benchmark wait on them).
const state = {
  phase: 'starting',  // until the core's formats table has come; then 'idle', or 'busy' running
  formats: [],  // the core's formats table (tekora_formats)
  choices: {},  // each setting's value as the person set it, by id (see settings.mjs)
  drafts: [],
  results: [],
  requests: 0,  // runs asked for: one that sees it change on the way starts again
  runs: 0,  // runs finished
  revealResults: false,  // the first result of drafts newly chosen is to be brought into sight
  exporter: null,  // the worker that runs the core
};

function setPhase(phase) {
  state.phase = phase;
  document.body.dataset.state = phase;
  $('drop-zone').setAttribute('aria-busy', String(phase === 'busy'));
}

// ---- running ----

// A global of the page too, for the browser tests (see draftsFromDrop).
function useDrafts(found) {
  if (found.length === 0) return;
  state.drafts = found;
  state.revealResults = true;
  requestRun();
}

// On a phone the results are below the options: the first of new drafts is brought into sight.
function revealFirstResult() {
  if (!state.revealResults) return;
  state.revealResults = false;
  const panel = document.querySelector('.results-panel');
  if (panel.getBoundingClientRect().top > window.innerHeight * 0.6) {
    panel.scrollIntoView({block: 'start'});
  }
}

function requestRun() {
  if (state.drafts.length === 0 || state.phase === 'starting') return;
  state.requests++;
  if (state.phase !== 'busy') runAll();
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

function extensionOf(format) {
  const row = state.formats.find((entry) => entry.name === format);
  return row ? row.extension : format;
}

async function exportOne(draft, request, onStage) {
  const base = {draft, extension: extensionOf(state.choices.format)};
  if (draft.size > LARGEST_DRAFT) {
    return {...base, status: 'failed',
            problem: t('tooLarge', draft.label, humanSize(draft.size), humanSize(LARGEST_DRAFT))};
  }
  const reply = await state.exporter.export(draft, request, onStage);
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

// Exports every draft with the settings of the moment; a request on the way (new settings or
// drafts) drops the results so far and starts again.
async function runOnce(request) {
  clearResults(state.results);
  state.results = [];
  $('results').classList.toggle('several', state.drafts.length > 1);
  const exportRequest = {args: commandLineArgs(state.choices, state.formats),
                         settingNames: settingNames(t)};
  const names = new Set();
  const drafts = state.drafts;
  for (let index = 0; index < drafts.length && request === state.requests; index++) {
    const draft = drafts[index];
    const result = await exportOne(draft, exportRequest, (stage) =>
      showProgress(index, drafts.length, draft, stage));
    if (request !== state.requests) return;
    // Only the files offered take names.
    if (result.bytes) {
      result.fileName = uniqueName(downloadBase(result.report, draft), result.extension, names);
    }
    state.results.push(result);
    showResult(result);
    revealFirstResult();
  }
}

async function runAll() {
  setPhase('busy');
  let request;
  do {
    request = state.requests;
    await runOnce(request);
  } while (request !== state.requests);
  $('progress').hidden = true;
  $('download-all').hidden = state.results.filter((result) => result.bytes).length < 2;
  setPhase('idle');
  state.runs++;
  document.body.dataset.runs = String(state.runs);
}

function downloadAll() {
  const files = state.results.filter((result) => result.bytes)
                    .map((result) => ({name: result.fileName, bytes: result.bytes}));
  const url = URL.createObjectURL(zipOf(files, new Date()));
  const link = document.createElement('a');
  link.href = url;
  link.download = `${datedName(new Date())}.zip`;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// ---- wiring ----

// The drafts of dropped items, an empty folder told. A global of the page: the browser tests
// drop a folder through it, as Chrome's DevTools cannot.
async function draftsFromDrop(items) {
  const {drafts, emptyFolders} = await draftsOfDropped(items, datedName(new Date()));
  for (const folder of emptyFolders) showMessage(t('noDraftInFolder', folder));
  return drafts;
}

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

function wireChoosers() {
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
  $('download-all').addEventListener('click', downloadAll);
}

// A changed setting is the person's choice, shown with what it rules out, and starts a run; a
// typed one rules out as it is typed.
function wireSettings() {
  for (const setting of SETTINGS) {
    const choose = () => {
      state.choices[setting.id] = choiceInControl(setting);
      showSettings(state.choices, state.formats);
    };
    $(setting.id).addEventListener('change', () => {
      choose();
      requestRun();
    });
    if (setting.kind === 'entry') $(setting.id).addEventListener('input', choose);
  }
  $('more-toggle').addEventListener('click', () => {
    const open = $('more').hidden;
    $('more').hidden = !open;
    $('more-toggle').setAttribute('aria-expanded', String(open));
  });
}

function start() {
  document.documentElement.lang = LANGUAGE === 'zh' ? 'zh-CN' : 'en';
  document.title = t('title');
  fillTexts(document);
  $('footer').textContent = t('footer', document.body.dataset.version || '');
  state.choices = choicesInControls();
  showSettings(state.choices, state.formats);
  wireDropZone();
  wireChoosers();
  wireSettings();
  state.exporter = startExporter(LANGUAGE, {
    formats: (formats) => {
      state.formats = formats;
      showFormats(formats);
      state.choices.format = $('format').value;  // the table's first, until the person chooses
      showSettings(state.choices, state.formats);
      setPhase('idle');
    },
    // For the benchmark: a user's first export from now on runs in the engine's optimised code.
    warm: () => {
      document.body.dataset.engine = 'warm';
    },
    failed: (message) => showMessage(t('workerFailed', message)),  // the core would not start
  });
}

start();
