"""Strict readers of the files tekora-export writes, one per format, for the test scripts.

Each takes a file's bytes and returns what a reader gets from it, or raises FileRejected saying
why a strict reader would refuse it or read it otherwise than meant: UTF-8 without a byte-order
mark and without NUL, every line ended by CR LF, and each format's own rules (a cue's end after
its start, no caption line that reads as a time line, no caption that reads as an LRC tag).
"""
import json
import os
import re
import subprocess
import tempfile
import xml.etree.ElementTree as ElementTree
from fractions import Fraction
from pathlib import Path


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


SRT_TIMES = re.compile(r"(\d{2,}):([0-5]\d):([0-5]\d),(\d{3})"
                       r" --> (\d{2,}):([0-5]\d):([0-5]\d),(\d{3})")
VTT_TIMES = re.compile(r"(\d{2,}):([0-5]\d):([0-5]\d)\.(\d{3})"
                       r" --> (\d{2,}):([0-5]\d):([0-5]\d)\.(\d{3})")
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


SBV_TIMES = re.compile(r"(\d+):([0-5]\d):([0-5]\d)\.(\d{3}),(\d+):([0-5]\d):([0-5]\d)\.(\d{3})")


def read_sbv(data):
    """YouTube's SBV: "H:MM:SS.mmm,H:MM:SS.mmm", the text lines, a blank line."""
    return _cues(_lines(data), SBV_TIMES, numbered=False)


def _xml(data):
    """The document's root, parsed by expat after the text checks every format has."""
    _lines(data)
    try:
        return ElementTree.fromstring(data)
    except ElementTree.ParseError as error:
        raise FileRejected(f"not well-formed XML: {error}")


TT = "{http://www.w3.org/ns/ttml}"
TTP = "{http://www.w3.org/ns/ttml#parameter}"
TTS = "{http://www.w3.org/ns/ttml#styling}"
XML = "{http://www.w3.org/XML/1998/namespace}"
TT_ELEMENTS = {TT + name for name in ("tt", "head", "styling", "style", "layout", "region", "body",
                                      "div", "p", "br")}
BCP47 = re.compile(r"[a-z]{2,3}(-[A-Z][a-z]{3})?")
MEDIA_TIME = re.compile(r"(\d{2,}):([0-5]\d):([0-5]\d)\.(\d{3})")
SMPTE_TIME = re.compile(r"(\d{2,}):([0-5]\d):([0-5]\d):(\d{2,})")


def _positive(text, what):
    if not text or not text.isdigit() or int(text) == 0:
        raise FileRejected(f"{what} is not a positive whole number: {text!r}")
    return int(text)


def ttml_document(data, time_base):
    """A TTML 1 document as its rules read it: the tt root in TTML's namespace with an xml:lang,
    only TTML's content elements (p holding text and br), unique xml:ids that the style and
    region references name, and every p's times in the document's time base ("media": clock
    times with milliseconds; "smpte": non-drop timecode whose frames stay below ttp:frameRate).
    Returns {"lang", "rate" (frames a second, as a Fraction, for smpte), "cues": [(start s, end s,
    lines, language, region)]}, times as Fractions of a second, in document order."""
    root = _xml(data)
    if root.tag != TT + "tt":
        raise FileRejected(f"the root is {root.tag}, not TTML's tt")
    lang = root.get(XML + "lang")
    if lang is None or not BCP47.fullmatch(lang):
        raise FileRejected(f"tt's xml:lang is {lang!r}")
    if root.get(TTP + "timeBase", "media") != time_base:
        raise FileRejected(f"ttp:timeBase is {root.get(TTP + 'timeBase')!r}, not {time_base}")
    rate = None
    if time_base == "smpte":
        frames = _positive(root.get(TTP + "frameRate"), "ttp:frameRate")
        multiplier = root.get(TTP + "frameRateMultiplier", "1 1").split(" ")
        if len(multiplier) != 2:
            raise FileRejected(f"ttp:frameRateMultiplier is {multiplier!r}")
        rate = frames * Fraction(_positive(multiplier[0], "a multiplier"),
                                 _positive(multiplier[1], "a multiplier"))
        if root.get(TTP + "dropMode", "nonDrop") != "nonDrop":
            raise FileRejected("a drop mode other than nonDrop")
    ids = {}
    for element in root.iter():
        if element.tag not in TT_ELEMENTS:
            raise FileRejected(f"an element TTML does not have: {element.tag}")
        if XML + "id" in element.attrib:
            if element.get(XML + "id") in ids:
                raise FileRejected(f"xml:id {element.get(XML + 'id')!r} twice")
            ids[element.get(XML + "id")] = element.tag
    for element in root.iter():
        for attribute, kind in (("style", "style"), ("region", "region")):
            if attribute in element.attrib and ids.get(element.get(attribute)) != TT + kind:
                raise FileRejected(f"{attribute}={element.get(attribute)!r} names no {kind}")

    def seconds(text):
        match = (MEDIA_TIME if time_base == "media" else SMPTE_TIME).fullmatch(text or "")
        if not match:
            raise FileRejected(f"not a {time_base} time: {text!r}")
        hours, minutes, whole, fraction = (int(match.group(i)) for i in range(1, 5))
        clock = (hours * 60 + minutes) * 60 + whole
        if time_base == "media":
            return clock + Fraction(fraction, 1000)
        if fraction >= frames:
            raise FileRejected(f"frame {fraction} of a timecode second of {frames}: {text}")
        return (clock * frames + fraction) / rate

    cues = []
    for body in root.iter(TT + "body"):
        for p in body.iter(TT + "p"):
            start, end = seconds(p.get("begin")), seconds(p.get("end"))
            if end <= start:
                raise FileRejected(f"a p that does not end after it begins: {p.attrib}")
            text = p.text or ""
            for child in p:
                if child.tag != TT + "br" or len(child) or child.text:
                    raise FileRejected(f"{child.tag} inside a p")
                text += "\n" + (child.tail or "")
            if not text:
                raise FileRejected(f"an empty p: {p.attrib}")
            language = p.get(XML + "lang", lang)
            if not BCP47.fullmatch(language):
                raise FileRejected(f"a p's xml:lang is {language!r}")
            cues.append((start, end, tuple(text.split("\n")), language, p.get("region")))
    return {"lang": lang, "rate": rate, "cues": cues}


def read_ttml(data):
    return [cue[:3] for cue in ttml_document(data, "media")["cues"]]


def read_itt(data):
    document = ttml_document(data, "smpte")
    regions = {region.get(XML + "id") for region in _xml(data).iter(TT + "region")}
    if regions != {"top", "bottom"}:
        raise FileRejected(f"iTT's regions are {sorted(regions)}, not top and bottom")
    if any(cue[4] not in regions for cue in document["cues"]):
        raise FileRejected("a p in no region")
    return [cue[:3] for cue in document["cues"]]


def _shared_reference():
    testdata = os.environ.get("TEKORA_SHARED_TESTDATA_DIR") or str(
        Path(__file__).resolve().parents[2] / "shared" / "testdata")
    return Path(testdata).parent / "reference"


# Apple's DTD of FCPXML 1.10, when the shared folder has it (it is never copied here).
FCPXML_DTD = _shared_reference() / "fcpxml" / "FCPXMLv1_10.dtd"
FCPXML_TIME = re.compile(r"(\d+)/(\d+)s|(\d+)s")


def validate_fcpxml(data):
    """xmllint's verdict against Apple's DTD; False when the DTD or xmllint is not here."""
    if not FCPXML_DTD.is_file():
        return False
    with tempfile.NamedTemporaryFile(suffix=".fcpxml") as file:
        file.write(data)
        file.flush()
        try:
            done = subprocess.run(["xmllint", "--noout", "--nonet", "--dtdvalid", str(FCPXML_DTD),
                                   file.name], capture_output=True, text=True)
        except FileNotFoundError:
            return False
    if done.returncode != 0:
        raise FileRejected(f"not valid against {FCPXML_DTD.name}: {done.stderr.strip()}")
    return True


def fcpxml_document(data):
    """FCPXML 1.10 as Final Cut Pro reads captions: valid against Apple's DTD (when it is here),
    one project whose sequence's spine is one gap with the captions anchored on it, every offset
    and duration a whole number of the format's frameDuration written as N/Ds or Ns (never a
    decimal), each caption at least a frame long and inside the gap, no two captions of a lane
    overlapping and a lane holding one role. Returns {"frame": frameDuration, "width", "height",
    "project", "gap": its duration, "cues": [(start s, end s, lines, lane, language)]}, times as
    Fractions of a second, in document order."""
    validate_fcpxml(data)
    root = _xml(data)
    if root.tag != "fcpxml" or root.get("version") != "1.10":
        raise FileRejected(f"not FCPXML 1.10: {root.tag} {root.attrib}")

    def time(text, what):
        match = FCPXML_TIME.fullmatch(text or "")
        if not match:
            raise FileRejected(f"{what} is not a time of N/Ds or Ns: {text!r}")
        value = (Fraction(int(match.group(1)), int(match.group(2))) if match.group(1) is not None
                 else Fraction(int(match.group(3))))
        if what != "frameDuration" and (value / frame).denominator != 1:
            raise FileRejected(f"{what} {text} is not a whole number of frames of {frame}")
        return value

    formats = root.findall("resources/format")
    if len(formats) != 1:
        raise FileRejected(f"{len(formats)} formats")
    frame = time(formats[0].get("frameDuration"), "frameDuration")
    projects = root.findall("library/event/project")
    if len(projects) != 1:
        raise FileRejected(f"{len(projects)} projects")
    sequence = projects[0].find("sequence")
    if sequence.get("format") != formats[0].get("id"):
        raise FileRejected("the sequence is not in the format")
    gaps = sequence.findall("spine/*")
    if len(gaps) != 1 or gaps[0].tag != "gap":
        raise FileRejected("the spine is not one gap")
    gap = time(gaps[0].get("duration"), "the gap's duration")
    if time(sequence.get("duration"), "the sequence's duration") != gap:
        raise FileRejected("the sequence and its gap differ in length")
    cues, lanes = [], {}
    for caption in gaps[0]:
        if caption.tag != "caption":
            raise FileRejected(f"a {caption.tag} on the gap")
        lane = caption.get("lane", "")
        if not lane.isdigit() or int(lane) < 1:
            raise FileRejected(f"a caption in lane {lane!r}")
        start = time(caption.get("offset"), "an offset")
        end = start + time(caption.get("duration"), "a duration")
        if end - start < frame or end > gap:
            raise FileRejected(
                f"a caption shorter than a frame or beyond the gap: {caption.attrib}")
        role = caption.get("role", "")
        match = re.fullmatch(r"iTT\?captionFormat=ITT\.(.+)", role)
        if not match or not BCP47.fullmatch(match.group(1)):
            raise FileRejected(f"role {role!r}")
        before = lanes.setdefault(int(lane), [role, Fraction(0)])
        if before[0] != role:
            raise FileRejected(f"lane {lane} holds {before[0]} and {role}")
        if start < before[1]:
            raise FileRejected(f"lane {lane}: a caption at {start} s overlaps the one before")
        before[1] = end
        styles = {style.get("id") for style in caption.findall("text-style-def")}
        texts = caption.findall("text/text-style")
        if len(texts) != 1 or texts[0].get("ref") not in styles or len(texts[0]):
            raise FileRejected(
                f"a caption's text is not one text-style of its own: {caption.attrib}")
        text = texts[0].text or ""
        if not text:
            raise FileRejected(f"a caption without text: {caption.attrib}")
        cues.append((start, end, tuple(text.split("\n")), int(lane), match.group(1)))
    return {"frame": frame, "width": formats[0].get("width"), "height": formats[0].get("height"),
            "project": projects[0].get("name"), "gap": gap, "cues": cues}


def read_fcpxml(data):
    return [cue[:3] for cue in fcpxml_document(data)["cues"]]


READERS = {"srt": read_srt, "vtt": read_vtt, "lrc": read_lrc, "json": read_json, "txt": read_txt,
           "sbv": read_sbv, "ttml": read_ttml, "itt": read_itt, "fcpxml": read_fcpxml}
