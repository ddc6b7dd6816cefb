'use strict';
// The screenshot as a PNG file, laid out as the native program writes it: 8-bit RGB, one image
// pixel per screen pixel, an sRGB chunk, the pixel data in IDAT chunks of 8192 bytes. The
// pixel data is compressed by the browser's own zlib stream where it has one (stored, that is
// uncompressed, where it has not), so the file's bytes differ from the native one's only
// inside the compressed data; its pixels are the same.
const HypotrochoidPng = (() => {
  const crcTable = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) {
      c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    }
    crcTable[n] = c >>> 0;
  }

  function crc32(parts) {
    let crc = 0xffffffff;
    for (const bytes of parts) {
      for (let i = 0; i < bytes.length; i++) {
        crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
      }
    }
    return (crc ^ 0xffffffff) >>> 0;
  }

  function bigEndian(value) {
    return new Uint8Array([value >>> 24, (value >>> 16) & 0xff, (value >>> 8) & 0xff, value & 0xff]);
  }

  function chunk(type, data) {
    const name = new TextEncoder().encode(type);
    return [bigEndian(data.length), name, data, bigEndian(crc32([name, data]))];
  }

  function adler32(bytes) {
    let a = 1;
    let b = 0;
    for (let i = 0; i < bytes.length; i++) {
      a = (a + bytes[i]) % 65521;
      b = (b + a) % 65521;
    }
    return ((b << 16) | a) >>> 0;
  }

  // A zlib stream of stored blocks: no compression, but any browser can make it.
  function storedZlib(bytes) {
    const blocks = Math.max(1, Math.ceil(bytes.length / 65535));
    const out = new Uint8Array(2 + bytes.length + 5 * blocks + 4);
    out[0] = 0x78;
    out[1] = 0x01;
    let at = 2;
    for (let block = 0; block < blocks; block++) {
      const start = block * 65535;
      const length = Math.min(65535, bytes.length - start);
      out[at++] = block === blocks - 1 ? 1 : 0;
      out[at++] = length & 0xff;
      out[at++] = length >>> 8;
      out[at++] = ~length & 0xff;
      out[at++] = (~length >>> 8) & 0xff;
      out.set(bytes.subarray(start, start + length), at);
      at += length;
    }
    out.set(bigEndian(adler32(bytes)), at);
    return out;
  }

  async function zlib(bytes) {
    if (typeof CompressionStream !== 'function') {
      return storedZlib(bytes);
    }
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // `rgba`: the canvas's pixels, four bytes each; the alpha is always opaque and is left out.
  async function encode(width, height, rgba) {
    const rowLength = 1 + 3 * width;
    const rows = new Uint8Array(rowLength * height);
    for (let y = 0; y < height; y++) {
      let out = y * rowLength + 1;  // each row's filter byte stays 0: none
      let from = y * width * 4;
      for (let x = 0; x < width; x++, from += 4) {
        rows[out++] = rgba[from];
        rows[out++] = rgba[from + 1];
        rows[out++] = rgba[from + 2];
      }
    }
    const header = new Uint8Array(13);
    header.set(bigEndian(width), 0);
    header.set(bigEndian(height), 4);
    header[8] = 8;  // bits per sample
    header[9] = 2;  // RGB
    const parts = [new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])];
    parts.push(...chunk('IHDR', header));
    parts.push(...chunk('sRGB', new Uint8Array([0])));  // perceptual
    const data = await zlib(rows);
    for (let at = 0; at < data.length; at += 8192) {
      parts.push(...chunk('IDAT', data.subarray(at, Math.min(data.length, at + 8192))));
    }
    parts.push(...chunk('IEND', new Uint8Array(0)));
    return new Blob(parts, {type: 'image/png'});
  }

  return {encode};
})();
