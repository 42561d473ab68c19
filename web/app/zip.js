// A zip archive of stored (uncompressed) files: the outputs are offered as
// one download without a library. Names are UTF-8 (flag bit 11); sizes stay
// below 4 GiB, so no Zip64 records are needed.
"use strict";

// CRC-32 eight bytes a step ("slicing by 8"): table k holds the CRC of a
// byte followed by k zero bytes, so eight lookups take eight bytes at once.
const crcTables = (() => {
  const tables = new Uint32Array(8 * 256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    tables[n] = c >>> 0;
  }
  for (let n = 0; n < 256; n++) {
    for (let k = 1; k < 8; k++) {
      const before = tables[(k - 1) * 256 + n];
      tables[k * 256 + n] = (before >>> 8) ^ tables[before & 0xff];
    }
  }
  return tables;
})();

function crc32(bytes) {
  const t = crcTables;
  let c = 0xffffffff;
  let i = 0;
  for (const whole = bytes.length - (bytes.length % 8); i < whole; i += 8) {
    const low = c ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24));
    c = t[1792 + (low & 0xff)] ^ t[1536 + ((low >>> 8) & 0xff)] ^ t[1280 + ((low >>> 16) & 0xff)] ^
        t[1024 + (low >>> 24)] ^ t[768 + bytes[i + 4]] ^ t[512 + bytes[i + 5]] ^ t[256 + bytes[i + 6]] ^
        t[bytes[i + 7]];
  }
  for (; i < bytes.length; i++) c = t[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// The fields a file's local header and its central directory entry share,
// from the version needed to the name's length, at `at` in either (the extra
// field's length after them stays zero).
function sharedFields(view, at, fields) {
  view.setUint16(at, 20, true);          // version needed: 2.0
  view.setUint16(at + 2, 0x0800, true);  // UTF-8 names
  view.setUint16(at + 4, 0, true);       // stored
  view.setUint16(at + 6, fields.dosTime, true);
  view.setUint16(at + 8, fields.dosDate, true);
  view.setUint32(at + 10, fields.crc, true);
  view.setUint32(at + 14, fields.size, true);
  view.setUint32(at + 18, fields.size, true);
  view.setUint16(at + 22, fields.nameLength, true);
}

// files: [{name, bytes: Uint8Array}] -> a Blob of the archive; each file's
// `at` is set to where its bytes begin in it.
function storedZip(files) {
  const encoder = new TextEncoder();
  const parts = [];
  const central = [];
  let offset = 0;
  // 1980-01-01 00:00: the outputs carry no time of their own here, and the
  // same outputs make the same archive.
  const dosTime = 0, dosDate = (0 << 9) | (1 << 5) | 1;
  for (const file of files) {
    const name = encoder.encode(file.name);
    const crc = crc32(file.bytes);
    const size = file.bytes.length;
    const fields = {crc, size, nameLength: name.length, dosTime, dosDate};
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    sharedFields(local, 4, fields);
    parts.push(local.buffer, name, file.bytes);
    file.at = offset + 30 + name.length;
    const entry = new DataView(new ArrayBuffer(46));
    entry.setUint32(0, 0x02014b50, true);
    entry.setUint16(4, 20, true);          // made by: 2.0
    sharedFields(entry, 6, fields);
    entry.setUint32(42, offset, true);     // other fields zero
    central.push(entry.buffer, name);
    offset += 30 + name.length + size;
  }
  let centralSize = 0;
  for (const part of central) centralSize += part.byteLength;
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, files.length, true);
  end.setUint16(10, files.length, true);
  end.setUint32(12, centralSize, true);
  end.setUint32(16, offset, true);
  return new Blob([...parts, ...central, end.buffer], {type: "application/zip"});
}
