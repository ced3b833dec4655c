// "Download all": a stored (uncompressed) zip, since the files are small text.

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function dosTime(date) {
  return {time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
          date: ((date.getFullYear() - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate()};
}

function setFields(view, fields) {
  for (const [at, value, size] of fields) {
    if (size === 4) view.setUint32(at, value, true);
    else if (size === 2) view.setUint16(at, value, true);
    else view.setUint8(at, value);
  }
}

// Info-ZIP's Unicode path field: the name in UTF-8 beside the CRC of the header's name, for the
// readers that ignore the UTF-8 flag.
function unicodePathField(nameBytes) {
  const field = new DataView(new ArrayBuffer(9));
  setFields(field, [[0, 0x7075, 2], [2, 5 + nameBytes.length, 2], [4, 1, 1],
                    [5, crc32(nameBytes), 4]]);
  return new Uint8Array([...new Uint8Array(field.buffer), ...nameBytes]);
}

const ZIP_VERSION = 20;  // 2.0: stored files
const MADE_BY_UNIX = (3 << 8) | ZIP_VERSION;  // Debian's unzip reads UTF-8 names only from these
const UTF8_NAMES = 0x0800;  // general purpose bit 11: the names are UTF-8
const FILE_MODE = (0o100644 << 16) >>> 0;  // a plain file, rw-r--r--, as Unix keeps it

// The files ({name, bytes}) as a zip whose entries were changed at DATE (local time). Each
// entry's name is UTF-8 and says so three ways (bit 11, made by Unix, the Unicode path field),
// so that Chinese names show as they are in every system's archive tools.
export function zipOf(files, date) {
  const encoder = new TextEncoder();
  const stamp = dosTime(date);
  const parts = [];
  const central = [];
  let offset = 0;
  for (const {name, bytes} of files) {
    const nameBytes = encoder.encode(name);
    const extra = unicodePathField(nameBytes);
    const crc = crc32(bytes);
    const local = new DataView(new ArrayBuffer(30));
    setFields(local, [[0, 0x04034b50, 4], [4, ZIP_VERSION, 2], [6, UTF8_NAMES, 2], [8, 0, 2],
                      [10, stamp.time, 2], [12, stamp.date, 2], [14, crc, 4],
                      [18, bytes.length, 4], [22, bytes.length, 4], [26, nameBytes.length, 2],
                      [28, extra.length, 2]]);
    const entry = new DataView(new ArrayBuffer(46));
    setFields(entry, [[0, 0x02014b50, 4], [4, MADE_BY_UNIX, 2], [6, ZIP_VERSION, 2],
                      [8, UTF8_NAMES, 2], [10, 0, 2], [12, stamp.time, 2], [14, stamp.date, 2],
                      [16, crc, 4], [20, bytes.length, 4], [24, bytes.length, 4],
                      [28, nameBytes.length, 2], [30, extra.length, 2], [38, FILE_MODE, 4],
                      [42, offset, 4]]);
    parts.push(local, nameBytes, extra, bytes);
    central.push(entry, nameBytes, extra);
    offset += 30 + nameBytes.length + extra.length + bytes.length;
  }
  const centralSize = central.reduce((sum, part) => sum + part.byteLength, 0);
  const end = new DataView(new ArrayBuffer(22));
  setFields(end, [[0, 0x06054b50, 4], [8, files.length, 2], [10, files.length, 2],
                  [12, centralSize, 4], [16, offset, 4]]);
  return new Blob([...parts, ...central, end], {type: 'application/zip'});
}
