'use strict';
// The gateway's answers from the chain-state fixture, its checks and its injected faults.
const test = require('node:test');
const assert = require('node:assert/strict');
const os = require('os');
const net = require('net');
const gatewayService = require('../gateway');
const { loadChain } = require('../fixture');

const chain = loadChain();
const PLAYER = chain.labels.player;
const EMPTY = chain.labels.empty;
let gw;
let s;
const ctxSettings = { nftHost: 'http://nft.test' };

function form(method, args, overrides = {}) {
  return {
    chain: 'polygon', network: 'mainnet', contract: s.nftContractAddress,
    abi: JSON.stringify(s.nftContractAbi), method, args, rpc: s.nodeList[0], ...overrides,
  };
}

async function call(fields, encoding = 'urlencoded') {
  let body;
  if (encoding === 'multipart') {
    body = new FormData();
    for (const [k, v] of Object.entries(fields)) body.append(k, v);
  } else {
    body = new URLSearchParams(fields);
  }
  const res = await fetch(`${s.gatewayAddress}/call`, { method: 'POST', body });
  const text = await res.text();
  let response;
  try { response = JSON.parse(text).response; } catch { /* not JSON: the caller looks at text */ }
  return { status: res.status, text, response };
}

const admin = async (cmd, body) => {
  const res = await fetch(`${gw.admin}/${cmd}`, body === undefined ? {} : { method: 'POST', body: JSON.stringify(body) });
  return { status: res.status, body: await res.json() };
};

test.before(async () => {
  gw = await gatewayService.start({ stateDir: os.tmpdir(), settings: ctxSettings, log: () => {} });
  s = gw.settings;
});
test.after(() => gw.stop());
test.beforeEach(() => admin('reset', {}));

test('settings name the contract, its ABI with the seven views, six nodes and the gateway', { timeout: 20000 }, () => {
  assert.match(s.nftContractAddress, /^0x[0-9a-f]{40}$/);
  assert.equal(s.nodeList.length, 6);
  assert.equal(new Set(s.nodeList).size, 6);
  assert.equal(s.debugTestWallet, PLAYER);
  for (const name of ['getAddressAssociations', 'getAssociationCount', 'getAssociationByAddressIndex',
    'tokenURI', 'ownerOf', 'gameplayLock', 'items']) {
    const entry = s.nftContractAbi.find((e) => e.name === name);
    assert.equal(entry.type, 'function', name);
    assert.equal(entry.stateMutability, 'view', name);
    for (const p of [...entry.inputs, ...entry.outputs]) assert.deepEqual(Object.keys(p).sort(), ['internalType', 'name', 'type']);
  }
});

test('each view answers from the fixture in its text form', { timeout: 20000 }, async () => {
  const item42 = chain.tokens['42'].item;
  const cases = [
    ['getAssociationCount', [PLAYER], '3'],
    ['getAssociationCount', [PLAYER.toUpperCase().replace('0X', '0x')], '3'],
    ['getAssociationCount', [EMPTY], '0'],
    ['getAddressAssociations', [PLAYER], '["101","7","42"]'],
    ['getAddressAssociations', [EMPTY], '[]'],
    ['getAssociationByAddressIndex', [PLAYER, '0'], '101'],
    ['getAssociationByAddressIndex', [PLAYER, '2'], '42'],
    ['tokenURI', ['101'], 'http://nft.test/metadata/101'],
    ['ownerOf', ['101'], PLAYER],
    ['ownerOf', ['7'], chain.labels.lender],
    ['gameplayLock', '""', '86400'],
    ['items', ['101'], '{"dob":"1672531200000","summonCount":"2","lastSummoned":"1680307200000","summonedFrom":"0","summoned":false}'],
    ['items', ['999'], '{"dob":"0","summonCount":"0","lastSummoned":"0","summonedFrom":"0","summoned":false}'],
  ];
  for (const [method, args, want] of cases) {
    const r = await call(form(method, typeof args === 'string' ? args : JSON.stringify(args)));
    assert.equal(r.response, want, `${method} ${JSON.stringify(args)}`);
  }
  // The young token was born an hour before the gateway started: inside the day-long gameplay lock.
  const young = JSON.parse((await call(form('items', '["42"]'))).response);
  assert.deepEqual({ ...young, dob: '' }, { ...item42, dob: '' });
  assert.ok(Math.abs(Number(young.dob) - (Date.now() - 3600 * 1000)) < 60000);
  // Multipart forms are read like urlencoded ones.
  assert.equal((await call(form('getAssociationCount', JSON.stringify([PLAYER])), 'multipart')).response, '3');
});

test('bad calls answer with an error word; a broken request gets an HTTP error', { timeout: 20000 }, async () => {
  const words = ['Error', 'Timeout', 'Invalid', 'Fatal', 'RPC Error'];
  const cases = [
    [form('getAssociationByAddressIndex', JSON.stringify([PLAYER, '3'])), 'Error: execution reverted'],
    [form('tokenURI', '["555"]'), 'Error: execution reverted'],
    [form('ownerOf', '["555"]'), 'Error: execution reverted'],
    [form('tokenURI', '["abc"]'), 'Invalid argument'],
    [form('getAssociationCount', '["0x12"]'), 'Invalid argument'],
    [form('getAssociationCount', '[]'), 'Invalid arguments'],
    [form('getAssociationCount', 'nope'), 'Invalid arguments'],
    [form('gameplayLock', '["1"]'), 'Invalid arguments'],
    [form('balanceOfEverything', '[]'), 'Invalid method'],
    [form('getAssociationCount', JSON.stringify([PLAYER]), { abi: '[]' }), 'Invalid method'],
    [form('getAssociationCount', JSON.stringify([PLAYER]), { abi: '{' }), 'Invalid ABI'],
    [form('getAssociationCount', JSON.stringify([PLAYER]), { chain: 'ethereum' }), 'Invalid chain'],
    [form('getAssociationCount', JSON.stringify([PLAYER]), { contract: EMPTY }), 'Error: no contract'],
    [form('getAssociationCount', JSON.stringify([PLAYER]), { rpc: 'https://elsewhere.test' }), 'RPC Error'],
  ];
  for (const [fields, prefix] of cases) {
    const r = await call(fields);
    assert.equal(r.status, 200);
    assert.ok(r.response.startsWith(prefix), `${fields.method}: ${r.response}`);
    assert.ok(words.some((w) => r.response.includes(w)));
  }
  const missing = form('tokenURI', '["1"]');
  delete missing.rpc;
  assert.equal((await call(missing)).status, 400);
  assert.equal((await fetch(`${s.gatewayAddress}/call`)).status, 405);
});

test('faults per node and per method, counted, delayed, as HTTP failures or unreadable answers', { timeout: 20000 }, async () => {
  const count = form('getAssociationCount', JSON.stringify([PLAYER]));
  assert.equal((await admin('fault', { node: 0, response: 'Timeout', count: 2 })).status, 200);
  assert.equal((await admin('fault', { node: s.nodeList[1], response: 'RPC Error: header not found' })).status, 200);
  assert.equal((await call(count)).response, 'Timeout');
  assert.equal((await call(count)).response, 'Timeout');
  assert.equal((await call(count)).response, '3'); // the count of two is used up
  assert.equal((await call({ ...count, rpc: s.nodeList[1] })).response, 'RPC Error: header not found');
  assert.equal((await call({ ...count, rpc: s.nodeList[2] })).response, '3');

  await admin('clear-faults', {});
  await admin('fault', { method: 'items', status: 503 });
  await admin('fault', { method: 'ownerOf', body: '<html>oops</html>' });
  await admin('fault', { method: 'tokenURI', delayMs: 120, count: 1 });
  assert.equal((await call(form('items', '["1"]'))).status, 503);
  assert.equal((await call(form('ownerOf', '["101"]'))).text, '<html>oops</html>');
  const t0 = Date.now();
  assert.equal((await call(form('tokenURI', '["101"]'))).response, 'http://nft.test/metadata/101');
  assert.ok(Date.now() - t0 >= 100);
  assert.equal((await call(count)).response, '3');

  await admin('fault', { method: 'gameplayLock', drop: true, count: 1 });
  await assert.rejects(call(form('gameplayLock', '""')));

  const calls = (await admin('calls')).body;
  assert.ok(calls.count >= 8);
  assert.equal(calls.calls[0].rpc, s.nodeList[0]);

  for (const bad of [{}, { node: 9, response: 'x' }, { response: 'x', status: 500 }, { status: 200 }, { method: 3, drop: true }]) {
    assert.equal((await admin('fault', bad)).status, 400, JSON.stringify(bad));
  }
});

test('admin changes the chain state: the gameplay lock and a wallet\'s tokens', { timeout: 20000 }, async () => {
  await admin('gameplay-lock', { seconds: 60 });
  await admin('wallet', { address: EMPTY, tokens: ['3', '101'] });
  assert.equal((await call(form('gameplayLock', '""'))).response, '60');
  assert.equal((await call(form('getAddressAssociations', JSON.stringify([EMPTY])))).response, '["3","101"]');
  assert.equal((await admin('wallet', { address: EMPTY, tokens: ['12345'] })).status, 400);
  await admin('reset', {});
  assert.equal((await call(form('getAssociationCount', JSON.stringify([EMPTY])))).response, '0');
});

test('admin sets a token\'s URI, e.g. an ipfs:// address, until the reset', { timeout: 20000 }, async () => {
  assert.equal((await admin('token-uri', { token: '3', uri: 'ipfs://metadata/3' })).status, 200);
  assert.equal((await call(form('tokenURI', '["3"]'))).response, 'ipfs://metadata/3');
  assert.equal((await admin('token-uri', { token: '12345', uri: 'x' })).status, 400);
  assert.equal((await admin('token-uri', { token: '3' })).status, 400);
  await admin('reset', {});
  assert.match((await call(form('tokenURI', '["3"]'))).response, /\/metadata\/3$/);
});

test('stop closes the port', { timeout: 20000 }, async () => {
  const other = await gatewayService.start({ stateDir: os.tmpdir(), settings: {}, log: () => {} });
  const port = Number(new URL(other.settings.gatewayAddress).port);
  await other.stop();
  await assert.rejects(new Promise((resolve, reject) => {
    const c = net.connect(port, '127.0.0.1', () => { c.end(); resolve(); });
    c.on('error', reject);
  }));
});
