// Showing the results: each draft's status, the core's notes, a preview of the file, its
// download, and the run's log. A result is {draft, status, report, bytes, fileName, problem}.
import {$, fillTexts, showMessage, t} from './page.mjs';
import {sentence} from './texts.mjs';

const PREVIEW_LINES = 500;

// Takes away every result shown, and the downloads' URLs.
export function clearResults(results) {
  for (const result of results) if (result.url) URL.revokeObjectURL(result.url);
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

// The cues the core sent (start, end, text), or the first lines of a file without cues. Gives
// the number of the file's lines for the latter.
function fillPreview(item, result) {
  const report = result.report;
  const head = item.querySelector('thead tr');
  const body = item.querySelector('tbody');
  const rows = [];
  const cues = report.cues.length > 0;
  let lineCount = 0;
  item.querySelector('table').className = cues ? 'cues' : 'lines';
  if (cues) {
    for (const key of ['start', 'end', 'text']) cell(head, t(key));
    for (const cue of report.cues) {
      rows.push([formatTime(cue.start), formatTime(cue.end), cue.text]);
    }
  } else {
    const lines = fileLines(result.bytes);
    for (const key of ['line', 'text']) cell(head, t(key));
    lines.slice(0, PREVIEW_LINES).forEach((line, n) => rows.push([String(n + 1), line]));
    lineCount = lines.length;
  }
  for (const values of rows) {
    const row = document.createElement('tr');
    body.append(row);
    values.forEach((value, n) => cell(row, value, n === values.length - 1 ? 'cue-text' : 'time'));
  }
  item.querySelector('.preview').hidden = rows.length === 0;
  const more = report.moreCues || lineCount > PREVIEW_LINES;
  item.querySelector('.more-cues').hidden = !more;
  // As many as the core sent, or the lines shown of a file without cues.
  item.querySelector('.more-cues').textContent = t('moreCues', rows.length);
  return lineCount;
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

function fillDownload(item, result) {
  const link = item.querySelector('.result-download');
  result.url = URL.createObjectURL(new Blob([result.bytes], {type: 'application/octet-stream'}));
  link.href = result.url;
  link.download = result.fileName;
  link.setAttribute('aria-label', `${t('download')} ${result.fileName}`);
  const lineCount = fillPreview(item, result);
  item.querySelector('.result-count').textContent = result.report.cues.length > 0 ?
    t('captionCount', result.report.captions) : t('lineCount', lineCount);
}

// Adds a result to the list; one with a file gets its download's URL (result.url).
export function showResult(result) {
  const item = $('result-template').content.firstElementChild.cloneNode(true);
  fillTexts(item);
  item.dataset.status = result.status;
  item.querySelector('.result-name').textContent =
      result.bytes ? result.fileName : result.draft.label;
  const badge = item.querySelector('.badge');
  badge.textContent = statusText(result.status);
  badge.classList.add(result.status);
  fillNotes(item, result);
  if (result.bytes) {
    fillDownload(item, result);
  } else {
    item.querySelector('.result-download').remove();
    item.querySelector('.preview').hidden = true;
  }
  fillLog(item, result);
  $('results').append(item);
}
