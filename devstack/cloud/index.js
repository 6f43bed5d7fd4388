'use strict';
// Cloud stand-in: the analytics collector (POST /analytics/events, GET /analytics/events?name=X) and
// remote configuration (GET /remote-config), both kept in SQLite under the state dir.
const fs = require('fs');
const path = require('path');
const Database = require('better-sqlite3');
const H = require('../gateway/http');

const DEFAULT_PARAMETERS = { veyraActive: true, NumberPlaysBeforeInterstitials: 3 };
const MAX_EVENTS_PER_POST = 500;
const MAX_NAME = 100;
const MAX_PARAMS = 100;
const MAX_TEXT = 1024;
const INT64_MIN = -(2n ** 63n);
const INT64_MAX = 2n ** 63n - 1n;

function fail(message) { throw new H.HttpError(400, message); }

// JSON.parse rounds integers beyond 2^53; 64-bit parameters are kept exact by reading integer
// literals of 16 digits or more as BigInt, and writing them back as plain digits.
const BIG = '\u0000int:';
function parseExact(text) {
  const marked = text.replace(/"(?:[^"\\]|\\.)*"|(?<![\d.eE+-])-?\d{16,}(?![\d.eE])/g,
    (m) => (m[0] === '"' ? m : `"\\u0000int:${m}"`));
  return JSON.parse(marked, (k, v) => {
    if (typeof v !== 'string' || !v.startsWith(BIG)) return v;
    const digits = v.slice(BIG.length);
    return /^-?\d+$/.test(digits) ? BigInt(digits) : v;
  });
}
function stringifyExact(value) {
  return JSON.stringify(value, (k, v) => (typeof v === 'bigint' ? `${BIG}${v}` : v))
    .replace(/"\\u0000int:(-?\d+)"/g, '$1');
}

function checkName(name, what) {
  if (typeof name !== 'string' || name.length === 0 || name.length > MAX_NAME) fail(`${what} must be a text of 1..${MAX_NAME} characters`);
}

function checkText(value, what) {
  if (typeof value !== 'string' || value.length > MAX_TEXT) fail(`${what} must be a text of at most ${MAX_TEXT} characters`);
}

// Checks one posted batch and gives the rows to store; nothing is stored unless all of it is good.
function checkBatch(body) {
  if (body === null || typeof body !== 'object' || Array.isArray(body)) fail('body must be a JSON object');
  checkText(body.appInstanceId, '"appInstanceId"');
  if (!body.appInstanceId) fail('"appInstanceId" must not be empty');
  if (body.userId !== undefined && body.userId !== null) checkText(body.userId, '"userId"');
  const props = body.userProperties === undefined ? {} : body.userProperties;
  if (props === null || typeof props !== 'object' || Array.isArray(props)) fail('"userProperties" must be an object');
  for (const [k, v] of Object.entries(props)) { checkName(k, 'a user property name'); checkText(v, `user property "${k}"`); }
  if (!Array.isArray(body.events) || body.events.length === 0) fail('"events" must be a non-empty array');
  if (body.events.length > MAX_EVENTS_PER_POST) fail(`at most ${MAX_EVENTS_PER_POST} events per POST`);
  return body.events.map((e, i) => {
    if (e === null || typeof e !== 'object' || Array.isArray(e)) fail(`event ${i} must be an object`);
    checkName(e.name, `event ${i} "name"`);
    const params = e.params === undefined || e.params === null ? {} : e.params;
    if (typeof params !== 'object' || Array.isArray(params)) fail(`event ${i} "params" must be an object`);
    const entries = Object.entries(params);
    if (entries.length > MAX_PARAMS) fail(`event ${i} has more than ${MAX_PARAMS} parameters`);
    for (const [k, v] of entries) {
      checkName(k, `event ${i} parameter name`);
      if (typeof v === 'string') { checkText(v, `event ${i} parameter "${k}"`); continue; }
      if (typeof v === 'bigint') {
        if (v < INT64_MIN || v > INT64_MAX) fail(`event ${i} parameter "${k}" is outside 64 bits`);
        continue;
      }
      if (typeof v !== 'number' || !Number.isInteger(v)) fail(`event ${i} parameter "${k}" must be a text or an integer`);
      if (BigInt(v) < INT64_MIN || BigInt(v) > INT64_MAX) fail(`event ${i} parameter "${k}" is outside 64 bits`);
    }
    if (!Number.isSafeInteger(e.timestampMs) || e.timestampMs < 0) fail(`event ${i} "timestampMs" must be a non-negative integer`);
    return { name: e.name, params, timestampMs: e.timestampMs };
  });
}

function openDb(file) {
  const db = new Database(file);
  db.pragma('journal_mode = WAL');
  db.exec(`
    CREATE TABLE IF NOT EXISTS events (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      received_ms INTEGER NOT NULL,
      app_instance_id TEXT NOT NULL,
      user_id TEXT,
      user_properties TEXT NOT NULL,
      name TEXT NOT NULL,
      params TEXT NOT NULL,
      timestamp_ms INTEGER NOT NULL
    );
    CREATE INDEX IF NOT EXISTS events_by_name ON events(name, id);
    CREATE TABLE IF NOT EXISTS remote_config (
      id INTEGER PRIMARY KEY CHECK (id = 1),
      version INTEGER NOT NULL,
      parameters TEXT NOT NULL
    );`);
  return db;
}

exports.DEFAULT_PARAMETERS = DEFAULT_PARAMETERS;

exports.start = async (ctx) => {
  const log = ctx.log || (() => {});
  fs.mkdirSync(ctx.stateDir, { recursive: true, mode: 0o700 });
  const db = openDb(path.join(ctx.stateDir, 'cloud.sqlite'));
  const timers = new H.Timers();
  const sql = {
    insert: db.prepare(`INSERT INTO events (received_ms, app_instance_id, user_id, user_properties, name, params, timestamp_ms)
      VALUES (?, ?, ?, ?, ?, ?, ?)`),
    byName: db.prepare('SELECT * FROM events WHERE name = ? ORDER BY id'),
    all: db.prepare('SELECT * FROM events ORDER BY id'),
    getConfig: db.prepare('SELECT version, parameters FROM remote_config WHERE id = 1'),
    putConfig: db.prepare(`INSERT INTO remote_config (id, version, parameters) VALUES (1, ?, ?)
      ON CONFLICT(id) DO UPDATE SET version = excluded.version, parameters = excluded.parameters`),
  };
  const insertBatch = db.transaction((body, rows) => {
    const now = Date.now();
    for (const r of rows) {
      sql.insert.run(now, body.appInstanceId, body.userId === undefined ? null : body.userId,
        JSON.stringify(body.userProperties || {}), r.name, stringifyExact(r.params), r.timestampMs);
    }
  });
  const config = () => {
    const row = sql.getConfig.get();
    return row ? { version: row.version, parameters: JSON.parse(row.parameters) } : null;
  };
  if (!config()) sql.putConfig.run(1, JSON.stringify(DEFAULT_PARAMETERS));
  let faults = [];

  const takeFault = (target) => {
    const f = faults.find((x) => !x.target || x.target === target);
    if (!f) return null;
    f.remaining -= 1;
    if (f.remaining <= 0) faults = faults.filter((x) => x !== f);
    return f;
  };
  const applyFault = async (res, target) => {
    const f = takeFault(target);
    if (!f) return false;
    if (f.delayMs && !(await timers.sleep(f.delayMs))) { res.destroy(); return true; }
    if (f.drop) { res.destroy(); return true; }
    if (f.status) { H.sendText(res, f.status, `error ${f.status}`); return true; }
    return false;
  };

  const rowOut = (r) => ({
    name: r.name, params: parseExact(r.params), timestampMs: r.timestamp_ms, appInstanceId: r.app_instance_id,
    userId: r.user_id, userProperties: JSON.parse(r.user_properties), receivedMs: r.received_ms,
  });

  const handleAdmin = async (req, res, cmd) => {
    if (req.method !== 'POST') throw new H.HttpError(405, 'admin commands are POSTs');
    const body = H.parseObject(await H.readBody(req));
    if (cmd === 'remote-config') {
      for (const [k, v] of Object.entries(body)) {
        checkName(k, 'a configuration key');
        if (!['boolean', 'number', 'string'].includes(typeof v)) fail(`configuration value "${k}" must be a boolean, number or text`);
      }
      const current = config();
      sql.putConfig.run(current.version + 1, JSON.stringify({ ...current.parameters, ...body }));
      H.sendJson(res, 200, { ok: true, ...config() });
    } else if (cmd === 'reset') {
      db.exec('DELETE FROM events');
      const current = config();
      sql.putConfig.run(current.version + 1, JSON.stringify(DEFAULT_PARAMETERS));
      faults = [];
      H.sendJson(res, 200, { ok: true });
    } else if (cmd === 'fault') {
      const f = { remaining: H.intOption(body, 'count', { min: 1, fallback: Infinity }) };
      if (body.target !== undefined) {
        if (!['analytics', 'remote-config'].includes(body.target)) fail('"target" must be analytics or remote-config');
        f.target = body.target;
      }
      f.delayMs = H.intOption(body, 'delayMs', { max: 120000, fallback: 0 });
      if (body.status !== undefined) f.status = H.intOption(body, 'status', { min: 400, max: 599 });
      if (body.drop !== undefined) f.drop = body.drop === true;
      if (!f.status && !f.drop && !f.delayMs) fail('a fault needs status, drop or delayMs');
      faults.push(f);
      H.sendJson(res, 200, { ok: true });
    } else {
      throw new H.HttpError(404, `no admin command ${cmd}`);
    }
  };

  const server = H.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (url.pathname.startsWith('/admin/')) return handleAdmin(req, res, url.pathname.slice(7));
    if (url.pathname === '/analytics/events') {
      if (await applyFault(res, 'analytics')) return;
      if (req.method === 'POST') {
        const text = (await H.readBody(req)).toString('utf8');
        let batch;
        try { batch = parseExact(text); } catch (e) { fail(`body is not JSON: ${e.message}`); }
        const rows = checkBatch(batch);
        insertBatch(batch, rows);
        H.sendJson(res, 200, { accepted: rows.length });
        return;
      }
      if (req.method === 'GET') {
        const name = url.searchParams.get('name');
        const rows = name === null ? sql.all.all() : sql.byName.all(name);
        H.sendText(res, 200, stringifyExact({ events: rows.map(rowOut) }), 'application/json; charset=utf-8');
        return;
      }
      throw new H.HttpError(405, 'GET or POST');
    }
    if (url.pathname === '/remote-config') {
      if (req.method !== 'GET') throw new H.HttpError(405, 'GET only');
      if (await applyFault(res, 'remote-config')) return;
      H.sendJson(res, 200, config());
      return;
    }
    throw new H.HttpError(404, 'not found');
  }, log);
  const port = await H.listen(server);
  const base = `http://127.0.0.1:${port}`;
  log(`cloud ${base}`);
  return {
    settings: {
      cloudAnalyticsUrl: `${base}/analytics`,
      remoteConfigUrl: `${base}/remote-config`,
      adGameIds: { android: '5500101', ios: '5500102' },
    },
    admin: `${base}/admin`,
    stop: async () => { timers.clear(); await H.close(server); db.close(); },
  };
};
