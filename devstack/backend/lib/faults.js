'use strict';
// Fault injection state and the validation of the admin commands that set it.

const ERROR_CODES = { UnknownError: 1, InvalidSession: 2, InvalidCredentials: 3, InvalidSDKAPIKey: 4 };
const QUIRKS = ['unknown-field', 'empty-result', 'servertime-i32'];
// Quirks that only make sense for a login reply; the others fit any call.
const LOGIN_ONLY_QUIRKS = new Set(['unknown-field', 'servertime-i32']);
const MAX_COUNT = 1000000;
const MAX_DELAY_MS = 300000;
const MAX_TTL_MS = 365 * 24 * 3600 * 1000;
const MAX_TEXT = 4096;

class BadInput extends Error {}

function isPlainObject(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }

// Checks body against {key: spec}; spec = {type, required, min, max, oneOf, def}.
function validate(body, specs) {
  if (!isPlainObject(body)) throw new BadInput('body must be a JSON object');
  for (const key of Object.keys(body)) {
    if (!(key in specs)) throw new BadInput(`unknown key "${key}" (accepted: ${Object.keys(specs).join(', ') || 'none'})`);
  }
  const out = {};
  for (const [key, spec] of Object.entries(specs)) {
    let v = body[key];
    if (v === undefined || v === null) {
      if (spec.required) throw new BadInput(`"${key}" is required`);
      out[key] = spec.def;
      continue;
    }
    switch (spec.type) {
      case 'int':
        if (!Number.isSafeInteger(v)) throw new BadInput(`"${key}" must be an integer`);
        if (v < spec.min || v > spec.max) throw new BadInput(`"${key}" must be between ${spec.min} and ${spec.max}`);
        break;
      case 'bool':
        if (typeof v !== 'boolean') throw new BadInput(`"${key}" must be true or false`);
        break;
      case 'text':
        if (typeof v !== 'string') throw new BadInput(`"${key}" must be a string`);
        if (v.length > MAX_TEXT) throw new BadInput(`"${key}" is longer than ${MAX_TEXT} characters`);
        break;
      case 'textMap': {
        if (!isPlainObject(v)) throw new BadInput(`"${key}" must be an object of strings`);
        const entries = Object.entries(v);
        if (entries.length > 256) throw new BadInput(`"${key}" has more than 256 entries`);
        for (const [k, s] of entries) {
          if (typeof s !== 'string') throw new BadInput(`"${key}.${k}" must be a string`);
          if (k.length > MAX_TEXT || s.length > MAX_TEXT) throw new BadInput(`"${key}.${k}" is too long`);
        }
        v = { ...v };
        break;
      }
      default:
        throw new Error(`bad spec type ${spec.type}`);
    }
    if (spec.oneOf && !spec.oneOf.includes(v)) {
      throw new BadInput(`"${key}" must be one of ${spec.oneOf.map((x) => JSON.stringify(x)).join(', ')}`);
    }
    out[key] = v;
  }
  return out;
}

const count = { type: 'int', min: 1, max: MAX_COUNT, def: 1 };

class Faults {
  constructor(defaultTtlMs) {
    this.defaultTtlMs = defaultTtlMs;
    this.reset();
  }

  reset() {
    this.fail = null;       // {count, code, message, params}
    this.exception = null;  // {count, message, type}
    this.delay = null;      // {ms, count} count Infinity = until reset
    this.http500 = 0;
    this.http500B3 = null;  // B3 trace header value sent with the 500s, or none
    this.garbage = 0;
    this.drop = 0;
    this.gzip = false;
    this.quirk = null;      // {kind, count}
    this.failEvery = null;  // {every, code, message, calls, seen}: every N-th matching call fails
    this.sessionTtlMs = this.defaultTtlMs;
  }

  // Admin commands that change faults; each returns nothing and throws BadInput on bad input.
  apply(command, body) {
    switch (command) {
      case 'reset': validate(body, {}); this.reset(); return;
      case 'session-ttl': this.sessionTtlMs = validate(body, { ms: { type: 'int', min: 0, max: MAX_TTL_MS, required: true } }).ms; return;
      case 'fail': {
        const codes = Object.values(ERROR_CODES);
        const v = validate(body, {
          count,
          code: { type: 'int', min: -2147483648, max: 2147483647, required: true, oneOf: codes },
          message: { type: 'text', def: 'injected failure' },
          params: { type: 'textMap' },
        });
        this.fail = v;
        return;
      }
      case 'fail-every': {
        const v = validate(body, {
          every: { type: 'int', min: 1, max: MAX_COUNT, required: true },
          code: { type: 'int', min: -2147483648, max: 2147483647, def: ERROR_CODES.UnknownError, oneOf: Object.values(ERROR_CODES) },
          message: { type: 'text', def: 'injected periodic failure' },
          call: { type: 'text', oneOf: ['login', 'trackEvents', 'getTokenBalance', 'getRewardingWindow'] },
        });
        this.failEvery = { ...v, seen: 0 };
        return;
      }
      case 'exception':
        this.exception = validate(body, {
          count,
          message: { type: 'text', def: 'injected exception' },
          type: { type: 'int', min: 0, max: 10, def: 6 }, // InternalError
        });
        return;
      case 'delay': {
        const v = validate(body, { ms: { type: 'int', min: 0, max: MAX_DELAY_MS, required: true }, count: { ...count, def: Infinity } });
        this.delay = v;
        return;
      }
      case 'http500': {
        const v = validate(body, { count, b3: { type: 'text' } });
        if (v.b3 !== undefined && !/^[\x21-\x7e]{1,200}$/.test(v.b3)) throw new BadInput('"b3" must be 1 to 200 printable ASCII characters');
        this.http500 = v.count;
        this.http500B3 = v.b3 ?? null;
        return;
      }
      case 'garbage': this.garbage = validate(body, { count }).count; return;
      case 'drop': this.drop = validate(body, { count }).count; return;
      case 'gzip': this.gzip = validate(body, { on: { type: 'bool', required: true } }).on; return;
      case 'quirk':
        this.quirk = validate(body, { kind: { type: 'text', required: true, oneOf: QUIRKS }, count });
        return;
      default:
        throw new Error(`unknown fault command ${command}`);
    }
  }

  static take(slot) {
    if (!slot || slot.count <= 0) return null;
    slot.count--;
    return slot;
  }

  takeDelayMs() { const d = Faults.take(this.delay); return d ? d.ms : 0; }

  takeCounter(name) {
    if (this[name] <= 0) return false;
    this[name]--;
    return true;
  }

  takeException() { const e = Faults.take(this.exception); return e ? { ...e } : null; }

  takeFail() { const f = Faults.take(this.fail); return f ? { ...f } : null; }

  // The periodic failure for a call of this name when this is its every-th matching call.
  takeFailEvery(callName) {
    const f = this.failEvery;
    if (!f || (f.call !== undefined && f.call !== callName)) return null;
    f.seen++;
    return f.seen % f.every === 0 ? { code: f.code, message: f.message } : null;
  }

  // The quirk for a call of this name, if one is pending and fits the call.
  takeQuirk(callName) {
    if (!this.quirk || this.quirk.count <= 0) return null;
    if (LOGIN_ONLY_QUIRKS.has(this.quirk.kind) && callName !== 'login') return null;
    this.quirk.count--;
    return this.quirk.kind;
  }
}

module.exports = { Faults, BadInput, ERROR_CODES, QUIRKS };
