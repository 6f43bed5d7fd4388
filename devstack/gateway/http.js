'use strict';
// Small HTTP helpers shared by the dev stack's services: loopback listening, bounded bodies,
// JSON and form parsing, fault timers that die with the service.
const http = require('http');

const MAX_BODY = 1024 * 1024;

class HttpError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

function listen(server, port = 0) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.removeListener('error', reject);
      resolve(server.address().port);
    });
  });
}

function close(server) {
  return new Promise((resolve) => {
    if (!server.listening) { resolve(); return; }
    server.close(() => resolve());
    if (server.closeAllConnections) server.closeAllConnections();
  });
}

function readBody(req, limit = MAX_BODY) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    let failed = false;
    req.on('data', (c) => {
      if (failed) return;
      size += c.length;
      if (size > limit) {
        failed = true;
        reject(new HttpError(413, `body larger than ${limit} bytes`));
        return;
      }
      chunks.push(c);
    });
    req.on('end', () => { if (!failed) resolve(Buffer.concat(chunks)); });
    req.on('error', (e) => { if (!failed) { failed = true; reject(e); } });
  });
}

function sendJson(res, status, value) {
  if (res.headersSent || res.destroyed) return;
  const body = Buffer.from(JSON.stringify(value));
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': body.length });
  res.end(body);
}

function sendText(res, status, text, type = 'text/plain; charset=utf-8') {
  if (res.headersSent || res.destroyed) return;
  const body = Buffer.isBuffer(text) ? text : Buffer.from(String(text));
  res.writeHead(status, { 'Content-Type': type, 'Content-Length': body.length });
  res.end(body);
}

function parseJson(buf, what = 'body') {
  if (buf.length === 0) return {};
  try {
    return JSON.parse(buf.toString('utf8'));
  } catch (e) {
    throw new HttpError(400, `${what} is not JSON: ${e.message}`);
  }
}

// Admin bodies are JSON objects; an empty body means no options.
function parseObject(buf) {
  const v = parseJson(buf);
  if (v === null || typeof v !== 'object' || Array.isArray(v)) throw new HttpError(400, 'body must be a JSON object');
  return v;
}

function parseMultipart(buf, boundary) {
  const out = {};
  const delim = Buffer.from(`--${boundary}`);
  let pos = buf.indexOf(delim);
  if (pos < 0) throw new HttpError(400, 'multipart body without its boundary');
  for (;;) {
    pos += delim.length;
    if (buf.slice(pos, pos + 2).toString() === '--') break;
    const headEnd = buf.indexOf('\r\n\r\n', pos);
    if (headEnd < 0) throw new HttpError(400, 'multipart part without headers');
    const head = buf.slice(pos, headEnd).toString('utf8');
    const next = buf.indexOf(delim, headEnd + 4);
    if (next < 0) throw new HttpError(400, 'multipart body not terminated');
    let end = next;
    if (buf[end - 2] === 0x0d && buf[end - 1] === 0x0a) end -= 2;
    const m = /content-disposition:[^\r\n]*\bname="([^"]*)"/i.exec(head);
    if (m) out[m[1]] = buf.slice(headEnd + 4, end).toString('utf8');
    pos = next;
  }
  return out;
}

// Form fields from an urlencoded, multipart or JSON body: what an engine web client might send.
function parseForm(req, buf) {
  const type = String(req.headers['content-type'] || '').toLowerCase();
  if (type.startsWith('multipart/form-data')) {
    const m = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(req.headers['content-type']);
    if (!m) throw new HttpError(400, 'multipart body without a boundary');
    return parseMultipart(buf, (m[1] || m[2]).trim());
  }
  if (type.startsWith('application/json')) {
    const v = parseObject(buf);
    const out = {};
    for (const [k, val] of Object.entries(v)) out[k] = typeof val === 'string' ? val : JSON.stringify(val);
    return out;
  }
  const out = {};
  for (const [k, v] of new URLSearchParams(buf.toString('utf8'))) out[k] = v;
  return out;
}

function intOption(body, key, { min = 0, max = Number.MAX_SAFE_INTEGER, fallback } = {}) {
  if (body[key] === undefined || body[key] === null) return fallback;
  const v = body[key];
  if (!Number.isInteger(v) || v < min || v > max) throw new HttpError(400, `"${key}" must be an integer in [${min}, ${max}]`);
  return v;
}

// Timers of injected delays; stop() clears them so no fault outlives its service.
class Timers {
  constructor() { this.pending = new Set(); }
  sleep(ms) {
    return new Promise((resolve) => {
      const t = setTimeout(() => { this.pending.delete(entry); resolve(true); }, ms);
      const entry = { t, resolve };
      this.pending.add(entry);
    });
  }
  clear() {
    for (const e of this.pending) { clearTimeout(e.t); e.resolve(false); }
    this.pending.clear();
  }
}

// Wraps an async (req, res) handler: HttpError becomes its status, anything else a 500.
function handler(fn, log) {
  return (req, res) => {
    Promise.resolve().then(() => fn(req, res)).catch((e) => {
      if (e instanceof HttpError) { sendJson(res, e.status, { error: e.message }); return; }
      if (log) log('internal error:', e.stack || e.message);
      sendJson(res, 500, { error: 'internal error' });
    });
  };
}

function createServer(fn, log) {
  const server = http.createServer(handler(fn, log));
  server.keepAliveTimeout = 2000;
  return server;
}

module.exports = {
  HttpError, listen, close, readBody, sendJson, sendText, parseJson, parseObject, parseForm,
  intOption, Timers, handler, createServer,
};
