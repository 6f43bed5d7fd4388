'use strict';
// Hand-made binary-protocol replies. The generated code can only write well-formed records, so the
// replies that protocol tests need (odd field types, extra fields, empty results) are built here
// byte by byte. Everything is big-endian with the strict message header.

const T = { STOP: 0, BOOL: 2, BYTE: 3, DOUBLE: 4, I16: 6, I32: 8, I64: 10, STRING: 11, STRUCT: 12, MAP: 13, SET: 14, LIST: 15 };
const MSG = { CALL: 1, REPLY: 2, EXCEPTION: 3, ONEWAY: 4 };
const VERSION_1 = 0x80010000;

class ByteWriter {
  constructor() { this.chunks = []; this.length = 0; }

  raw(buf) { this.chunks.push(buf); this.length += buf.length; return this; }

  i8(v) { const b = Buffer.alloc(1); b.writeInt8(v); return this.raw(b); }

  bool(v) { return this.i8(v ? 1 : 0); }

  i16(v) { const b = Buffer.alloc(2); b.writeInt16BE(v); return this.raw(b); }

  i32(v) { const b = Buffer.alloc(4); b.writeInt32BE(v); return this.raw(b); }

  u32(v) { const b = Buffer.alloc(4); b.writeUInt32BE(v >>> 0); return this.raw(b); }

  i64(v) { const b = Buffer.alloc(8); b.writeBigInt64BE(BigInt.asIntN(64, BigInt(v))); return this.raw(b); }

  double(v) { const b = Buffer.alloc(8); b.writeDoubleBE(v); return this.raw(b); }

  string(s) { const b = Buffer.from(String(s), 'utf8'); this.i32(b.length); return this.raw(b); }

  messageBegin(name, type, seqid) { return this.u32(VERSION_1 | type).string(name).i32(seqid); }

  field(type, id) { return this.i8(type).i16(id); }

  stop() { return this.i8(T.STOP); }

  mapBegin(keyType, valueType, count) { return this.i8(keyType).i8(valueType).i32(count); }

  listBegin(elemType, count) { return this.i8(elemType).i32(count); }

  toBuffer() { return Buffer.concat(this.chunks, this.length); }
}

function stringMap(w, obj) {
  const entries = Object.entries(obj);
  w.mapBegin(T.STRING, T.STRING, entries.length);
  for (const [k, v] of entries) w.string(k).string(v);
}

// TApplicationException record: 1 message (string), 2 type (i32).
function exceptionReply(name, seqid, type, message) {
  const w = new ByteWriter().messageBegin(name, MSG.EXCEPTION, seqid);
  w.field(T.STRING, 1).string(message);
  w.field(T.I32, 2).i32(type);
  return w.stop().toBuffer();
}

// A result record whose field 1 is the ServiceError.
function serviceErrorReply(name, seqid, err) {
  const w = new ByteWriter().messageBegin(name, MSG.REPLY, seqid);
  w.field(T.STRUCT, 1);
  if (err.code !== undefined && err.code !== null) w.field(T.I32, 1).i32(err.code);
  if (err.msg !== undefined && err.msg !== null) w.field(T.STRING, 2).string(err.msg);
  if (err.params) { w.field(T.MAP, 3); stringMap(w, err.params); }
  w.stop();
  return w.stop().toBuffer();
}

// A result record with no field set: the client must report a missing result.
function emptyResultReply(name, seqid) {
  return new ByteWriter().messageBegin(name, MSG.REPLY, seqid).stop().toBuffer();
}

// Field 9 of the future: a record holding one value of every kind a reader has to skip,
// including the double and set types that no record of the service uses.
function writeUnknownField9(w) {
  w.field(T.STRUCT, 9);
  w.field(T.STRING, 1).string('added-by-a-newer-backend');
  w.field(T.LIST, 2).listBegin(T.I64, 3).i64(1).i64(2).i64(3);
  w.field(T.MAP, 3).mapBegin(T.STRING, T.I32, 1).string('a').i32(1);
  w.field(T.DOUBLE, 4).double(1.5);
  w.field(T.SET, 5).listBegin(T.BYTE, 2).i8(7).i8(8);
  w.field(T.BOOL, 6).bool(true);
  w.field(T.I16, 7).i16(-2);
  w.stop();
}

// Login reply built by hand from a real LoginResponse. Options:
//   unknownField9  - an extra field 9 (a record) before the real fields
//   serverTimeI32  - field 6 carried as I32 (seconds, truncated) instead of I64
function loginReply(seqid, resp, { unknownField9 = false, serverTimeI32 = false } = {}) {
  const w = new ByteWriter().messageBegin('login', MSG.REPLY, seqid);
  w.field(T.STRUCT, 0);
  if (unknownField9) writeUnknownField9(w);
  if (resp.sessionID != null) w.field(T.STRING, 1).string(resp.sessionID);
  if (resp.newUser != null) w.field(T.BOOL, 2).bool(resp.newUser);
  if (resp.vqUserID != null) w.field(T.STRING, 3).string(resp.vqUserID);
  if (resp.authToken != null) w.field(T.STRING, 4).string(resp.authToken);
  if (resp.deviceToken != null) w.field(T.STRING, 5).string(resp.deviceToken);
  if (resp.serverTime != null) {
    const ms = BigInt(String(resp.serverTime));
    if (serverTimeI32) w.field(T.I32, 6).i32(Number(BigInt.asIntN(32, ms / 1000n)));
    else w.field(T.I64, 6).i64(ms);
  }
  if (resp.batchSize != null) w.field(T.I32, 7).i32(resp.batchSize);
  if (resp.debugPanel != null) w.field(T.BOOL, 8).bool(resp.debugPanel);
  w.stop();
  return w.stop().toBuffer();
}

// Random bytes that can never pass for a reply: the first word always fails the version check.
function garbage(randomBytes, length) {
  const b = randomBytes(length);
  b[0] |= 0x80;
  if (b[0] === 0x80 && b[1] === 0x01) b[1] = 0x02;
  return b;
}

// Reads the strict or old-style message header of a request; returns null when it is not one.
function peekHeader(buf) {
  try {
    if (buf.length < 4) return null;
    const word = buf.readInt32BE(0);
    let off = 4;
    let name;
    let type;
    if (word < 0) {
      if ((word & 0xffff0000) !== (VERSION_1 | 0)) return null;
      type = word & 0xff;
      const len = buf.readInt32BE(off); off += 4;
      if (len < 0 || off + len > buf.length) return null;
      name = buf.toString('utf8', off, off + len); off += len;
    } else {
      if (off + word + 1 > buf.length) return null;
      name = buf.toString('utf8', off, off + word); off += word;
      type = buf.readInt8(off); off += 1;
    }
    const seqid = buf.readInt32BE(off);
    return { name, type, seqid };
  } catch {
    return null;
  }
}

module.exports = { ByteWriter, T, MSG, exceptionReply, serviceErrorReply, emptyResultReply, loginReply, garbage, peekHeader };
