'use strict';
// The hand-made replies, byte for byte against what the thrift library itself writes.
const test = require('node:test');
const assert = require('node:assert/strict');
const thrift = require('thrift');
const ttypes = require('../backend/gen-nodejs/veyra_service_types');
const wire = require('../backend/lib/wire');

const { Type, MessageType } = thrift.Thrift;

// Writes a reply with the library: header, result record with one field, message end.
function libraryReply(name, mtype, seqid, writeBody) {
  let out = null;
  const t = new thrift.TBufferedTransport(undefined, (buf) => { out = buf; });
  const p = new thrift.TBinaryProtocol(t);
  p.writeMessageBegin(name, mtype, seqid);
  writeBody(p);
  p.writeMessageEnd();
  p.flush();
  return out;
}

function resultWith(fid, record) {
  return (p) => {
    p.writeStructBegin('result');
    p.writeFieldBegin('f', Type.STRUCT, fid);
    record.write(p);
    p.writeFieldEnd();
    p.writeFieldStop();
    p.writeStructEnd();
  };
}

const resp = new ttypes.LoginResponse({
  sessionID: 's', newUser: true, vqUserID: 'u', authToken: 'a', deviceToken: 'd',
  serverTime: new thrift.Int64(1700000000123), batchSize: 10, debugPanel: false,
});

test('hand-made replies equal the library encoding where they are meant to be plain', () => {
  const cases = [
    {
      what: 'login reply',
      ours: wire.loginReply(7, resp),
      theirs: libraryReply('login', MessageType.REPLY, 7, resultWith(0, resp)),
    },
    {
      what: 'service error with params',
      ours: wire.serviceErrorReply('getTokenBalance', 3, { code: 2, msg: 'm', params: { k: 'v', x: 'y' } }),
      theirs: libraryReply('getTokenBalance', MessageType.REPLY, 3,
        resultWith(1, new ttypes.ServiceError({ code: 2, msg: 'm', params: { k: 'v', x: 'y' } }))),
    },
    {
      what: 'service error, code only',
      ours: wire.serviceErrorReply('login', 1, { code: 4 }),
      theirs: libraryReply('login', MessageType.REPLY, 1, resultWith(1, new ttypes.ServiceError({ code: 4 }))),
    },
    {
      what: 'application exception',
      ours: wire.exceptionReply('trackEvents', 2, 6, 'boom'),
      // Written field by field: the library's own TApplicationException.write leaves the type out.
      theirs: libraryReply('trackEvents', MessageType.EXCEPTION, 2, (p) => {
        p.writeStructBegin('TApplicationException');
        p.writeFieldBegin('message', Type.STRING, 1);
        p.writeString('boom');
        p.writeFieldEnd();
        p.writeFieldBegin('type', Type.I32, 2);
        p.writeI32(6);
        p.writeFieldEnd();
        p.writeFieldStop();
        p.writeStructEnd();
      }),
    },
  ];
  for (const c of cases) assert.deepEqual(c.ours, c.theirs, c.what);
});

test('quirky replies differ from the plain one exactly where they should', () => {
  const plain = wire.loginReply(1, resp);
  const header = 4 + 4 + 'login'.length + 4;
  const i32Time = wire.loginReply(1, resp, { serverTimeI32: true });
  // serverTime: type byte 10 becomes 8 and the value shrinks from 8 to 4 bytes.
  assert.equal(i32Time.length, plain.length - 4);
  const at = plain.indexOf(Buffer.from([10, 0, 6]));
  assert.ok(at > header);
  assert.deepEqual([...i32Time.subarray(at, at + 7)], [8, 0, 6, ...new Uint8Array(new Int32Array([1700000000]).buffer).reverse()]);

  const extra = wire.loginReply(1, resp, { unknownField9: true });
  assert.deepEqual([...extra.subarray(header, header + 6)], [Type.STRUCT, 0, 0, Type.STRUCT, 0, 9]);
  assert.deepEqual(extra.subarray(extra.length - (plain.length - header - 3)), plain.subarray(header + 3),
    'the real fields follow the extra one unchanged');

  assert.deepEqual([...wire.emptyResultReply('login', 1)],
    [0x80, 1, 0, 2, 0, 0, 0, 5, ...Buffer.from('login'), 0, 0, 0, 1, 0]);
});

test('the request header reader takes strict and old-style headers and nothing else', () => {
  const strict = Buffer.from([0x80, 1, 0, 1, 0, 0, 0, 5, ...Buffer.from('login'), 0, 0, 0, 9]);
  const old = Buffer.from([0, 0, 0, 5, ...Buffer.from('login'), 1, 0, 0, 0, 9]);
  const cases = [
    { bytes: strict, want: { name: 'login', type: 1, seqid: 9 } },
    { bytes: old, want: { name: 'login', type: 1, seqid: 9 } },
    { bytes: Buffer.from([0x80, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1]), want: null },
    { bytes: strict.subarray(0, strict.length - 1), want: null },
    { bytes: Buffer.from([0x80, 1, 0, 1, 0x7f, 0xff, 0xff, 0xff]), want: null },
    { bytes: Buffer.from([0x7f, 0xff, 0xff, 0xff, 1]), want: null },
    { bytes: Buffer.alloc(0), want: null },
  ];
  for (const c of cases) assert.deepEqual(wire.peekHeader(c.bytes), c.want, c.bytes.toString('hex'));
});

test('garbage never passes the version check', () => {
  let n = 0;
  const rnd = (len) => { const b = Buffer.alloc(len, 0); b[0] = n & 1 ? 0x80 : 0x00; b[1] = 0x01; n++; return b; };
  for (let i = 0; i < 4; i++) {
    const g = wire.garbage(rnd, 16);
    assert.equal(g.length, 16);
    assert.ok(g[0] & 0x80);
    assert.notEqual(g.readUInt32BE(0) & 0xffff0000, 0x80010000);
  }
});
