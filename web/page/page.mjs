// What every part of the page shares: its language, its texts in that language, its elements by
// id and the message above the results.
import {pageLanguage, textOf} from './texts.mjs';

export const LANGUAGE = pageLanguage(navigator.languages || [navigator.language]);

export const $ = (id) => document.getElementById(id);
export const t = (key, ...values) => textOf(LANGUAGE, key, ...values);

export function fillTexts(root) {
  for (const element of root.querySelectorAll('[data-text]')) {
    element.textContent = t(element.dataset.text);
  }
}

export function showMessage(text) {
  $('message').textContent = text;
  $('message').hidden = !text;
}
