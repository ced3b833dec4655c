'use strict';
// The page's worker: the core's script (TekoraCore) is placed before this one in the same Blob.
// Messages in: {type: 'formats', language} (then a warm-up) and {type: 'export', id, target,
// files, args, settingNames, language, nameHint}. Messages out: {type: 'formats', formats},
// {type: 'warm'} (the engine is ready for a large draft), {type: 'stage', id, stage} and
// {type: 'result', id, report, file} or {type: 'error', id, unreadable, outOfMemory, message}.

let corePromise = null;
let nextFolder = 1;

function loadedCore() {
  if (!corePromise) corePromise = TekoraCore();
  return corePromise;
}

// After an abort (out of memory among others) the module's state is unusable: the next export
// starts a fresh one.
function forgetCore() {
  corePromise = null;
}

function isOutOfMemory(error) {
  const text = String((error && error.message) || error);
  return error instanceof RangeError ||
         /out of memory|Cannot enlarge memory|OOM|Array buffer allocation failed/i.test(text);
}

function parentOf(path) {
  return path.slice(0, path.lastIndexOf('/'));
}

async function writeFiles(core, root, files) {
  for (const {path, file} of files) {
    const target = root + '/' + path;
    core.FS.mkdirTree(parentOf(target));
    // The file system keeps the bytes it is given instead of a copy: a large draft is then in
    // memory twice (here and in the module), not three times.
    core.FS.writeFile(target, new Uint8Array(await file.arrayBuffer()), {canOwn: true});
    // The core picks the newer of draft_content.json and draft_info.json, as the command line
    // does on the disk.
    if (file.lastModified) core.FS.utime(target, file.lastModified, file.lastModified);
  }
}

function removeTree(core, path) {
  const node = core.FS.lookupPath(path).node;
  if (!core.FS.isDir(node.mode)) {
    core.FS.unlink(path);
    return;
  }
  for (const name of core.FS.readdir(path)) {
    if (name !== '.' && name !== '..') removeTree(core, path + '/' + name);
  }
  core.FS.rmdir(path);
}

function runExport(core, path, args, settingNames, language, nameHint) {
  const names = settingNames.map(([option, name]) => option + '\t' + name).join('\n');
  const result = core.ccall('tekora_export', 'number',
                            ['string', 'string', 'string', 'string', 'string'],
                            [path, args.join('\n'), language, nameHint, names]);
  try {
    const [reportAt, reportLength, fileAt, fileLength] =
        core.HEAPU32.subarray(result >> 2, (result >> 2) + 4);
    const report = JSON.parse(
        new TextDecoder().decode(core.HEAPU8.subarray(reportAt, reportAt + reportLength)));
    return {report, file: core.HEAPU8.slice(fileAt, fileAt + fileLength)};
  } finally {
    core.ccall('tekora_release', null, ['number'], [result]);
  }
}

async function exportDraft({id, target, files, args, settingNames, language, nameHint}) {
  postMessage({type: 'stage', id, stage: 'loading'});
  const core = await loadedCore();
  const root = '/in/' + nextFolder++;
  try {
    postMessage({type: 'stage', id, stage: 'reading'});
    await writeFiles(core, root, files);
    postMessage({type: 'stage', id, stage: 'exporting'});
    // From inside the scratch folder: what the core says of the draft names it as the user
    // chose it (draft_content.json, or the project folder), not by the page's own paths.
    core.FS.chdir(root);
    const {report, file} = runExport(core, target, args, settingNames, language, nameHint);
    postMessage({type: 'stage', id, stage: 'done'});
    postMessage({type: 'result', id, report, file: file.buffer}, [file.buffer]);
  } finally {
    try {
      core.FS.chdir('/');
      removeTree(core, root);
    } catch (ignored) {
      // An aborted module cannot be tidied; it is dropped below.
    }
  }
}

async function formats(language) {
  const core = await loadedCore();
  return JSON.parse(core.ccall('tekora_formats', 'string', ['string'], [language]));
}

onmessage = async (event) => {
  const message = event.data;
  try {
    if (message.type === 'formats') {
      postMessage({type: 'formats', formats: await formats(message.language)});
      // While the person chooses a draft: the engine's optimised code for the export's loops is
      // ready before a large draft arrives.
      const core = await loadedCore();
      core.ccall('tekora_warm_up', null, [], []);
      postMessage({type: 'warm'});
    } else if (message.type === 'export') {
      await exportDraft(message);
    }
  } catch (error) {
    // A file moved, deleted or changed since it was chosen cannot be read: the module is fine.
    const unreadable = error instanceof DOMException &&
        ['NotFoundError', 'NotReadableError'].includes(error.name);
    if (!unreadable) forgetCore();
    postMessage({
      type: 'error',
      id: message.id,
      unreadable,
      outOfMemory: isOutOfMemory(error),
      message: String((error && error.message) || error),
    });
  }
};
