// The page's settings: each control, the command line's option it sets, and whether it is offered.
// The core refuses the timeline's options with classic captions, the lines per cue without a line
// length, a byte-order mark for a format without one, the words' times for a format without
// times and karaoke for one that cannot show it: such settings are disabled, and never sent,
// rather than refused later. What a format's files can have is the core's formats table's
// (tekora_formats). Pure: the page reads its controls into choices and shows what these give.

// id: the control's, and in camel case its label's text (by which the core's problems with a
// value name the setting); flag, or choices: the option each value sends; kind: how the value is
// read ('choice' a list, 'switch' a box, 'entry' typed); timelineOnly: refused with classic
// captions.
export const SETTINGS = [
  {id: 'format', flag: '--format', kind: 'choice'},
  {id: 'captions', flag: '--captions', kind: 'choice'},
  {id: 'only', flag: '--only', kind: 'choice', timelineOnly: true},
  {id: 'words', choices: {words: '--words', karaoke: '--karaoke'}, kind: 'choice',
   timelineOnly: true},
  {id: 'pair-tracks', flag: '--pair-tracks', kind: 'switch', timelineOnly: true},
  {id: 'max-chars', flag: '--max-chars', kind: 'entry', timelineOnly: true},
  {id: 'max-lines', flag: '--max-lines', kind: 'entry', timelineOnly: true},
  {id: 'min-gap', flag: '--min-gap', kind: 'entry', timelineOnly: true},
  {id: 'offset', flag: '--offset', kind: 'entry', timelineOnly: true},
  {id: 'snap', flag: '--snap', kind: 'switch', timelineOnly: true},
  {id: 'bom', flag: '--bom', kind: 'switch'},
];

export function labelKeyOf(id) {
  return id.replace(/-(\w)/g, (_, letter) => letter.toUpperCase());
}

// The row of the formats table for the chosen format; before the table has come, a format that
// rules nothing out.
function chosenFormat(choices, formats) {
  return formats.find((row) => row.name === choices.format) ||
         {byteOrderMark: 'optional', timed: true, karaoke: true};
}

// For each setting by id: whether it is disabled and the value it shows and sends, which is the
// person's choice unless the format decides it; and of the word timings, whether karaoke is
// offered. A choice the format overrules is kept for the formats that leave it to the person.
export function offeredSettings(choices, formats) {
  const classic = choices.captions === 'classic';
  const format = chosenFormat(choices, formats);
  const offered = {};
  for (const {id, timelineOnly} of SETTINGS) {
    offered[id] = {disabled: Boolean(timelineOnly) && classic, value: choices[id]};
  }
  if (String(choices['max-chars']).trim() === '') offered['max-lines'].disabled = true;
  const mark = format.byteOrderMark;
  offered.bom = {disabled: mark !== 'optional',
                 value: mark === 'always' || (mark === 'optional' && choices.bom)};
  if (!format.timed) offered.words.disabled = true;
  offered.words.karaoke = format.karaoke;
  if (!format.karaoke && choices.words === 'karaoke') offered.words.value = '';
  return offered;
}

// The command line's options of the settings offered, in the table's order.
export function commandLineArgs(choices, formats) {
  const offered = offeredSettings(choices, formats);
  return SETTINGS.flatMap(({id, flag, choices: flags, kind}) => {
    const {disabled, value} = offered[id];
    if (disabled) return [];
    if (flags) return flags[value] ? [flags[value]] : [];
    if (kind === 'switch') return value ? [flag] : [];
    const text = String(value).trim();
    return text === '' ? [] : [flag, text];
  });
}

// Each option the page may send, with its setting's label, by which the core names it.
export function settingNames(text) {
  return SETTINGS.flatMap(({id, flag, choices}) =>
    (choices ? Object.values(choices) : [flag]).map((option) => [option, text(labelKeyOf(id))]));
}

// The help under the settings whose help depends on the choices: text keys with their values.
export function settingHelp(choices, formats) {
  const format = chosenFormat(choices, formats);
  const karaokeFormats = formats.filter((row) => row.karaoke).map((row) => row.name.toUpperCase());
  return {
    format: format.help || '',
    captions: [choices.captions === 'classic' ? 'captionsClassicHelp' : 'captionsAutoHelp'],
    words: !format.timed ? ['wordsNotTimed'] :
      format.karaoke || karaokeFormats.length === 0 ? ['wordsHelp'] :
        ['karaokeFormats', karaokeFormats.join(', ')],
    bom: {never: ['bomNever'], always: ['bomAlways']}[format.byteOrderMark] || null,
  };
}
