// Every text the page shows, Chinese beside English. The core words its own notes and refusals
// in the language it is given, so only the page's frame is here.
const TEXTS = {
  title: {zh: 'Tekora 字幕导出', en: 'Tekora caption export'},
  tagline: {
    zh: '把剪映或 CapCut 草稿里的字幕导出为文本或字幕文件。全部在本机浏览器里完成，草稿不会上传。',
    en: 'Export the captions of a JianYing or CapCut draft as text or subtitles. ' +
        'Everything runs in this browser: your draft is never uploaded.',
  },
  dropTitle: {zh: '选择或拖入草稿', en: 'Choose or drop drafts'},
  dropHint: {
    zh: 'draft_content.json、draft_info.json，或整个项目文件夹',
    en: 'draft_content.json, draft_info.json, or a whole project folder',
  },
  chooseFiles: {zh: '选择草稿文件…', en: 'Choose draft files…'},
  chooseFolder: {zh: '选择项目文件夹…', en: 'Choose a project folder…'},
  optionsHeading: {zh: '导出设置', en: 'Export settings'},
  format: {zh: '格式', en: 'Format'},
  captions: {zh: '字幕读取方式', en: 'Captions'},
  captionsAuto: {zh: '自动', en: 'Auto'},
  captionsAutoHelp: {
    zh: '按时间轴读取各个剪映版本和 CapCut 的字幕',
    en: 'Every editor’s caption form, along the timeline',
  },
  captionsClassic: {zh: '经典', en: 'Classic'},
  captionsClassicHelp: {
    zh: '窗口程序的文件：每个文字素材一行，只取早期剪映的方括号字幕',
    en: 'The window’s file: a line per text material, bracketed captions of early JianYing only',
  },
  only: {zh: '读取内容', en: 'Read'},
  onlyAll: {zh: '全部', en: 'All'},
  onlyCaptions: {zh: '仅字幕', en: 'Captions only'},
  onlyText: {zh: '仅文本', en: 'Text only'},
  onlyHelp: {
    zh: '字幕：识别、导入的字幕和歌词；文本：用文本工具添加的标题、标签',
    en: 'Captions: recognised or imported subtitles and lyrics; text: titles and labels added ' +
        'with the text tool',
  },
  words: {zh: '逐字时间', en: 'Word timings'},
  wordsNone: {zh: '不用', en: 'None'},
  wordsPerWord: {zh: '每个字（词）一条', en: 'A cue per word'},
  wordsKaraoke: {zh: '卡拉 OK', en: 'Karaoke'},
  wordsHelp: {
    zh: '识别出的字幕带有每个字的时间',
    en: 'Recognised captions keep the time of each word',
  },
  wordsNotTimed: {zh: '这种格式不带时间', en: 'This format shows no times'},
  karaokeFormats: {zh: '卡拉 OK 只用于 {0}', en: 'Karaoke is for {0} only'},
  pairTracks: {zh: '双语合并（同时显示的轨道合成一条）', en: 'Pair bilingual tracks into one cue'},
  more: {zh: '更多设置', en: 'More settings'},
  maxChars: {zh: '每行最多字数', en: 'Max characters per line'},
  maxCharsHint: {
    zh: '在空格处或中文字之间换行，例：16',
    en: 'lines break at spaces or between CJK characters, e.g. 42',
  },
  maxLines: {zh: '每条最多行数', en: 'Max lines per cue'},
  maxLinesHint: {
    zh: '需要更多行的字幕拆成几条；需先填每行字数',
    en: 'a longer cue is split in several; needs max characters per line',
  },
  minGap: {zh: '字幕间最小间隔', en: 'Min gap between cues'},
  minGapHint: {zh: '帧数，例：2', en: 'frames, e.g. 2'},
  offset: {zh: '时间偏移', en: 'Time offset'},
  offsetHint: {zh: '例：01:00:00:00、3600s、-500ms', en: 'e.g. 01:00:00:00, 3600s, -500ms'},
  snap: {zh: '时间对齐到帧', en: 'Snap times to frames'},
  bom: {zh: '文件开头加 UTF-8 BOM', en: 'Begin the file with a UTF-8 BOM'},
  bomNever: {zh: '这种格式的文件不加 BOM', en: 'Files of this format never begin with one'},
  bomAlways: {zh: '这种格式的文件总是带 BOM', en: 'Files of this format always begin with one'},
  noneYet: {zh: '还没有草稿。导出结果会显示在这里。', en: 'No draft yet. The results appear here.'},
  resultsHeading: {zh: '结果', en: 'Results'},
  downloadAll: {zh: '全部下载（zip）', en: 'Download all (zip)'},
  download: {zh: '下载', en: 'Download'},
  stageLoading: {zh: '正在准备导出程序…', en: 'Starting the exporter…'},
  stageReading: {zh: '正在读取', en: 'Reading'},
  stageExporting: {zh: '正在导出', en: 'Exporting'},
  stageDone: {zh: '完成', en: 'Done'},
  progressOf: {zh: '第 {0} 个，共 {1} 个', en: '{0} of {1}'},
  captionCount: {zh: '{0} 条字幕', en: '{0} captions'},
  lineCount: {zh: '{0} 行', en: '{0} lines'},
  start: {zh: '开始', en: 'Start'},
  end: {zh: '结束', en: 'End'},
  text: {zh: '文字', en: 'Text'},
  line: {zh: '行', en: 'Line'},
  moreCues: {
    zh: '预览只显示前 {0} 条；下载的文件包含全部字幕。',
    en: 'The preview shows the first {0}; the file holds every caption.',
  },
  statusExported: {zh: '已导出', en: 'Exported'},
  statusRefused: {zh: '无法导出', en: 'Not exported'},
  statusUsage: {zh: '设置有误', en: 'Settings not accepted'},
  statusFailed: {zh: '导出出错', en: 'Export failed'},
  log: {zh: '日志', en: 'Log'},
  tooLarge: {
    zh: '“{0}”有 {1}，超过浏览器能处理的大小（{2}）。请用 Tekora 的桌面版或命令行导出。',
    en: '“{0}” is {1}, more than a browser can take ({2}). Use Tekora’s desktop program or ' +
        'its command line for it.',
  },
  outOfMemory: {
    zh: '浏览器的内存不够导出这份草稿。请关闭其他标签页再试，或用 Tekora 的桌面版或命令行导出。',
    en: 'The browser ran out of memory on this draft. Close other tabs and try again, or use ' +
        'Tekora’s desktop program or its command line.',
  },
  fileUnreadable: {
    zh: '无法读取“{0}”：文件在选择之后被移动、删除或修改了。请重新选择。',
    en: 'Could not read “{0}”: the file was moved, deleted or changed after it was chosen. ' +
        'Choose it again.',
  },
  workerFailed: {
    zh: '导出程序意外停止：{0}',
    en: 'The exporter stopped unexpectedly: {0}',
  },
  noDraftInFolder: {
    zh: '“{0}”里没有找到草稿（draft_content.json、draft_info.json 或 Timelines）。',
    en: 'No draft found in “{0}” (draft_content.json, draft_info.json or Timelines).',
  },
  cannotReadDrop: {
    zh: '无法读取拖入的内容：{0}',
    en: 'The dropped items could not be read: {0}',
  },
  footer: {
    zh: 'Tekora {0} · 离线运行，不连接网络 · MIT 许可',
    en: 'Tekora {0} · works offline, makes no network connection · MIT licence',
  },
  languageName: {zh: '中文', en: 'English'},
};

export function pageLanguage(languages) {
  const first = (languages && languages[0]) || 'en';
  return /^zh\b/i.test(first) ? 'zh' : 'en';
}

// The text of KEY in LANGUAGE with {0}, {1}… replaced by the values.
export function textOf(language, key, ...values) {
  const entry = TEXTS[key];
  if (!entry) throw new Error('no text ' + key);
  return entry[language].replace(/\{(\d+)\}/g, (_, n) => String(values[Number(n)]));
}

// The core's notes follow "tekora-export: " on a terminal; alone they begin a sentence.
export function sentence(text) {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

// A size as the page tells it: "1.6 GiB".
export function humanSize(bytes) {
  const units = ['B', 'KiB', 'MiB', 'GiB'];
  let unit = 0;
  while (bytes >= 1024 && unit < units.length - 1) {
    bytes /= 1024;
    unit++;
  }
  return (unit === 0 ? bytes : bytes.toFixed(1)) + ' ' + units[unit];
}
