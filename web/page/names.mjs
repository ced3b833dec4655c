// The names the page gives its downloads.

// "Tekora 2026-12-17 1530", local time: the name of what no project names.
export function datedName(date) {
  const two = (number) => String(number).padStart(2, '0');
  return `Tekora ${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())} ` +
         `${two(date.getHours())}${two(date.getMinutes())}`;
}

// The core names the file as the command line's batch names it (the project's name, made safe
// for every system's file names); else the page's name for the draft.
export function downloadBase(report, draft) {
  return (report && report.fileName) || draft.nameHint;
}

// BASE.EXTENSION, numbered "BASE (2).EXTENSION" and on while a name of the run that file systems
// may take for the same one is in TAKEN, which then holds it too.
export function uniqueName(base, extension, taken) {
  let name = `${base}.${extension}`;
  for (let n = 2; taken.has(name.toLowerCase()); n++) name = `${base} (${n}).${extension}`;
  taken.add(name.toLowerCase());
  return name;
}
