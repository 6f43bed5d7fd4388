'use strict';
// A client of the backend for Node tests and scripts: the generated Service.Client, one HTTPS
// POST per call, the stack's CA trusted, gzip answers decoded. Every failure rejects the call's
// promise (the stock HTTP connection of the thrift package only emits events).
//   const c = createClient({ host: '127.0.0.1:PORT', ca: fs.readFileSync(caFile) });
//   const resp = await c.login(new ttypes.LoginRequest({ apiKey: 'veyra-dev-key' }));
const https = require('https');
const zlib = require('zlib');
const thrift = require('thrift');
const Service = require('./gen-nodejs/Service');
const ttypes = require('./gen-nodejs/veyra_service_types');

class HttpStatusError extends Error {
  constructor(status, body) {
    super(`HTTP ${status}: ${body.toString('utf8').trim().slice(0, 200)}`);
    this.status = status;
    this.body = body;
  }
}

function post({ hostname, port, ca, path, headers, timeoutMs }, body) {
  return new Promise((resolve, reject) => {
    const req = https.request({
      hostname, port, path, method: 'POST', ca, timeout: timeoutMs, agent: false,
      headers: { 'Content-Type': 'application/x-thrift', Accept: 'application/x-thrift', 'Content-Length': body.length, ...headers },
    }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('error', reject);
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('timeout', () => req.destroy(new Error(`no answer within ${timeoutMs} ms`)));
    req.on('error', reject);
    req.end(body);
  });
}

function inputProtocol(buf) {
  const t = new thrift.TBufferedTransport();
  t.inBuf = buf;
  t.writeCursor = buf.length;
  return new thrift.TBinaryProtocol(t);
}

// opts: {host "127.0.0.1:PORT", ca (Buffer), acceptGzip (default true), timeoutMs (default 10000)}
// The returned client also has lastResponse: {status, headers, rawBody} of the latest call.
function createClient(opts) {
  const [hostname, port] = opts.host.split(':');
  const cfg = {
    hostname, port: Number(port), ca: opts.ca, path: '/rpc', timeoutMs: opts.timeoutMs || 10000,
    headers: opts.acceptGzip === false ? {} : { 'Accept-Encoding': 'deflate, gzip' },
  };
  let client = null;
  const output = new thrift.TBufferedTransport(undefined, (buf) => {
    const seqid = client.seqid();
    const callName = inputProtocol(buf).readMessageBegin().fname;
    const fail = (err) => {
      const cb = client._reqs[seqid];
      delete client._reqs[seqid];
      if (cb) cb(err);
    };
    post(cfg, buf).then((res) => {
      client.lastResponse = { status: res.status, headers: res.headers, rawBody: res.body };
      if (res.status !== 200) throw new HttpStatusError(res.status, res.body);
      let body = res.body;
      const enc = res.headers['content-encoding'];
      if (enc === 'gzip') body = zlib.gunzipSync(body);
      else if (enc === 'deflate') body = zlib.inflateSync(body);
      const input = inputProtocol(body);
      const header = input.readMessageBegin();
      // Like the game's client: the reply is read as the answer to the call just made.
      client['recv_' + callName](input, header.mtype, seqid);
    }).catch((err) => fail(err instanceof Error ? err : new Error(String(err))));
  });
  client = new Service.Client(output, thrift.TBinaryProtocol);
  client.lastResponse = null;
  return client;
}

module.exports = { createClient, HttpStatusError, ttypes, Service };
