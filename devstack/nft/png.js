'use strict';
// Small valid PNG pictures made in-process: a round character in the token's colour.
const zlib = require('zlib');

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zlib.crc32(body) >>> 0);
  return Buffer.concat([len, body, crc]);
}

function ihdr(width, height) {
  const h = Buffer.alloc(13);
  h.writeUInt32BE(width, 0);
  h.writeUInt32BE(height, 4);
  h[8] = 8; // bit depth
  h[9] = 6; // RGBA
  return h;
}

// rgba: Buffer of width*height*4 bytes.
function encode(width, height, rgba) {
  const stride = width * 4;
  const raw = Buffer.alloc((stride + 1) * height);
  for (let y = 0; y < height; y++) rgba.copy(raw, y * (stride + 1) + 1, y * stride, (y + 1) * stride);
  return Buffer.concat([SIGNATURE, chunk('IHDR', ihdr(width, height)),
    chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

function parseColour(hex) {
  const m = /^#?([0-9a-f]{6})$/i.exec(hex || '');
  const v = m ? parseInt(m[1], 16) : 0x888888;
  return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
}

function character(colour, size = 128) {
  const [r, g, b] = parseColour(colour);
  const px = Buffer.alloc(size * size * 4);
  const c = size / 2;
  const radius = size * 0.42;
  const eyes = [[c - size * 0.14, c - size * 0.08], [c + size * 0.14, c - size * 0.08]];
  const set = (i, cr, cg, cb, a) => { px[i] = cr; px[i + 1] = cg; px[i + 2] = cb; px[i + 3] = a; };
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const i = (y * size + x) * 4;
      const d = Math.hypot(x + 0.5 - c, y + 0.5 - c);
      if (d > radius) continue;
      if (d > radius - size * 0.03) { set(i, r >> 1, g >> 1, b >> 1, 255); continue; }
      // Lighter upper left for a little roundness.
      const shade = 1 + 0.25 * Math.max(0, 1 - Math.hypot(x - c * 0.7, y - c * 0.7) / radius);
      set(i, Math.min(255, r * shade) | 0, Math.min(255, g * shade) | 0, Math.min(255, b * shade) | 0, 255);
      for (const [ex, ey] of eyes) {
        const de = Math.hypot(x + 0.5 - ex, y + 0.5 - ey);
        if (de < size * 0.07) set(i, 255, 255, 255, 255);
        if (Math.hypot(x + 0.5 - ex - size * 0.02, y + 0.5 - ey) < size * 0.035) set(i, 20, 20, 28, 255);
      }
    }
  }
  return encode(size, size, px);
}

// Damaged variants for the client's picture decoder.
function corrupt(png, kind) {
  if (kind === 'truncated') return png.subarray(0, Math.min(png.length, 60));
  if (kind === 'huge') {
    // A well-formed header announcing 100000 x 100000 pixels over a tiny image stream.
    return Buffer.concat([SIGNATURE, chunk('IHDR', ihdr(100000, 100000)),
      chunk('IDAT', zlib.deflateSync(Buffer.alloc(64))), chunk('IEND', Buffer.alloc(0))]);
  }
  // Default: the image stream scrambled, its checksum left stale.
  const out = Buffer.from(png);
  for (let i = 41; i < out.length - 16; i += 3) out[i] ^= 0x5a;
  return out;
}

module.exports = { encode, character, corrupt, parseColour };
