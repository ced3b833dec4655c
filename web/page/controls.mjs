// The settings' controls: what the person set in them, and what the settings' rules offer shown
// in them. The choices themselves are kept in the page's state, not read back from the controls.
import {$, t} from './page.mjs';
import {SETTINGS, offeredSettings, settingHelp} from './settings.mjs';
import {sentence} from './texts.mjs';

function valueOf(control, kind) {
  return kind === 'switch' ? control.checked : control.value;
}

// A setting's value as its control holds it.
export function choiceInControl({id, kind}) {
  return valueOf($(id), kind);
}

// Every setting's, by id.
export function choicesInControls() {
  return Object.fromEntries(SETTINGS.map((setting) => [setting.id, choiceInControl(setting)]));
}

// The format list, from the core's formats table: "SRT (.srt)".
export function showFormats(formats) {
  const select = $('format');
  for (const format of formats) {
    const option = document.createElement('option');
    option.value = format.name;
    option.textContent = format.name.toUpperCase() + ' (.' + format.extension + ')';
    select.append(option);
  }
}

function showHelp(id, help) {
  $(id).textContent = help ? t(...help) : '';
}

// Every control disabled or not, and showing the value it sends, as the rules say for CHOICES.
export function showSettings(choices, formats) {
  const offered = offeredSettings(choices, formats);
  for (const {id, kind} of SETTINGS) {
    const control = $(id);
    control.disabled = offered[id].disabled;
    if (valueOf(control, kind) === offered[id].value) continue;
    if (kind === 'switch') control.checked = Boolean(offered[id].value);
    else control.value = offered[id].value;
  }
  $('words').querySelector('option[value="karaoke"]').disabled = !offered.words.karaoke;
  const help = settingHelp(choices, formats);
  $('format-help').textContent = help.format ? sentence(help.format) : '';
  showHelp('captions-help', help.captions);
  showHelp('words-help', help.words);
  showHelp('bom-help', help.bom);
  $('bom-help').hidden = !help.bom;
}
