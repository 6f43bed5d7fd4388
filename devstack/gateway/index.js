'use strict';
// Contract-call gateway stand-in: POST /call with the form fields chain, network, contract, abi,
// method, args and rpc answers {"response": text} computed from the chain-state fixture.
// Node and call failures are reported inside the text with an error word, as a public gateway does;
// the admin endpoint injects them per node and per method.
const { loadAbi, loadChain, ADDRESS, TOKEN_ID } = require('../fixture');
const H = require('./http');

const NODE_COUNT = 6;
const FIELDS = ['chain', 'network', 'contract', 'abi', 'method', 'args', 'rpc'];
const VIEWS = ['getAddressAssociations', 'getAssociationCount', 'getAssociationByAddressIndex',
  'tokenURI', 'ownerOf', 'gameplayLock', 'items'];
const UINT256_MAX = (1n << 256n) - 1n;
const MAX_CALL_LOG = 2000;

class ChainView {
  constructor(chain, abi, nftHost) {
    this.chain = chain;
    this.nftHost = nftHost;
    this.entries = new Map(abi.filter((e) => e.type === 'function').map((e) => [e.name, e]));
  }

  tokenUri(id) {
    const t = this.chain.tokens[id];
    if (t.uri) return t.uri.replace('{nftHost}', this.nftHost());
    return `${this.nftHost()}/metadata/${id}`;
  }

  // Runs one view function; args are already checked against the contract's input types.
  run(method, args, outputs) {
    const c = this.chain;
    const revert = (why) => `Error: execution reverted: ${why}`;
    switch (method) {
      case 'getAssociationCount':
        return String((c.wallets[args[0].toLowerCase()] || []).length);
      case 'getAddressAssociations':
        return JSON.stringify(c.wallets[args[0].toLowerCase()] || []);
      case 'getAssociationByAddressIndex': {
        const list = c.wallets[args[0].toLowerCase()] || [];
        const i = BigInt(args[1]);
        if (i >= BigInt(list.length)) return revert('association index out of bounds');
        return list[Number(i)];
      }
      case 'tokenURI':
        if (!c.tokens[canonicalId(args[0])]) return revert('URI query for nonexistent token');
        return this.tokenUri(canonicalId(args[0]));
      case 'ownerOf':
        if (!c.tokens[canonicalId(args[0])]) return revert('ERC721: invalid token ID');
        return c.tokens[canonicalId(args[0])].owner;
      case 'gameplayLock':
        return String(c.gameplayLockSeconds);
      case 'items': {
        // A mapping read: an unknown token gives the zero record, as the contract would.
        const t = c.tokens[canonicalId(args[0])];
        const item = t ? t.item : { dob: '0', summonCount: '0', lastSummoned: '0', summonedFrom: '0', summoned: false };
        const values = [item.dob, item.summonCount, item.lastSummoned, item.summonedFrom, item.summoned];
        const out = {};
        outputs.forEach((o, i) => { out[o.name || String(i)] = values[i]; });
        return JSON.stringify(out);
      }
      default:
        return `Error: ${method} is not served by this gateway`;
    }
  }
}

function canonicalId(text) {
  return BigInt(text).toString();
}

function checkArg(type, value) {
  if (typeof value !== 'string') return 'arguments must be strings';
  if (type === 'address') return ADDRESS.test(value) ? null : `"${value}" is not an address`;
  if (type === 'uint256') {
    if (!/^[0-9]{1,78}$/.test(value) || BigInt(value) > UINT256_MAX) return `"${value}" is not a uint256`;
    return null;
  }
  return `unsupported input type ${type}`;
}

// The text a failing node or call answers, or null when the call is good to run.
function checkCall(form, entries, contractAddress) {
  if (form.chain !== 'polygon' || form.network !== 'mainnet') {
    return `Invalid chain or network: ${form.chain}/${form.network}`;
  }
  if (!ADDRESS.test(form.contract)) return `Invalid contract address: ${form.contract}`;
  if (form.contract.toLowerCase() !== contractAddress) return `Error: no contract code at ${form.contract}`;
  let abi;
  try { abi = JSON.parse(form.abi); } catch { return 'Invalid ABI: not JSON'; }
  if (!Array.isArray(abi)) return 'Invalid ABI: not an array';
  const given = abi.find((e) => e && e.type === 'function' && e.name === form.method);
  if (!given) return `Invalid method: ${form.method} is not in the ABI`;
  const real = entries.get(form.method);
  const types = (list) => (Array.isArray(list) ? list.map((p) => p && p.type).join(',') : null);
  if (!real || types(given.inputs) !== types(real.inputs) || !VIEWS.includes(form.method)) {
    return `Error: execution reverted: no function ${form.method}(${types(given.inputs) || ''}) in the contract`;
  }
  if (!Array.isArray(given.outputs) || types(given.outputs) !== types(real.outputs)) {
    return `Invalid ABI: outputs of ${form.method} do not match the contract`;
  }
  let args;
  if (real.inputs.length === 0) {
    // A function without inputs is sent an empty JSON string (or an empty array).
    if (form.args === '' || form.args === '""' || form.args === '[]') return { args: [], outputs: given.outputs };
    return `Invalid arguments: ${form.method} takes none`;
  }
  try { args = JSON.parse(form.args); } catch { return 'Invalid arguments: not JSON'; }
  if (!Array.isArray(args) || args.length !== real.inputs.length) {
    return `Invalid arguments: ${form.method} takes ${real.inputs.length}`;
  }
  for (let i = 0; i < args.length; i++) {
    const bad = checkArg(real.inputs[i].type, args[i]);
    if (bad) return `Invalid argument ${i}: ${bad}`;
  }
  return { args, outputs: given.outputs };
}

function parseFault(body, nodes) {
  const fault = { id: 0, remaining: H.intOption(body, 'count', { min: 1, fallback: Infinity }) };
  if (body.node !== undefined) {
    if (Number.isInteger(body.node) && body.node >= 0 && body.node < nodes.length) fault.node = nodes[body.node];
    else if (nodes.includes(body.node)) fault.node = body.node;
    else throw new H.HttpError(400, '"node" must be an index 0..5 or one of nodeList');
  }
  if (body.method !== undefined) {
    if (typeof body.method !== 'string' || !body.method) throw new H.HttpError(400, '"method" must be a text');
    fault.method = body.method;
  }
  fault.delayMs = H.intOption(body, 'delayMs', { max: 120000, fallback: 0 });
  const kinds = ['response', 'status', 'drop', 'body'].filter((k) => body[k] !== undefined);
  if (kinds.length > 1) throw new H.HttpError(400, `only one of response, status, drop, body (got ${kinds.join(', ')})`);
  if (kinds.length === 0 && fault.delayMs === 0) throw new H.HttpError(400, 'a fault needs response, status, drop, body or delayMs');
  if (body.response !== undefined) {
    if (typeof body.response !== 'string') throw new H.HttpError(400, '"response" must be a text');
    fault.response = body.response;
  }
  if (body.status !== undefined) fault.status = H.intOption(body, 'status', { min: 400, max: 599 });
  if (body.drop !== undefined) fault.drop = body.drop === true;
  if (body.body !== undefined) {
    if (typeof body.body !== 'string') throw new H.HttpError(400, '"body" must be a text');
    fault.body = body.body;
  }
  return fault;
}

exports.start = async (ctx) => {
  const log = ctx.log || (() => {});
  const abi = loadAbi();
  const timers = new H.Timers();
  let chain = loadChain();
  let faults = [];
  let nextFaultId = 1;
  let calls = [];
  let base = '';
  let nodes = [];
  const nftHost = () => (ctx.settings && ctx.settings.nftHost) || `${base}/no-nft-host`;
  let view = new ChainView(chain, abi, nftHost);

  const takeFault = (rpc, method) => {
    const f = faults.find((x) => (!x.node || x.node === rpc) && (!x.method || x.method === method));
    if (!f) return null;
    f.remaining -= 1;
    if (f.remaining <= 0) faults = faults.filter((x) => x !== f);
    return f;
  };

  const handleCall = async (req, res) => {
    if (req.method !== 'POST') throw new H.HttpError(405, 'POST a form to /call');
    const form = H.parseForm(req, await H.readBody(req));
    for (const f of FIELDS) {
      if (typeof form[f] !== 'string') throw new H.HttpError(400, `missing form field "${f}"`);
    }
    const record = { at: Date.now(), rpc: form.rpc, method: form.method, args: form.args };
    calls.push(record);
    if (calls.length > MAX_CALL_LOG) calls = calls.slice(-MAX_CALL_LOG);
    const fault = takeFault(form.rpc, form.method);
    if (fault) {
      record.fault = fault.id;
      if (fault.delayMs && !(await timers.sleep(fault.delayMs))) { res.destroy(); return; }
      if (fault.drop) { res.destroy(); return; }
      if (fault.status) { H.sendText(res, fault.status, `gateway failure ${fault.status}`); return; }
      if (fault.body !== undefined) { H.sendText(res, 200, fault.body, 'application/json'); return; }
      if (fault.response !== undefined) { record.response = fault.response; H.sendJson(res, 200, { response: fault.response }); return; }
    }
    let response;
    if (!nodes.includes(form.rpc)) response = `RPC Error: cannot reach node ${form.rpc}`;
    else {
      const checked = checkCall(form, view.entries, chain.contract);
      response = typeof checked === 'string' ? checked : view.run(form.method, checked.args, checked.outputs);
    }
    record.response = response;
    H.sendJson(res, 200, { response });
  };

  const handleAdmin = async (req, res, cmd) => {
    if (req.method === 'GET' && cmd === 'calls') { H.sendJson(res, 200, { count: calls.length, calls }); return; }
    if (req.method === 'GET' && cmd === 'faults') { H.sendJson(res, 200, { faults }); return; }
    if (req.method === 'GET' && cmd === 'state') { H.sendJson(res, 200, { nodes, ...chain }); return; }
    if (req.method !== 'POST') throw new H.HttpError(405, 'admin commands are POSTs');
    const body = H.parseObject(await H.readBody(req));
    if (cmd === 'reset') {
      faults = [];
      calls = [];
      chain = loadChain();
      view = new ChainView(chain, abi, nftHost);
      H.sendJson(res, 200, { ok: true });
    } else if (cmd === 'fault') {
      const f = parseFault(body, nodes);
      f.id = nextFaultId++;
      faults.push(f);
      H.sendJson(res, 200, { ok: true, id: f.id });
    } else if (cmd === 'clear-faults') {
      faults = [];
      H.sendJson(res, 200, { ok: true });
    } else if (cmd === 'gameplay-lock') {
      chain.gameplayLockSeconds = H.intOption(body, 'seconds', { max: 0xffffffff });
      if (chain.gameplayLockSeconds === undefined) throw new H.HttpError(400, '"seconds" is required');
      H.sendJson(res, 200, { ok: true });
    } else if (cmd === 'token-uri') {
      // The URI tokenURI answers for one token, e.g. an ipfs:// address; "{nftHost}" stands for the NFT host.
      if (typeof body.token !== 'string' || !chain.tokens[body.token]) throw new H.HttpError(400, '"token" must be a token id of the fixture');
      if (typeof body.uri !== 'string' || !body.uri) throw new H.HttpError(400, '"uri" must be a text');
      chain.tokens[body.token].uri = body.uri;
      H.sendJson(res, 200, { ok: true });
    } else if (cmd === 'wallet') {
      if (!ADDRESS.test(body.address || '')) throw new H.HttpError(400, '"address" must be a 0x address');
      if (!Array.isArray(body.tokens) || !body.tokens.every((t) => typeof t === 'string' && chain.tokens[t])) {
        throw new H.HttpError(400, '"tokens" must list token ids of the fixture');
      }
      chain.wallets[body.address.toLowerCase()] = [...body.tokens];
      H.sendJson(res, 200, { ok: true });
    } else {
      throw new H.HttpError(404, `no admin command ${cmd}`);
    }
  };

  const server = H.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (url.pathname === '/call') return handleCall(req, res);
    if (url.pathname.startsWith('/admin/')) return handleAdmin(req, res, url.pathname.slice(7));
    const node = /^\/node\/([1-6])$/.exec(url.pathname);
    if (node && req.method === 'GET') {
      H.sendJson(res, 200, { node: Number(node[1]) - 1, address: nodes[Number(node[1]) - 1], chain: 'polygon' });
      return;
    }
    throw new H.HttpError(404, 'not found');
  }, log);
  const port = await H.listen(server);
  base = `http://127.0.0.1:${port}`;
  nodes = Array.from({ length: NODE_COUNT }, (_, i) => `${base}/node/${i + 1}`);
  log(`gateway ${base}/call`);
  return {
    settings: {
      nftContractAddress: chain.contract,
      nftContractAbi: abi,
      nodeList: nodes,
      gatewayAddress: base,
      debugTestWallet: chain.debugTestWallet,
    },
    admin: `${base}/admin`,
    stop: async () => { timers.clear(); await H.close(server); },
  };
};
