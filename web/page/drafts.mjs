// Gathering drafts from chosen files, chosen folders and drops. A draft is {label, nameHint,
// target, files: [{path, file}], size}: the files are written under the worker's scratch folder
// at their paths, and the core exports TARGET among them.

const DRAFT_NAMES = new Set(['draft_content.json', 'draft_info.json']);
const PROJECT_FILES = new Set(['draft_content.json', 'draft_info.json', 'draft_meta_info.json']);
// Beside a draft the editor has encrypted, its plaintext copies, which the core reads instead.
const COPY_NAMES = new Set(['draft_content.json.bak', 'draft_info.json.bak', 'template-2.tmp',
                            'template.tmp', 'template.json', 'template.json.bak']);
// A compound clip's nested draft: subdraft/<clip>/draft_content.json in the project folder.
const NESTED_FOLDER = 'subdraft';
const FOLDER_DEPTH = 4;  // a drafts folder / project / Timelines / timeline / draft_info.json

function withoutJson(name) {
  return name.replace(/\.json$/i, '');
}

// A file alone: the browser never says which folder it came from. The core names the file
// after the draft's own name when it has one; else the editor's file names give the time the
// drafts were chosen (`chosenAt`, one for all of them), any other the file's own name.
export function draftOfFile(file, chosenAt) {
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
export function draftsFromFiles(entries, chosenAt) {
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
export function droppedItems(dataTransfer) {
  return [...dataTransfer.items].filter((item) => item.kind === 'file').map((item) => {
    const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    return entry && entry.isDirectory ? {folder: entry} : {file: item.getAsFile()};
  });
}

// The drafts of dropped items, and the names of the dropped folders that hold none.
export async function draftsOfDropped(items, chosenAt) {
  const drafts = [];
  const emptyFolders = [];
  for (const {file, folder} of items) {
    if (file) {
      drafts.push(draftOfFile(file, chosenAt));
      continue;
    }
    const folderDrafts =
        draftsFromFiles(await filesInFolder(folder, folder.name, 1, []), chosenAt);
    if (folderDrafts.length === 0) emptyFolders.push(folder.name);
    drafts.push(...folderDrafts);
  }
  return {drafts, emptyFolders};
}
