// The web page's pure modules under Node, no browser: the zip of "Download all" (read back by
// Python's zipfile), the download names, the grouping of a folder's files into drafts, and the
// settings' rules.
//
//   node --test tests/web/modules_test.mjs

import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {describe, it} from 'node:test';
import {fileURLToPath} from 'node:url';

import {draftOfFile, draftsFromFiles, draftsOfDropped} from '../../web/page/drafts.mjs';
import {datedName, downloadBase, uniqueName} from '../../web/page/names.mjs';
import {SETTINGS, commandLineArgs, labelKeyOf, offeredSettings, settingHelp, settingNames}
  from '../../web/page/settings.mjs';
import {textOf} from '../../web/page/texts.mjs';
import {crc32, zipOf} from '../../web/page/zip.mjs';

const PAGE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../web/page');

// What Python's zipfile reads of a zip: each member's name, bytes (CRC checked), time, mode,
// system, flags, and the name in Info-ZIP's Unicode path field when its CRC is the name's.
function readByPython(bytes) {
  const run = spawnSync('python3', ['-c', `
import json, struct, sys, zipfile, zlib, io
def unicode_path(extra, name):
    while len(extra) >= 4:
        tag, size = struct.unpack('<HH', extra[:4])
        if tag == 0x7075:
            version, crc = struct.unpack('<BI', extra[4:9])
            ok = version == 1 and crc == zlib.crc32(name.encode('utf-8'))
            return extra[9:4 + size].decode('utf-8') if ok else None
        extra = extra[4 + size:]
    return None
with zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read())) as z:
    assert z.testzip() is None
    print(json.dumps([{'name': i.filename, 'hex': z.read(i).hex(), 'time': list(i.date_time),
                       'mode': i.external_attr >> 16, 'system': i.create_system,
                       'utf8': bool(i.flag_bits & 0x800),
                       'unicodePath': unicode_path(i.extra, i.filename)}
                      for i in z.infolist()]))`], {input: bytes});
  assert.equal(run.status, 0, run.stderr.toString());
  return JSON.parse(run.stdout.toString());
}

describe('zip', () => {
  it('gives crc32 its check value', () => {
    assert.equal(crc32(new TextEncoder().encode('123456789')), 0xcbf43926);
    assert.equal(crc32(new Uint8Array()), 0);
  });

  it('writes members that Python reads back by name, bytes, time and mode', async () => {
    const everyByte = Uint8Array.from({length: 256}, (_, n) => n);
    const files = [
      {name: '旅行 Vlog.srt',
       bytes: new TextEncoder().encode('1\r\n00:00:01,000 --> 00:00:02,000\r\n字幕\r\n')},
      {name: 'empty.txt', bytes: new Uint8Array()},
      {name: 'bytes.json', bytes: everyByte},
    ];
    const zip = zipOf(files, new Date(2026, 11, 17, 15, 30, 5));
    const members = readByPython(Buffer.from(await zip.arrayBuffer()));
    assert.deepEqual(members.map((member) => member.name), files.map((file) => file.name));
    for (const [n, member] of members.entries()) {
      assert.equal(member.hex, Buffer.from(files[n].bytes).toString('hex'), member.name);
      // A DOS time counts seconds in twos.
      assert.deepEqual(member.time, [2026, 12, 17, 15, 30, 4], member.name);
      assert.equal(member.mode, 0o100644, member.name);
      assert.equal(member.system, 3, member.name);
      assert.ok(member.utf8, member.name);
      assert.equal(member.unicodePath, member.name);
    }
  });

  it('writes an empty zip for no files', async () => {
    const zip = zipOf([], new Date(2026, 0, 1));
    assert.deepEqual(readByPython(Buffer.from(await zip.arrayBuffer())), []);
  });
});

describe('download names', () => {
  const cases = [
    {name: 'one base, numbered from 2', bases: [['a', 'srt'], ['a', 'srt'], ['a', 'srt']],
     names: ['a.srt', 'a (2).srt', 'a (3).srt']},
    {name: 'names that differ only in case, as file systems that ignore it see them',
     bases: [['Vlog', 'srt'], ['vlog', 'srt'], ['VLOG', 'SRT']],
     names: ['Vlog.srt', 'vlog (2).srt', 'VLOG (3).SRT']},
    {name: "a project's name that a numbered name has taken",
     bases: [['a', 'srt'], ['a', 'srt'], ['a (2)', 'srt']],
     names: ['a.srt', 'a (2).srt', 'a (2) (2).srt']},
    {name: 'one base of two extensions', bases: [['旅行', 'srt'], ['旅行', 'txt'], ['旅行', 'srt']],
     names: ['旅行.srt', '旅行.txt', '旅行 (2).srt']},
  ];
  for (const {name, bases, names} of cases) {
    it(name, () => {
      const taken = new Set();
      assert.deepEqual(bases.map(([base, extension]) => uniqueName(base, extension, taken)), names);
    });
  }

  it("names what no project names after the local time, to the minute", () => {
    assert.equal(datedName(new Date(2027, 0, 5, 9, 7, 59)), 'Tekora 2027-01-05 0907');
    assert.equal(datedName(new Date(2026, 11, 17, 15, 30)), CHOSEN_AT);
  });

  it("takes the core's name for the file before the page's own", () => {
    const draft = {nameHint: 'Tekora 2026-12-17 1530'};
    assert.equal(downloadBase({fileName: '旅行 Vlog'}, draft), '旅行 Vlog');
    assert.equal(downloadBase({fileName: ''}, draft), draft.nameHint);
    assert.equal(downloadBase(undefined, draft), draft.nameHint);
  });
});

const CHOSEN_AT = 'Tekora 2026-12-17 1530';
const file = (name, size = 10) => ({name, size});

// A folder's files as a chooser gives them: paths from the chosen folder's name.
function chosenFolder(paths) {
  return paths.map((relativePath) =>
    ({relativePath, file: file(path.posix.basename(relativePath))}));
}

// The drafts as {target, paths, nameHint, size}, by target.
function summary(drafts) {
  return Object.fromEntries(drafts.map((draft) => [draft.target, {
    label: draft.label, nameHint: draft.nameHint, size: draft.size,
    paths: draft.files.map((entry) => entry.path).sort()}]));
}

describe('drafts from a folder', () => {
  it('gives each project of a drafts folder with the files the core reads', () => {
    const found = draftsFromFiles(chosenFolder([
      'Drafts/plain/draft_content.json', 'Drafts/plain/draft_meta_info.json',
      'Drafts/plain/Resources/cover.jpg', 'Drafts/plain/draft_settings',
      'Drafts/timelines/draft_meta_info.json', 'Drafts/timelines/Timelines/project.json',
      'Drafts/timelines/Timelines/T1/draft_info.json',
      'Drafts/timelines/Timelines/T2/draft_info.json',
      'Drafts/compound/draft_content.json', 'Drafts/compound/subdraft/N1/draft_content.json',
      'Drafts/encrypted/draft_content.json', 'Drafts/encrypted/template.tmp',
      'Drafts/encrypted/draft_content.json.bak',
      'Drafts/meta only/draft_meta_info.json', 'Drafts/copy only/template.tmp',
      'Drafts/draft_meta_info.json', 'Drafts/notes.json',
    ]), CHOSEN_AT);
    const project = (name, ...paths) => ({label: name, nameHint: name, size: 10 * paths.length,
                                          paths: paths.map((p) => `${name}/${p}`).sort()});
    assert.deepEqual(summary(found), {
      plain: project('plain', 'draft_content.json', 'draft_meta_info.json'),
      timelines: project('timelines', 'draft_meta_info.json', 'Timelines/project.json',
                         'Timelines/T1/draft_info.json', 'Timelines/T2/draft_info.json'),
      compound: project('compound', 'draft_content.json', 'subdraft/N1/draft_content.json'),
      encrypted: project('encrypted', 'draft_content.json', 'template.tmp',
                         'draft_content.json.bak'),
    });
  });

  it('gives a chosen project folder itself', () => {
    const found = draftsFromFiles(chosenFolder(['旅行/draft_info.json', '旅行/draft_meta_info.json']),
                                  CHOSEN_AT);
    assert.deepEqual(Object.keys(summary(found)), ['旅行']);
  });

  const singles = [
    ['draft_content.json', CHOSEN_AT],
    ['draft_info.json', CHOSEN_AT],
    ['My Draft.JSON', 'My Draft'],
    ['captions.txt', 'captions.txt'],
  ];
  for (const [name, nameHint] of singles) {
    it(`names a file chosen alone, ${name}, ${nameHint}`, () => {
      const draft = draftOfFile(file(name, 7), CHOSEN_AT);
      assert.deepEqual({nameHint: draft.nameHint, target: draft.target, size: draft.size,
                        paths: draft.files.map((entry) => entry.path)},
                       {nameHint, target: name, size: 7, paths: [name]});
    });
  }
});

// A dropped folder's entries as the browser gives them: readEntries hands them out two at a time
// and then none. A file the core never reads must not be read at all (a video may be gigabytes).
function fileEntry(name, readable) {
  return {name, isFile: true, isDirectory: false,
          file: (resolve, reject) => (readable ? resolve(file(name)) :
                                                  reject(new Error(`${name} was read`)))};
}

function folderEntry(name, children) {
  const entries = () => Object.entries(children).map(([child, value]) =>
    typeof value === 'object' ? folderEntry(child, value) : fileEntry(child, value === 'read'));
  return {name, isFile: false, isDirectory: true, createReader: () => {
    const left = entries();
    return {readEntries: (done) => setTimeout(() => done(left.splice(0, 2)))};
  }};
}

describe('drafts from a drop', () => {
  it('walks a dropped drafts folder to the timelines, leaving out what lies deeper', async () => {
    const dropped = folderEntry('Drafts', {
      project: {
        'draft_meta_info.json': 'read', 'video.mp4': 'unread', 'notes.txt': 'unread',
        Timelines: {
          'project.json': 'read',
          T1: {'draft_info.json': 'read', old: {'draft_info.json': 'read'}},
        },
      },
      'other project': {'draft_content.json': 'read', 'draft_content.json.bak': 'read'},
    });
    const {drafts, emptyFolders} = await draftsOfDropped([{folder: dropped}], CHOSEN_AT);
    assert.deepEqual(Object.fromEntries(Object.entries(summary(drafts)).map(
        ([target, draft]) => [target, draft.paths])), {
      'project': ['project/Timelines/T1/draft_info.json', 'project/Timelines/project.json',
                  'project/draft_meta_info.json'],
      'other project': ['other project/draft_content.json',
                        'other project/draft_content.json.bak'],
    });
    assert.deepEqual(emptyFolders, []);
  });

  it('gives dropped files as chosen ones, and names the folders without a draft', async () => {
    const {drafts, emptyFolders} = await draftsOfDropped([
      {file: file('draft_content.json')},
      {folder: folderEntry('Downloads', {'draft_meta_info.json': 'read', 'a.mp4': 'unread'})},
      {folder: folderEntry('empty', {})},
    ], CHOSEN_AT);
    assert.deepEqual(drafts.map((draft) => draft.nameHint), [CHOSEN_AT]);
    assert.deepEqual(emptyFolders, ['Downloads', 'empty']);
  });
});

// The formats table as tekora_formats gives it, cut to the facts the settings read.
const FORMATS = [
  {name: 'txt', extension: 'txt', timed: false, karaoke: false, byteOrderMark: 'optional',
   help: 'plain text'},
  {name: 'srt', extension: 'srt', timed: true, karaoke: false, byteOrderMark: 'optional'},
  {name: 'ass', extension: 'ass', timed: true, karaoke: true, byteOrderMark: 'optional'},
  {name: 'lrc', extension: 'lrc', timed: true, karaoke: true, byteOrderMark: 'optional'},
  {name: 'json', extension: 'json', timed: true, karaoke: false, byteOrderMark: 'never'},
  {name: 'csv', extension: 'csv', timed: true, karaoke: false, byteOrderMark: 'always'},
];

const DEFAULTS = {format: 'srt', captions: 'auto', only: '', words: '', 'pair-tracks': false,
                  'max-chars': '', 'max-lines': '', 'min-gap': '', offset: '', snap: false,
                  bom: false};
const EVERY_TIMELINE_SETTING = {only: 'captions', words: 'words', 'pair-tracks': true,
                                'max-chars': '20', 'max-lines': '2', 'min-gap': '2',
                                offset: '3600s', snap: true};

describe('settings', () => {
  const cases = [
    {name: 'the defaults', choices: {}, args: ['--format', 'srt', '--captions', 'auto']},
    {name: 'every setting, trimmed', choices: {...EVERY_TIMELINE_SETTING, 'max-chars': ' 20 ',
                                               offset: ' -500ms', bom: true},
     args: ['--format', 'srt', '--captions', 'auto', '--only', 'captions', '--words',
            '--pair-tracks', '--max-chars', '20', '--max-lines', '2', '--min-gap', '2',
            '--offset', '-500ms', '--snap', '--bom']},
    {name: "classic captions, none of the timeline's", choices: {
      ...EVERY_TIMELINE_SETTING, captions: 'classic', bom: true},
     args: ['--format', 'srt', '--captions', 'classic', '--bom']},
    {name: 'lines per cue without a line length', choices: {'max-chars': ' ', 'max-lines': '2'},
     args: ['--format', 'srt', '--captions', 'auto']},
    {name: 'karaoke for a format that shows it', choices: {format: 'lrc', words: 'karaoke'},
     args: ['--format', 'lrc', '--captions', 'auto', '--karaoke']},
    {name: 'karaoke for a format that cannot', choices: {words: 'karaoke'},
     args: ['--format', 'srt', '--captions', 'auto']},
    {name: 'word timings for a format without times', choices: {format: 'txt', words: 'words'},
     args: ['--format', 'txt', '--captions', 'auto']},
    {name: 'a byte-order mark for a format that never has one',
     choices: {format: 'json', bom: true}, args: ['--format', 'json', '--captions', 'auto']},
    {name: 'a format that always has one, not asked for',
     choices: {format: 'csv'}, args: ['--format', 'csv', '--captions', 'auto']},
  ];
  for (const {name, choices, args} of cases) {
    it(`sends ${name}`, () => {
      assert.deepEqual(commandLineArgs({...DEFAULTS, ...choices}, FORMATS), args);
    });
  }

  it('shows the byte-order mark and karaoke as the format decides, keeping the choice', () => {
    const choices = {...DEFAULTS, bom: true, words: 'karaoke'};
    const shown = Object.fromEntries(FORMATS.map(({name}) => {
      const offered = offeredSettings({...choices, format: name}, FORMATS);
      return [name, {bom: [offered.bom.disabled, offered.bom.value],
                     words: [offered.words.disabled, offered.words.value, offered.words.karaoke]}];
    }));
    assert.deepEqual(shown, {
      txt: {bom: [false, true], words: [true, '', false]},
      srt: {bom: [false, true], words: [false, '', false]},
      ass: {bom: [false, true], words: [false, 'karaoke', true]},
      lrc: {bom: [false, true], words: [false, 'karaoke', true]},
      json: {bom: [true, false], words: [false, '', false]},
      csv: {bom: [true, true], words: [false, '', false]},
    });
    assert.equal(choices.words, 'karaoke');
  });

  it('rules nothing out before the formats table has come', () => {
    const offered = offeredSettings({...DEFAULTS, format: '', words: 'karaoke', bom: true}, []);
    assert.deepEqual(SETTINGS.filter(({id}) => offered[id].disabled).map(({id}) => id),
                     ['max-lines']);
    assert.equal(offered.words.value, 'karaoke');
  });

  it('says which formats show karaoke, from the table', () => {
    const help = (format) => settingHelp({...DEFAULTS, format}, FORMATS);
    assert.deepEqual(help('srt').words, ['karaokeFormats', 'ASS, LRC']);
    assert.deepEqual(help('ass').words, ['wordsHelp']);
    assert.deepEqual(help('txt').words, ['wordsNotTimed']);
    assert.deepEqual([help('json').bom, help('csv').bom, help('srt').bom],
                     [['bomNever'], ['bomAlways'], null]);
  });

  it('names every option it sends by its label, in both languages', () => {
    for (const language of ['en', 'zh']) {
      const names = new Map(settingNames((key) => textOf(language, key)));
      const everything = {...DEFAULTS, ...EVERY_TIMELINE_SETTING, bom: true};
      const sent = [...commandLineArgs(everything, FORMATS),
                    ...commandLineArgs({...everything, format: 'ass', words: 'karaoke'}, FORMATS)]
                       .filter((arg) => arg.startsWith('--'));
      for (const flag of sent) assert.ok(names.get(flag), `${flag} has no name in ${language}`);
      assert.equal(names.get('--karaoke'), names.get('--words'));
    }
  });

  it('has a control of its id, labelled with its text, in the page for every setting', () => {
    const markup = fs.readFileSync(path.join(PAGE, 'tekora.html'), 'utf8');
    for (const {id} of SETTINGS) {
      assert.match(markup, new RegExp(`<(select|input) [^>]*id="${id}"`), id);
      assert.ok(markup.includes(`<label for="${id}" data-text="${labelKeyOf(id)}">`), id);
    }
  });
});
