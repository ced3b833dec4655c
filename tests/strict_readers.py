"""Strict readers of the files tekora-export writes, one per format, for the test scripts.

Each takes a file's bytes and returns what a reader gets from it, or raises FileRejected saying
why a strict reader would refuse it or read it otherwise than meant: UTF-8 without a byte-order
mark and without NUL, every line ended by CR LF, and each format's own rules (a cue's end after
its start, no caption line that reads as a time line, no caption that reads as an LRC tag).
"""
import json
import re


class FileRejected(ValueError):
    pass


def _lines(data):
    """The file's lines, each of which ended with CR LF and holds no other line break."""
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        raise FileRejected(f"not UTF-8: {error}")
    if text.startswith("\ufeff"):
        raise FileRejected("a byte-order mark")
    if "\0" in text:
        raise FileRejected("a NUL")
    if text and not text.endswith("\r\n"):
        raise FileRejected("a last line without CR LF")
    lines = text.split("\r\n")[:-1]
    for number, line in enumerate(lines, 1):
        if "\r" in line or "\n" in line:
            raise FileRejected(f"line {number}: a CR or LF without the other")
    return lines


def _time(match, first):
    hours, minutes, seconds, fraction = (int(match.group(first + i)) for i in range(4))
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + fraction


def _cues(lines, times, numbered):
    """Cues as SRT and WebVTT write them: [number,] times, text lines, a blank line. Returns
    (start ms, end ms, text lines) for each."""
    cues, at = [], 0
    while at < len(lines):
        if numbered:
            if lines[at] != str(len(cues) + 1):
                raise FileRejected(f"line {at + 1}: cue {len(cues) + 1} numbered {lines[at]!r}")
            at += 1
        match = times.fullmatch(lines[at]) if at < len(lines) else None
        if not match:
            raise FileRejected(f"line {at + 1}: not a time line")
        start, end = _time(match, 1), _time(match, 5)
        if end <= start:
            raise FileRejected(f"line {at + 1}: a cue that does not end after it starts")
        if cues and start < cues[-1][0]:
            raise FileRejected(f"line {at + 1}: a cue that starts before the one above")
        at += 1
        text = []
        while at < len(lines) and lines[at] != "":
            if "-->" in lines[at]:
                raise FileRejected(f"line {at + 1}: a caption line that reads as a time line")
            text.append(lines[at])
            at += 1
        if not text or at == len(lines):
            raise FileRejected(f"line {at + 1}: a cue without text or without a blank line after")
        at += 1
        cues.append((start, end, tuple(text)))
    return cues


SRT_TIMES = re.compile(r"(\d{2,}):([0-5]\d):([0-5]\d),(\d{3}) --> (\d{2,}):([0-5]\d):([0-5]\d),(\d{3})")
VTT_TIMES = re.compile(r"(\d{2,}):([0-5]\d):([0-5]\d)\.(\d{3}) --> (\d{2,}):([0-5]\d):([0-5]\d)\.(\d{3})")
VTT_REFERENCE = re.compile(r"&(amp|lt|gt);")


def read_srt(data):
    return _cues(_lines(data), SRT_TIMES, numbered=True)


VTT_TIMESTAMP = re.compile(r"<(\d{2,}):([0-5]\d):([0-5]\d)\.(\d{3})>")


def vtt_words(data):
    """Each cue's words as karaoke shows them: (start ms, end ms, [(time ms, text), ...]), the
    first word at the cue's start. A timestamp tag must come strictly after the one before (the
    cue's start for the first) and strictly before the cue's end; no other markup is allowed."""
    lines = _lines(data)
    if lines[:2] != ["WEBVTT", ""]:
        raise FileRejected("no WEBVTT header line and blank line")
    cues = []
    for start, end, text in _cues(lines[2:], VTT_TIMES, numbered=False):
        words, before = [[start, ""]], start
        for number, line in enumerate(text):
            if number > 0:
                words[-1][1] += "\n"
            at = 0
            for tag in VTT_TIMESTAMP.finditer(line):
                words[-1][1] += line[at:tag.start()]
                time = _time(tag, 1)
                if not before < time < end:
                    raise FileRejected(f"a timestamp {tag.group(0)} not inside its cue and after "
                                       f"the one before: {line!r}")
                words.append([time, ""])
                before, at = time, tag.end()
            words[-1][1] += line[at:]
        for word in words:
            if "<" in word[1] or "&" in VTT_REFERENCE.sub("", word[1]):
                raise FileRejected(f"markup or a bare & in {text!r}")
            word[1] = word[1].replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&")
        cues.append((start, end, [tuple(word) for word in words]))
    return cues


def read_vtt(data):
    return [(start, end, tuple("".join(text for _, text in words).split("\n")))
            for start, end, words in vtt_words(data)]


LRC_LINE = re.compile(r"\[(\d{2,}):([0-5]\d)\.(\d{2})\](.*)")
LRC_TAG = re.compile(r"\[[^\[\]]*:[^\[\]]*\]")
LRC_WORD = re.compile(r"<(\d{2,}):([0-5]\d)\.(\d{2})>")


def lrc_words(data):
    """(start in hundredths, [(time in hundredths, text), ...]) of each line. A line that starts
    with a word tag of enhanced LRC has one before each word, each strictly after the one before,
    none before the line's own time; any other line is one word of plain text."""
    lines = []
    for number, line in enumerate(_lines(data), 1):
        match = LRC_LINE.fullmatch(line)
        if not match:
            raise FileRejected(f"line {number}: no time tag")
        start = (int(match.group(1)) * 60 + int(match.group(2))) * 100 + int(match.group(3))
        text = match.group(4)
        if LRC_TAG.match(text):
            raise FileRejected(f"line {number}: a caption that reads as a tag: {text!r}")
        if lines and start < lines[-1][0]:
            raise FileRejected(f"line {number}: a line that starts before the one above")
        tags = list(LRC_WORD.finditer(text))
        if not tags or tags[0].start() != 0:
            lines.append((start, [(start, text)]))
            continue
        words, before = [], None
        for at, tag in enumerate(tags):
            time = (int(tag.group(1)) * 60 + int(tag.group(2))) * 100 + int(tag.group(3))
            if time < start or (before is not None and time <= before):
                raise FileRejected(f"line {number}: a word tag out of order: {text!r}")
            end = tags[at + 1].start() if at + 1 < len(tags) else len(text)
            words.append((time, text[tag.end():end]))
            before = time
        lines.append((start, words))
    return lines


def read_lrc(data):
    """(start in hundredths, text) of each line."""
    return [(start, "".join(text for _, text in words)) for start, words in lrc_words(data)]


def read_json(data):
    """(start µs, end µs, text) of each caption."""
    try:
        document = json.loads(data.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as error:
        raise FileRejected(f"not JSON: {error}")
    if not isinstance(document, dict) or list(document) != ["captions"]:
        raise FileRejected("not {\"captions\": [...]}")
    captions = []
    for caption in document["captions"]:
        start, end, text = caption.get("start"), caption.get("end"), caption.get("text")
        if not (isinstance(start, int) and isinstance(end, int) and isinstance(text, str) and text):
            raise FileRejected(f"a caption without times or text: {caption}")
        if end <= start or (captions and start < captions[-1][0]):
            raise FileRejected(f"a caption's times out of order: {caption}")
        captions.append((start, end, text))
    return captions


def read_txt(data):
    return _lines(data)


READERS = {"srt": read_srt, "vtt": read_vtt, "lrc": read_lrc, "json": read_json, "txt": read_txt}
