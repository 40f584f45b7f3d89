#!/usr/bin/env node
// The page's icons, drawn here from one shape so that the SVG and the PNGs agree: a white envelope on the
// page's blue. The plain icon is a rounded square; the maskable one fills its square, with the envelope
// inside the circle that every mask keeps (80 % of the side across).
//
//   node icons.js OUTPUT_DIR
//
// writes icon.svg, icon-180.png, icon-192.png, icon-512.png and icon-maskable-512.png there.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const BLUE = [0x1a, 0x5f, 0xb4];
const WHITE = [0xff, 0xff, 0xff];

// The shapes in a square of side 1, painted in order.
function shapes(maskable) {
  // The envelope about the centre, smaller where a mask may cut the corners.
  const k = maskable ? 0.8 : 1;
  const at = (x, y) => [0.5 + (x - 0.5) * k, 0.5 + (y - 0.5) * k];
  const [left, top] = at(0.17, 0.28);
  const [right, bottom] = at(0.83, 0.72);
  const flap = [at(0.2, 0.32), at(0.5, 0.54), at(0.8, 0.32)];
  return [
    {kind: 'box', x0: 0, y0: 0, x1: 1, y1: 1, r: maskable ? 0 : 0.18, color: BLUE},
    {kind: 'box', x0: left, y0: top, x1: right, y1: bottom, r: 0.04 * k, color: WHITE},
    {kind: 'line', points: flap, width: 0.055 * k, color: BLUE},
  ];
}

function svg(maskable) {
  const n = (v) => +(v * 512).toFixed(2);
  const hex = (c) => `#${c.map((v) => v.toString(16).padStart(2, '0')).join('')}`;
  const parts = shapes(maskable).map((s) => (s.kind === 'box'
    ? `<rect x="${n(s.x0)}" y="${n(s.y0)}" width="${n(s.x1 - s.x0)}" height="${n(s.y1 - s.y0)}" rx="${n(s.r)}" fill="${hex(s.color)}"/>`
    : `<polyline points="${s.points.map(([x, y]) => `${n(x)},${n(y)}`).join(' ')}" fill="none" stroke="${hex(s.color)}" ` +
      `stroke-width="${n(s.width)}" stroke-linecap="round" stroke-linejoin="round"/>`));
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512">${parts.join('')}</svg>\n`;
}

// Whether the point (x, y) is inside the shape.
function inside(s, x, y) {
  if (s.kind === 'box') {
    if (x < s.x0 || x > s.x1 || y < s.y0 || y > s.y1) return false;
    const dx = Math.max(s.x0 + s.r - x, 0, x - (s.x1 - s.r));
    const dy = Math.max(s.y0 + s.r - y, 0, y - (s.y1 - s.r));
    return dx * dx + dy * dy <= s.r * s.r;
  }
  // A round-capped line: within half its width of one of its segments.
  for (let i = 1; i < s.points.length; ++i) {
    const [ax, ay] = s.points[i - 1];
    const [bx, by] = s.points[i];
    const t = Math.max(0, Math.min(1, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)));
    if ((x - ax - t * (bx - ax)) ** 2 + (y - ay - t * (by - ay)) ** 2 <= (s.width / 2) ** 2) return true;
  }
  return false;
}

// The icon as RGBA pixels, each the average of 4 × 4 samples.
function pixels(size, maskable) {
  const list = shapes(maskable);
  const out = Buffer.alloc(size * size * 4);
  const N = 4;
  for (let py = 0; py < size; ++py) {
    for (let px = 0; px < size; ++px) {
      const sum = [0, 0, 0, 0];
      for (let sy = 0; sy < N; ++sy) {
        for (let sx = 0; sx < N; ++sx) {
          const x = (px + (sx + 0.5) / N) / size;
          const y = (py + (sy + 0.5) / N) / size;
          let color = null;
          for (const s of list) if (inside(s, x, y)) color = s.color;
          if (color === null) continue;
          for (let c = 0; c < 3; ++c) sum[c] += color[c];
          sum[3] += 255;
        }
      }
      const o = (py * size + px) * 4;
      const covered = sum[3] / 255;
      for (let c = 0; c < 3; ++c) out[o + c] = covered ? Math.round(sum[c] / covered) : 0;
      out[o + 3] = Math.round(sum[3] / (N * N));
    }
  }
  return out;
}

const CRC_TABLE = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function png(size, rgba) {
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8);  // 8 bits a channel, RGBA, no interlace
  // Each row after its filter byte, 0 (none).
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; ++y) rgba.copy(rows, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows, {level: 9})), chunk('IEND', Buffer.alloc(0))]);
}

const dir = process.argv[2];
if (!dir) {
  console.error('usage: node icons.js OUTPUT_DIR');
  process.exit(2);
}
fs.mkdirSync(dir, {recursive: true});
fs.writeFileSync(path.join(dir, 'icon.svg'), svg(false));
for (const [name, size, maskable] of [['icon-180.png', 180, false], ['icon-192.png', 192, false],
  ['icon-512.png', 512, false], ['icon-maskable-512.png', 512, true]]) {
  fs.writeFileSync(path.join(dir, name), png(size, pixels(size, maskable)));
}
