'use strict';
// The cloud stand-in: analytics collector and remote configuration, kept in SQLite.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const cloudService = require('../cloud');

let stateDir;
let cloud;

const post = async (url, body) => {
  const res = await fetch(url, { method: 'POST', body: typeof body === 'string' ? body : JSON.stringify(body) });
  return { status: res.status, body: await res.json() };
};
const getJson = async (url) => (await fetch(url)).json();
const start = async () => { cloud = await cloudService.start({ stateDir, settings: {}, log: () => {} }); };

test.before(async () => {
  stateDir = fs.mkdtempSync(path.join(os.tmpdir(), 'veyra-cloud-'));
  await start();
});
test.after(async () => {
  await cloud.stop();
  fs.rmSync(stateDir, { recursive: true, force: true });
});

test('collected events come back by name, with user id, properties and typed parameters', { timeout: 20000 }, async () => {
  const { cloudAnalyticsUrl } = cloud.settings;
  const batch = {
    appInstanceId: 'app-1', userId: 'vq-user-7', userProperties: { veyra_version: '0.1.1', veyra_app_version: '1.0' },
    events: [
      { name: 'SDKSession_Start', params: { session_id: '12', session_start_time: '1700000000000' }, timestampMs: 1700000000000 },
      { name: 'Level_Start', params: { level: '3' }, timestampMs: 1700000000100 },
      { name: 'SDKSession_Pause', params: { session_length: 10000, session_id: '12' }, timestampMs: 1700000010000 },
      { name: 'Wallet_Connected', timestampMs: 1700000010001 },
    ],
  };
  assert.deepEqual((await post(`${cloudAnalyticsUrl}/events`, batch)).body, { accepted: 4 });
  assert.deepEqual((await post(`${cloudAnalyticsUrl}/events`, { appInstanceId: 'app-1', userId: null,
    events: [{ name: 'Level_Start', params: { level: '4' }, timestampMs: 1700000020000 }] })).body, { accepted: 1 });

  const levels = (await getJson(`${cloudAnalyticsUrl}/events?name=Level_Start`)).events;
  assert.deepEqual(levels.map((e) => e.params.level), ['3', '4']);
  assert.equal(levels[0].userId, 'vq-user-7');
  assert.deepEqual(levels[0].userProperties, batch.userProperties);
  assert.equal(levels[1].userId, null);
  const pause = (await getJson(`${cloudAnalyticsUrl}/events?name=SDKSession_Pause`)).events[0];
  assert.equal(pause.params.session_length, 10000);
  assert.equal(pause.timestampMs, 1700000010000);
  assert.deepEqual((await getJson(`${cloudAnalyticsUrl}/events?name=Wallet_Connected`)).events[0].params, {});
  assert.equal((await getJson(`${cloudAnalyticsUrl}/events`)).events.length, 5);

  // 64-bit parameters stay exact beyond 2^53, both ways.
  const big = '{"appInstanceId":"app-1","events":[{"name":"Big","params":{"max":9223372036854775807,'
    + '"min":-9223372036854775808,"odd":9007199254740993,"f":"12345678901234567890"},"timestampMs":5}]}';
  assert.equal((await post(`${cloudAnalyticsUrl}/events`, big)).status, 200);
  const text = await (await fetch(`${cloudAnalyticsUrl}/events?name=Big`)).text();
  assert.match(text, /"params":\{"max":9223372036854775807,"min":-9223372036854775808,"odd":9007199254740993,"f":"12345678901234567890"\}/);
  const over = big.replace('9223372036854775807', '9223372036854775808');
  assert.equal((await post(`${cloudAnalyticsUrl}/events`, over)).status, 400);
});

test('a bad batch is refused whole and stores nothing', { timeout: 20000 }, async () => {
  const url = `${cloud.settings.cloudAnalyticsUrl}/events`;
  const good = { name: 'Custom', params: {}, timestampMs: 1 };
  const cases = [
    'not json',
    [],
    { events: [good] },
    { appInstanceId: 'a', events: [] },
    { appInstanceId: 'a', events: [good, { name: '', timestampMs: 1 }] },
    { appInstanceId: 'a', events: [good, { name: 'X', params: { f: 1.5 }, timestampMs: 1 }] },
    { appInstanceId: 'a', events: [good, { name: 'X', params: { o: {} }, timestampMs: 1 }] },
    { appInstanceId: 'a', events: [good, { name: 'X', params: [], timestampMs: 1 }] },
    { appInstanceId: 'a', events: [good, { name: 'X' }] },
    { appInstanceId: 'a', userProperties: { k: 1 }, events: [good] },
  ];
  for (const body of cases) assert.equal((await post(url, body)).status, 400, JSON.stringify(body));
  assert.equal((await getJson(`${url}?name=Custom`)).events.length, 0);
});

test('remote configuration: defaults, admin merge with a new version, kept across restarts, reset', { timeout: 20000 }, async () => {
  const url = cloud.settings.remoteConfigUrl;
  const first = await getJson(url);
  assert.deepEqual(first.parameters, { veyraActive: true, NumberPlaysBeforeInterstitials: 3 });
  const changed = await post(`${cloud.admin}/remote-config`, { veyraActive: false });
  assert.equal(changed.status, 200);
  const now = await getJson(url);
  assert.deepEqual(now.parameters, { veyraActive: false, NumberPlaysBeforeInterstitials: 3 });
  assert.equal(now.version, first.version + 1);
  assert.equal((await post(`${cloud.admin}/remote-config`, { veyraActive: { nested: 1 } })).status, 400);

  await cloud.stop();
  await start();
  assert.deepEqual((await getJson(cloud.settings.remoteConfigUrl)).parameters.veyraActive, false);
  assert.ok((await getJson(`${cloud.settings.cloudAnalyticsUrl}/events`)).events.length > 0);

  await post(`${cloud.admin}/reset`, {});
  assert.deepEqual((await getJson(cloud.settings.remoteConfigUrl)).parameters, cloudService.DEFAULT_PARAMETERS);
  assert.equal((await getJson(`${cloud.settings.cloudAnalyticsUrl}/events`)).events.length, 0);
});

test('faults make the remote configuration unreachable for a while', { timeout: 20000 }, async () => {
  await post(`${cloud.admin}/fault`, { target: 'remote-config', status: 503, count: 1 });
  assert.equal((await fetch(cloud.settings.remoteConfigUrl)).status, 503);
  assert.equal((await fetch(cloud.settings.remoteConfigUrl)).status, 200);
  await post(`${cloud.admin}/fault`, { target: 'analytics', drop: true, count: 1 });
  await assert.rejects(fetch(`${cloud.settings.cloudAnalyticsUrl}/events`));
});
