'use strict';
// The whole stack as the game sees it: one command starts it, its settings file names every
// service, one command stops it and nothing is left running.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');

const STACK = path.join(__dirname, '..', 'stack.js');
const KEYS = ['caFile', 'nftContractAddress', 'nftContractAbi', 'nodeList', 'gatewayAddress', 'nftHost',
  'bridgeAddress', 'bridgeAddressTls', 'walletOpener', 'installedWalletApps', 'cloudAnalyticsUrl',
  'remoteConfigUrl', 'adGameIds', 'debugTestWallet'];

// A zombie nobody has reaped yet still answers signal 0; it is gone all the same.
const alive = (pid) => {
  try { process.kill(pid, 0); } catch { return false; }
  try { return !/^\d+ \(.*\) Z/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8')); } catch { return true; }
};
const run = (...args) => execFileSync(process.execPath, [STACK, ...args], { encoding: 'utf8', timeout: 30000 });

test('start writes a complete settings file within 10 s; stop leaves no process behind', { timeout: 60000 }, async (t) => {
  const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), 'veyra-stack-'));
  t.after(() => {
    try { run('stop', '--state-dir', stateDir); } catch { /* already stopped */ }
    fs.rmSync(stateDir, { recursive: true, force: true });
  });
  const t0 = Date.now();
  run('start', '--state-dir', stateDir);
  assert.ok(Date.now() - t0 < 10000, `start took ${Date.now() - t0} ms`);
  const pid = Number(fs.readFileSync(path.join(stateDir, 'stack.pid'), 'utf8'));
  assert.ok(alive(pid));

  const s = JSON.parse(fs.readFileSync(path.join(stateDir, 'settings.json'), 'utf8'));
  for (const k of KEYS) assert.ok(s[k] !== undefined, `settings lack ${k}`);
  for (const name of ['gateway', 'nft', 'bridge', 'wallet', 'cloud']) {
    assert.match(s.admin[name], /^http:\/\/127\.0\.0\.1:\d+\/admin$/, name);
  }
  for (const url of [s.gatewayAddress, s.nftHost, s.walletOpener.url, s.cloudAnalyticsUrl, ...s.nodeList]) {
    assert.equal(new URL(url).hostname, '127.0.0.1');
  }

  // One lap of the NFT road: the gateway's token URI leads to a document on the NFT host.
  const form = new URLSearchParams({ chain: 'polygon', network: 'mainnet', contract: s.nftContractAddress,
    abi: JSON.stringify(s.nftContractAbi), method: 'tokenURI', args: '["101"]', rpc: s.nodeList[0] });
  const uri = (await (await fetch(`${s.gatewayAddress}/call`, { method: 'POST', body: form })).json()).response;
  assert.ok(uri.startsWith(s.nftHost), uri);
  const doc = await (await fetch(uri)).json();
  assert.equal((await fetch(doc.image)).status, 200);
  assert.equal((await (await fetch(s.remoteConfigUrl)).json()).parameters.veyraActive, true);
  assert.equal((await (await fetch(`${s.admin.wallet}/state`)).json()).mode, 'approve');

  run('stop', '--state-dir', stateDir);
  assert.equal(alive(pid), false);
  assert.equal(fs.existsSync(path.join(stateDir, 'stack.pid')), false);
});
