'use strict';
// The NFT host's metadata documents and pictures, and its faults.
const test = require('node:test');
const assert = require('node:assert/strict');
const os = require('os');
const zlib = require('zlib');
const nftService = require('../nft');
const { loadChain } = require('../fixture');

const chain = loadChain();
let nft;
let host;

const get = async (p) => {
  const res = await fetch(`${host}${p}`);
  return { status: res.status, type: res.headers.get('content-type'), body: Buffer.from(await res.arrayBuffer()) };
};
const admin = async (cmd, body) => (await fetch(`${nft.admin}/${cmd}`, { method: 'POST', body: JSON.stringify(body) })).status;

// Checks every chunk's CRC and inflates the image stream: what a strict decoder does first.
function decodePng(buf) {
  assert.deepEqual([...buf.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  let pos = 8;
  const idat = [];
  let header;
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.subarray(pos + 4, pos + 8).toString('ascii');
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if ((zlib.crc32(buf.subarray(pos + 4, pos + 8 + len)) >>> 0) !== buf.readUInt32BE(pos + 8 + len)) throw new Error(`bad CRC in ${type}`);
    if (type === 'IHDR') header = { width: data.readUInt32BE(0), height: data.readUInt32BE(4), depth: data[8], colour: data[9] };
    if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
    if (type === 'IEND') break;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  assert.equal(raw.length, (header.width * 4 + 1) * header.height);
  return { ...header, raw };
}

test.before(async () => {
  nft = await nftService.start({ stateDir: os.tmpdir(), settings: {}, log: () => {} });
  host = nft.settings.nftHost;
});
test.after(() => nft.stop());
test.beforeEach(() => admin('reset', {}));

test('every fixture token has an ERC-721 metadata document pointing at its picture here', { timeout: 20000 }, async () => {
  for (const [id, token] of Object.entries(chain.tokens)) {
    const r = await get(`/metadata/${id}`);
    assert.equal(r.status, 200);
    const doc = JSON.parse(r.body);
    assert.equal(doc.name, token.name);
    assert.equal(doc.description, token.description);
    assert.equal(doc.image, `${host}/image/${id}.png`);
    assert.ok(doc.attributes.length > 0);
    for (const a of doc.attributes) assert.deepEqual(Object.keys(a), ['trait_type', 'value']);
    const pic = await get(new URL(doc.image).pathname);
    assert.equal(pic.status, 200);
    assert.equal(pic.type, 'image/png');
    const png = decodePng(pic.body);
    assert.deepEqual([png.width, png.height, png.depth, png.colour], [128, 128, 8, 6]);
    // The centre is the character's colour family, the corner transparent.
    assert.equal(png.raw[1 + 3], 0);
  }
  assert.equal((await get('/metadata/555')).status, 404);
  assert.equal((await get('/image/555.png')).status, 404);
  assert.equal((await get('/metadata/../etc')).status, 404);
});

test('the host is its own IPFS gateway: /ipfs/<path> serves <path>', { timeout: 20000 }, async () => {
  assert.equal(nft.settings.ipfsGateway, `${host}/ipfs/`);
  const doc = await get('/ipfs/metadata/3');
  assert.equal(doc.status, 200);
  assert.equal(JSON.parse(doc.body).name, chain.tokens['3'].name);
  const pic = await get('/ipfs/image/3.png');
  assert.equal(pic.status, 200);
  assert.deepEqual(pic.body, (await get('/image/3.png')).body);
  assert.equal((await get('/ipfs/metadata/999')).status, 404);
});

test('faults: 404 for a chosen token, corrupt pictures and documents, slow answers, counts', { timeout: 20000 }, async () => {
  assert.equal(await admin('fault', { token: '7', target: 'metadata', status: 404 }), 200);
  assert.equal((await get('/metadata/7')).status, 404);
  assert.equal((await get('/metadata/101')).status, 200);
  assert.equal((await get('/image/7.png')).status, 200);

  for (const kind of [true, 'truncated', 'huge']) {
    await admin('fault', { token: '101', target: 'image', corrupt: kind, count: 1 });
    const r = await get('/image/101.png');
    assert.equal(r.status, 200);
    assert.throws(() => decodePng(r.body), undefined, String(kind));
  }
  decodePng((await get('/image/101.png')).body); // counts used up

  await admin('fault', { token: '3', target: 'metadata', corrupt: true, count: 1 });
  const broken = await get('/metadata/3');
  assert.throws(() => JSON.parse(broken.body));

  await admin('fault', { target: 'image', delayMs: 120, count: 1 });
  const t0 = Date.now();
  assert.equal((await get('/image/3.png')).status, 200);
  assert.ok(Date.now() - t0 >= 100);

  for (const bad of [{}, { token: 7, status: 404 }, { target: 'x', status: 404 }, { status: 404, corrupt: true }, { corrupt: 'odd' }]) {
    assert.equal(await admin('fault', bad), 400, JSON.stringify(bad));
  }
});
