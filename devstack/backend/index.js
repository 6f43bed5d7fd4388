'use strict';
// The backend stand-in: the four-call service in the Thrift binary protocol, one call per HTTPS
// POST to /rpc, with an admin endpoint on the same server for fault injection (see README.md).
//   node devstack/backend/index.js [--state-dir DIR]     runs it alone in the foreground
const crypto = require('crypto');
const fs = require('fs');
const https = require('https');
const path = require('path');
const zlib = require('zlib');
const thrift = require('thrift');
const Service = require('./gen-nodejs/Service');
const ttypes = require('./gen-nodejs/veyra_service_types');
const { Store } = require('./lib/store');
const { Faults, BadInput } = require('./lib/faults');
const { BackendService, i64Text } = require('./lib/service');
const wire = require('./lib/wire');

const API_KEY = 'veyra-dev-key';
const DEFAULT_SEED = 'veyra-dev';
const DEFAULT_SESSION_TTL_MS = 3600 * 1000;
const CALLS = ['login', 'trackEvents', 'getTokenBalance', 'getRewardingWindow'];
const MAX_RPC_BODY = 8 * 1024 * 1024;
const MAX_ADMIN_BODY = 64 * 1024;
const THRIFT_TYPE = 'application/x-thrift';

class TooLarge extends Error {}

function readBody(req, limit) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (c) => {
      size += c.length;
      // Past the limit the rest is read and dropped, so the 413 still reaches the client.
      if (size > limit) { chunks.length = 0; reject(new TooLarge(`body larger than ${limit} bytes`)); return; }
      chunks.push(c);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

function sendJson(res, status, obj) {
  const body = Buffer.from(JSON.stringify(obj) + '\n');
  res.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': body.length });
  res.end(body);
}

function sendText(res, status, text, extra = {}) {
  const body = Buffer.from(text + '\n');
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': body.length, ...extra });
  res.end(body);
}

function acceptsGzip(req) {
  const h = String(req.headers['accept-encoding'] || '');
  return h.split(',').some((part) => {
    const [coding, ...params] = part.trim().split(';').map((s) => s.trim());
    if (coding !== 'gzip' && coding !== '*') return false;
    const q = params.find((p) => p.startsWith('q='));
    return !q || parseFloat(q.slice(2)) > 0;
  });
}

function isLoopback(addr) {
  return addr === '127.0.0.1' || addr === '::1' || addr === '::ffff:127.0.0.1';
}

// Runs the generated processor over one request body; resolves with the reply bytes.
function processCall(handler, body) {
  return new Promise((resolve, reject) => {
    const input = new thrift.TBufferedTransport();
    input.inBuf = body;
    input.writeCursor = body.length;
    const output = new thrift.TBufferedTransport(undefined, (buf) => resolve(buf));
    try {
      new Service.Processor(handler).process(new thrift.TBinaryProtocol(input), new thrift.TBinaryProtocol(output));
    } catch (e) {
      reject(e);
    }
  });
}

// Reads the login arguments record: field 1 is the LoginRequest.
function readLoginRequest(body) {
  const t = new thrift.TBufferedTransport();
  t.inBuf = body;
  t.writeCursor = body.length;
  const p = new thrift.TBinaryProtocol(t);
  p.readMessageBegin();
  p.readStructBegin();
  let req = null;
  for (;;) {
    const f = p.readFieldBegin();
    if (f.ftype === thrift.Thrift.Type.STOP) break;
    if (f.fid === 1 && f.ftype === thrift.Thrift.Type.STRUCT) {
      req = new ttypes.LoginRequest();
      req.read(p);
    } else {
      p.skip(f.ftype);
    }
    p.readFieldEnd();
  }
  return req;
}

function eventJson(row) {
  let data = {};
  try { data = JSON.parse(row.data); } catch { /* stored by us; never bad */ }
  return {
    replay_id: row.replay_id,
    name: row.name,
    session: row.session,
    timestamp: row.timestamp === null ? null : Number(row.timestamp),
    data,
    gameSessionID: row.game_session_id,
    isOffline: row.is_offline === null ? null : row.is_offline === 1,
    receivedMs: row.received_ms,
  };
}

async function start(ctx) {
  const opts = ctx.backend || {};
  const log = ctx.log || (() => {});
  const now = opts.now || (() => Date.now());
  const envTtl = parseInt(process.env.VEYRA_BACKEND_SESSION_TTL_MS || '', 10);
  const defaultTtl = opts.sessionTtlMs ?? (Number.isSafeInteger(envTtl) && envTtl >= 0 ? envTtl : DEFAULT_SESSION_TTL_MS);
  const seed = opts.seed || process.env.VEYRA_BACKEND_SEED || DEFAULT_SEED;

  fs.mkdirSync(ctx.stateDir, { recursive: true, mode: 0o700 });
  const store = new Store(path.join(ctx.stateDir, 'backend.sqlite'));
  const faults = new Faults(defaultTtl);
  const stats = { calls: Object.fromEntries(CALLS.map((c) => [c, 0])), duplicates: 0 };
  const service = new BackendService({
    store, faults, apiKey: API_KEY, seed, now, log,
    onDuplicates: (n) => { stats.duplicates += n; },
  });
  // The generated processor takes promise-returning handlers with the calls' exact arities.
  const handler = {
    login: async (req) => service.login(req),
    trackEvents: async (sessionID, events) => service.trackEvents(sessionID, events),
    getTokenBalance: async (sessionID, walletAddr, nftID) => service.getTokenBalance(sessionID, walletAddr, nftID),
    getRewardingWindow: async (sessionID, nftID) => service.getRewardingWindow(sessionID, nftID),
  };

  let stopping = false;
  const timers = new Set();
  const wait = (ms) => new Promise((resolve) => {
    const t = setTimeout(() => { timers.delete(t); resolve(); }, ms);
    timers.add(t);
  });

  function sendThrift(req, res, buf) {
    const headers = { 'Content-Type': THRIFT_TYPE };
    let body = buf;
    if (faults.gzip && acceptsGzip(req)) {
      body = zlib.gzipSync(buf);
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    res.end(body);
  }

  async function thriftReply(body, call) {
    const exc = faults.takeException();
    if (exc) {
      log(`fault: exception answers ${call.name}`);
      return wire.exceptionReply(call.name, call.seqid, exc.type, exc.message);
    }
    const fail = faults.takeFail() || faults.takeFailEvery(call.name);
    if (fail) {
      log(`fault: ServiceError ${fail.code} answers ${call.name}`);
      return wire.serviceErrorReply(call.name, call.seqid, { code: fail.code, msg: fail.message, params: fail.params });
    }
    const quirk = faults.takeQuirk(call.name);
    if (quirk) log(`fault: quirk ${quirk} answers ${call.name}`);
    if (quirk === 'empty-result') return wire.emptyResultReply(call.name, call.seqid);
    if (quirk) {
      let resp;
      try {
        resp = service.login(readLoginRequest(body));
      } catch (e) {
        if (e instanceof ttypes.ServiceError) {
          return wire.serviceErrorReply(call.name, call.seqid, e);
        }
        throw e;
      }
      return wire.loginReply(call.seqid, resp,
        { unknownField9: quirk === 'unknown-field', serverTimeI32: quirk === 'servertime-i32' });
    }
    return processCall(handler, body);
  }

  async function handleRpc(req, res) {
    if (req.method !== 'POST') { sendText(res, 405, 'POST only', { Allow: 'POST' }); return; }
    const type = String(req.headers['content-type'] || '').split(';')[0].trim().toLowerCase();
    if (type !== THRIFT_TYPE) { sendText(res, 415, `Content-Type must be ${THRIFT_TYPE}`); return; }
    const body = await readBody(req, MAX_RPC_BODY);
    const call = wire.peekHeader(body);
    if (call && CALLS.includes(call.name)) stats.calls[call.name]++;

    const delayMs = faults.takeDelayMs();
    if (delayMs > 0) { log(`fault: answer delayed by ${delayMs} ms`); await wait(delayMs); }
    if (req.socket.destroyed || stopping) return;
    if (faults.takeCounter('drop')) { log('fault: socket closed without an answer'); req.socket.destroy(); return; }
    if (faults.takeCounter('http500')) {
      log('fault: HTTP 500');
      sendText(res, 500, 'injected HTTP 500', faults.http500B3 ? { B3: faults.http500B3 } : {});
      return;
    }
    if (faults.takeCounter('garbage')) { log('fault: garbage answer'); sendThrift(req, res, wire.garbage(crypto.randomBytes, 16 + crypto.randomInt(49))); return; }

    if (!call) { sendText(res, 400, 'not a Thrift binary-protocol message'); return; }
    if (call.type !== wire.MSG.CALL) {
      sendThrift(req, res, wire.exceptionReply(call.name, call.seqid,
        thrift.Thrift.TApplicationExceptionType.INVALID_MESSAGE_TYPE, `expected a call, got message type ${call.type}`));
      return;
    }
    if (!CALLS.includes(call.name)) {
      // Answered here: the generated processor's exception leaves the type out.
      sendThrift(req, res, wire.exceptionReply(call.name, call.seqid,
        thrift.Thrift.TApplicationExceptionType.UNKNOWN_METHOD, `Unknown function ${call.name}`));
      return;
    }
    let reply;
    try {
      reply = await thriftReply(body, call);
    } catch (e) {
      sendText(res, 400, `malformed ${call.name} call: ${e.message || e.name}`);
      return;
    }
    sendThrift(req, res, reply);
  }

  const ADMIN_POST = ['reset', 'expire-sessions', 'session-ttl', 'fail', 'fail-every', 'exception', 'delay', 'http500', 'garbage', 'drop', 'gzip', 'quirk'];

  async function handleAdmin(req, res, url) {
    // The server listens on loopback only; this guards against that ever changing.
    if (!isLoopback(req.socket.remoteAddress)) { sendJson(res, 403, { ok: false, error: 'admin is loopback only' }); return; }
    const command = url.pathname.slice('/admin/'.length);
    if (command === 'events' || command === 'stats') {
      if (req.method !== 'GET') { sendJson(res, 405, { ok: false, error: `use GET /admin/${command}` }); return; }
      if (command === 'stats') { sendJson(res, 200, stats); return; }
      const name = url.searchParams.get('name');
      const events = store.events(name === null ? undefined : name).map(eventJson);
      sendJson(res, 200, { count: events.length, events });
      return;
    }
    if (!ADMIN_POST.includes(command)) { sendJson(res, 404, { ok: false, error: `unknown admin command "${command}"` }); return; }
    if (req.method !== 'POST') { sendJson(res, 405, { ok: false, error: `use POST /admin/${command}` }); return; }
    let body;
    try {
      const raw = (await readBody(req, MAX_ADMIN_BODY)).toString('utf8').trim();
      body = raw === '' ? {} : JSON.parse(raw);
    } catch (e) {
      if (e instanceof TooLarge) { sendJson(res, 413, { ok: false, error: e.message }); return; }
      sendJson(res, 400, { ok: false, error: `body is not valid JSON: ${e.message}` });
      return;
    }
    try {
      if (command === 'expire-sessions') {
        if (typeof body !== 'object' || body === null || Array.isArray(body) || Object.keys(body).length) {
          throw new BadInput('expire-sessions takes no arguments');
        }
        const n = store.revokeAllSessions();
        log(`admin: ${n} session(s) expired`);
      } else {
        faults.apply(command, body);
        log(`admin: ${command} ${JSON.stringify(body)}`);
      }
    } catch (e) {
      if (e instanceof BadInput) { sendJson(res, 400, { ok: false, error: `${command}: ${e.message}` }); return; }
      throw e;
    }
    sendJson(res, 200, { ok: true });
  }

  const server = https.createServer({ key: ctx.tls.key, cert: ctx.tls.cert, keepAliveTimeout: 5000 }, (req, res) => {
    let url;
    try { url = new URL(req.url, 'https://127.0.0.1'); } catch { sendText(res, 400, 'bad URL'); return; }
    const route = url.pathname === '/rpc' ? handleRpc(req, res)
      : url.pathname.startsWith('/admin/') ? handleAdmin(req, res, url)
        : Promise.resolve(sendText(res, 404, 'not found; the service is at /rpc'));
    route.catch((e) => {
      if (res.headersSent || res.destroyed) { res.destroy(); return; }
      if (e instanceof TooLarge) { sendText(res, 413, e.message, { Connection: 'close' }); return; }
      log(`error: ${e.stack || e.message}`);
      sendText(res, 500, 'internal error');
    });
  });
  server.on('tlsClientError', () => { /* a client that does not trust the CA; nothing to do */ });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => { server.off('error', reject); resolve(); });
  });
  const host = `127.0.0.1:${server.address().port}`;
  log(`listening on https://${host}/rpc`);

  return {
    settings: { backendHost: host, backendApiKey: API_KEY, caFile: ctx.tls.caFile },
    admin: `https://${host}/admin`,
    stop: async () => {
      stopping = true;
      for (const t of timers) clearTimeout(t);
      timers.clear();
      await new Promise((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      });
      store.close();
    },
  };
}

module.exports = { start, API_KEY, i64Text };

if (require.main === module) {
  const { ensureCertificates } = require('../lib/ca');
  const args = process.argv.slice(2);
  let stateDir = path.join(__dirname, '..', '.state', 'backend-only');
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '--state-dir' && i + 1 < args.length) stateDir = path.resolve(args[++i]);
    else { console.error('usage: node devstack/backend/index.js [--state-dir DIR]'); process.exit(2); }
  }
  fs.mkdirSync(stateDir, { recursive: true, mode: 0o700 });
  const tls = ensureCertificates(stateDir);
  start({ stateDir, tls, settings: {}, log: (...a) => console.log('[backend]', ...a) }).then((s) => {
    console.log(`backend  https://${s.settings.backendHost}/rpc`);
    console.log(`admin    ${s.admin}`);
    console.log(`CA file  ${s.settings.caFile}`);
    console.log(`API key  ${s.settings.backendApiKey}`);
    const quit = () => s.stop().then(() => process.exit(0));
    process.on('SIGINT', quit);
    process.on('SIGTERM', quit);
  }).catch((e) => { console.error(e.stack || e.message); process.exit(1); });
}
