'use strict';
// NFT host stand-in: ERC-721 metadata documents at /metadata/<id> and pictures at /image/<id>.png
// for the tokens of the chain-state fixture, with faults per token (status, corrupt body, delay, drop).
const { loadChain } = require('../fixture');
const png = require('./png');
const H = require('../gateway/http');

const TARGETS = ['metadata', 'image'];
const CORRUPT_KINDS = ['scrambled', 'truncated', 'huge'];

function parseFault(body) {
  const fault = { remaining: H.intOption(body, 'count', { min: 1, fallback: Infinity }) };
  if (body.token !== undefined) {
    if (typeof body.token !== 'string' || !/^[0-9]+$/.test(body.token)) throw new H.HttpError(400, '"token" must be a decimal text');
    fault.token = body.token;
  }
  if (body.target !== undefined) {
    if (!TARGETS.includes(body.target)) throw new H.HttpError(400, `"target" must be one of ${TARGETS.join(', ')}`);
    fault.target = body.target;
  }
  fault.delayMs = H.intOption(body, 'delayMs', { max: 120000, fallback: 0 });
  if (body.status !== undefined) fault.status = H.intOption(body, 'status', { min: 400, max: 599 });
  if (body.corrupt !== undefined) {
    const kind = body.corrupt === true ? 'scrambled' : body.corrupt;
    if (!CORRUPT_KINDS.includes(kind)) throw new H.HttpError(400, `"corrupt" must be true or one of ${CORRUPT_KINDS.join(', ')}`);
    fault.corrupt = kind;
  }
  if (body.drop !== undefined) fault.drop = body.drop === true;
  const kinds = ['status', 'corrupt', 'drop'].filter((k) => fault[k] !== undefined);
  if (kinds.length > 1) throw new H.HttpError(400, 'only one of status, corrupt, drop');
  if (kinds.length === 0 && fault.delayMs === 0) throw new H.HttpError(400, 'a fault needs status, corrupt, drop or delayMs');
  return fault;
}

exports.start = async (ctx) => {
  const log = ctx.log || (() => {});
  const chain = loadChain();
  const timers = new H.Timers();
  const pictures = new Map();
  let faults = [];
  let requests = [];
  let base = '';

  const picture = (id) => {
    if (!pictures.has(id)) pictures.set(id, png.character(chain.tokens[id].colour));
    return pictures.get(id);
  };
  const metadata = (id) => {
    const t = chain.tokens[id];
    return { name: t.name, description: t.description, image: `${base}/image/${id}.png`, attributes: t.attributes };
  };
  const takeFault = (target, id) => {
    const f = faults.find((x) => (!x.token || x.token === id) && (!x.target || x.target === target));
    if (!f) return null;
    f.remaining -= 1;
    if (f.remaining <= 0) faults = faults.filter((x) => x !== f);
    return f;
  };

  const serve = async (req, res, target, id) => {
    requests.push({ at: Date.now(), target, token: id });
    if (requests.length > 2000) requests = requests.slice(-2000);
    const fault = takeFault(target, id);
    if (fault) {
      if (fault.delayMs && !(await timers.sleep(fault.delayMs))) { res.destroy(); return; }
      if (fault.drop) { res.destroy(); return; }
      if (fault.status) { H.sendText(res, fault.status, `error ${fault.status}`); return; }
    }
    if (!chain.tokens[id]) { H.sendText(res, 404, 'no such token'); return; }
    if (target === 'metadata') {
      if (fault && fault.corrupt) { H.sendText(res, 200, `{"name": "${chain.tokens[id].name}", "image": `, 'application/json'); return; }
      H.sendJson(res, 200, metadata(id));
      return;
    }
    const body = fault && fault.corrupt ? png.corrupt(picture(id), fault.corrupt) : picture(id);
    H.sendText(res, 200, body, 'image/png');
  };

  const handleAdmin = async (req, res, cmd) => {
    if (req.method === 'GET' && cmd === 'requests') { H.sendJson(res, 200, { count: requests.length, requests }); return; }
    if (req.method === 'GET' && cmd === 'faults') { H.sendJson(res, 200, { faults }); return; }
    if (req.method !== 'POST') throw new H.HttpError(405, 'admin commands are POSTs');
    const body = H.parseObject(await H.readBody(req));
    if (cmd === 'reset') { faults = []; requests = []; H.sendJson(res, 200, { ok: true }); return; }
    if (cmd === 'fault') { faults.push(parseFault(body)); H.sendJson(res, 200, { ok: true }); return; }
    throw new H.HttpError(404, `no admin command ${cmd}`);
  };

  const server = H.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (url.pathname.startsWith('/admin/')) return handleAdmin(req, res, url.pathname.slice(7));
    if (req.method !== 'GET' && req.method !== 'HEAD') throw new H.HttpError(405, 'GET only');
    // The IPFS gateway of the stand-in: /ipfs/<path> is the host's own /<path>, so an ipfs://metadata/<id>
    // address resolves to the same document.
    const pathname = url.pathname.startsWith('/ipfs/') ? url.pathname.slice(5) : url.pathname;
    let m = /^\/metadata\/([0-9]{1,78})(?:\.json)?$/.exec(pathname);
    if (m) return serve(req, res, 'metadata', m[1]);
    m = /^\/image\/([0-9]{1,78})\.png$/.exec(pathname);
    if (m) return serve(req, res, 'image', m[1]);
    throw new H.HttpError(404, 'not found');
  }, log);
  const port = await H.listen(server);
  base = `http://127.0.0.1:${port}`;
  log(`nft host ${base}`);
  return {
    settings: { nftHost: base, ipfsGateway: `${base}/ipfs/` },
    admin: `${base}/admin`,
    stop: async () => { timers.clear(); await H.close(server); },
  };
};
