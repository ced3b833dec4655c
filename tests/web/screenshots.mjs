// Pictures of the page with a draft exported, at desktop and phone size in both languages; the
// README's picture is docs/web-page.png, the English desktop one.
//
//   node tests/web/screenshots.mjs PAGE_DIR OUT_DIR [DRAFT]

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';
import puppeteer from 'puppeteer-core';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, '..', '..');
const ENCRYPTED = path.join(REPO, 'tests/data/drafts/com.lveditor.draft/加密项目/draft_content.json');
const SIZES = [['desktop', 1280, 800], ['phone', 390, 844]];

async function main() {
  const [pageDir, outDir, draft = path.join(REPO, 'samples/draft_content.json')] =
      process.argv.slice(2);
  if (!pageDir || !outDir) throw new Error('usage: screenshots.mjs PAGE_DIR OUT_DIR [DRAFT]');
  fs.mkdirSync(outDir, {recursive: true});
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tekora-shots-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  try {
    for (const language of ['zh', 'en']) {
      for (const [size, width, height] of SIZES) {
        const page = await browser.newPage();
        await page.setViewport({width, height, deviceScaleFactor: 1});
        await page.evaluateOnNewDocument((languages) => {
          Object.defineProperty(navigator, 'languages', {get: () => languages});
        }, language === 'zh' ? ['zh-CN'] : ['en-US']);
        await page.goto(pathToFileURL(path.resolve(pageDir, 'tekora.html')).href);
        await page.waitForFunction(() => document.body.dataset.state === 'idle');
        await page.select('#format', 'srt');
        const input = await page.$('#file-input');
        await input.uploadFile(draft);
        await page.waitForFunction(() => document.body.dataset.state === 'idle' &&
                                         document.querySelector('li[data-result]'));
        const file = path.join(outDir, `web-${size}-${language}.png`);
        await page.screenshot({path: file});
        if (size === 'phone') {
          await page.screenshot({path: path.join(outDir, `web-${size}-${language}-full.png`),
                                 fullPage: true});
        }
        console.log(file);
        // Several drafts, one refused, with every setting in sight.
        await page.evaluate(() => window.scrollTo(0, 0));
        await page.click('#more-toggle');
        await page.click('#pair-tracks');
        await input.uploadFile(draft, ENCRYPTED);
        await page.waitForFunction(() => document.body.dataset.state === 'idle' &&
                                         document.querySelectorAll('li[data-result]').length === 2);
        const several = path.join(outDir, `web-${size}-${language}-several.png`);
        await page.screenshot({path: several, fullPage: true});
        console.log(several);
        await page.close();
      }
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
