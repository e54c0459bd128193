// Tests of brindle's web build in headless chromium: puppeteer-core drives Debian's chromium (no browser
// is downloaded) against the build served on 127.0.0.1.
//
//   node web/test/web_test.mjs --site URL --brindle BIN --data DIR --out DIR [--only NAME,...]
//
//   shots    ?shots=T in every scene against the desktop program's --shots T (both the whole show's frame)
//   missing  a data file the server does not have: the page still plays and lists it as Error.txt does
//   start    the start gesture starts the music and the show clock at 0
//   bar      the player: Space pauses, a click at the time bar's middle seeks near 101.5 s, exactly
//
// (The frame rate of the browser's render is measured by bench/web_fps.mjs, not here.)
//
// Exit status 0 when every test passed, 1 otherwise.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {kSceneMoments, launch, openPage, waitForTitle} from './browser.mjs';

// How far a browser frame may be from the desktop one. Both run the same code on the same virtual
// clock; they differ where the rasterisers round differently (SwiftShader in chromium, llvmpipe on the
// desktop: edge pixels, line pixels, mip level selection, texture filtering weights) and where the
// browser's JPEG decoder and canvas text differ from libjpeg-turbo's and FreeType's by a level or a
// pixel. So: the average difference stays small, and only a small share of the pixels differ visibly.
// Measured over the ten scenes: mean 0.02 to 0.58, at most 0.14% of the pixels off by more than 32 (the
// wireframe lines of scene 7). A wrong colour order, a missing texture or a frame out of step is far
// beyond either limit.
const kTolerance = {
  meanDiff: 1.5,         // mean absolute difference over every channel, in 1/255 steps
  visibleShare: 0.005,   // share of pixels with a channel off by more than kVisible
};
const kVisible = 32;

function parseArgs(argv) {
  const args = {only: null};
  for (let i = 2; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => argv[++i];
    if (a === '--site') args.site = value();
    else if (a === '--brindle') args.brindle = value();
    else if (a === '--data') args.data = value();
    else if (a === '--out') args.out = value();
    else if (a === '--only') args.only = value().split(',');
    else throw new Error(`unknown argument ${a}`);
  }
  if (!args.site) throw new Error('--site URL is needed');
  return args;
}

// Per-channel comparison of two PNG pictures of the same size, decoded by the browser.
async function comparePictures(browser, pngA, pngB) {
  const page = await browser.newPage();
  const stats = await page.evaluate(async (a, b, visible) => {
    async function pixels(base64) {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      return {width: bitmap.width, height: bitmap.height, data: context.getImageData(0, 0, bitmap.width, bitmap.height).data};
    }
    const pa = await pixels(a), pb = await pixels(b);
    if (pa.width !== pb.width || pa.height !== pb.height) {
      return {error: `${pa.width}x${pa.height} against ${pb.width}x${pb.height}`};
    }
    let sum = 0, max = 0, visibleCount = 0;
    const n = pa.width * pa.height;
    for (let i = 0; i < n; ++i) {
      let m = 0;
      for (let c = 0; c < 3; ++c) {
        const d = Math.abs(pa.data[i * 4 + c] - pb.data[i * 4 + c]);
        sum += d;
        if (d > m) m = d;
      }
      if (m > max) max = m;
      if (m > visible) ++visibleCount;
    }
    return {meanDiff: sum / (n * 3), maxDiff: max, visibleShare: visibleCount / n};
  }, pngA.toString('base64'), pngB.toString('base64'), kVisible);
  await page.close();
  return stats;
}

function nativeShot(args, shot, dir) {
  execFileSync(args.brindle, ['--data', args.data, '--shots', String(shot), '--out', dir],
               {stdio: ['ignore', 'ignore', 'inherit']});
  return fs.readFileSync(path.join(dir, `${shot}.png`));
}

async function browserShot(browser, site, shot) {
  const {page, log} = await openPage(browser, `${site}?shots=${shot}`);
  await waitForTitle(page, new RegExp(`shot ${shot} ready`), 600000);
  const png = await page.screenshot({type: 'png', clip: {x: 0, y: 0, width: 800, height: 600}});
  await page.close();
  return {png, log};
}

async function testShots(browser, args) {
  const failures = [];
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brindle-web-shots-'));
  for (const c of kSceneMoments) {
    const native = nativeShot(args, c.shot, dir);
    const {png} = await browserShot(browser, args.site, c.shot);
    if (args.out) {
      fs.mkdirSync(args.out, {recursive: true});
      fs.writeFileSync(path.join(args.out, `web-${c.shot}.png`), png);
      fs.writeFileSync(path.join(args.out, `native-${c.shot}.png`), native);
    }
    const s = await comparePictures(browser, png, native);
    const ok = !s.error && s.meanDiff <= kTolerance.meanDiff && s.visibleShare <= kTolerance.visibleShare;
    const line = s.error ? s.error : `mean ${s.meanDiff.toFixed(2)}/255, max ${s.maxDiff}/255, ` +
        `${(s.visibleShare * 100).toFixed(2)}% of pixels off by more than ${kVisible}`;
    console.log(`shots: scene ${c.scene} at ${c.shot} ms: ${line}${ok ? '' : '  FAILED'}`);
    if (!ok) failures.push(`scene ${c.scene} at ${c.shot} ms differs from the desktop frame (${line})`);
  }
  fs.rmSync(dir, {recursive: true, force: true});
  return failures;
}

// The error log's bytes as text (Latin-1, as the page reads them).
function latin1(bytes) {
  return Array.from(bytes, (b) => String.fromCharCode(b)).join('');
}

async function waitForFrames(page, ms, timeout) {
  await page.waitForFunction((t) => Module._brindle_last_frame_ms() >= t, {timeout, polling: 100}, ms);
}

// Two files the server does not have, a mesh and a picture: the desktop program lists them in Error.txt;
// the page lists them in the same words and order, under the canvas and in the console, and plays on.
async function testMissing(browser, args) {
  const missing = ['tube.x', 'Data/EFFETS/bruit.png'];
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brindle-web-missing-'));
  const data = path.join(dir, 'data');
  fs.cpSync(args.data, data, {recursive: true});
  fs.rmSync(path.join(data, 'Error.txt'), {force: true});
  for (const m of missing) fs.rmSync(path.join(data, m));
  execFileSync(args.brindle, ['--data', data, '--shots', '0', '--out', path.join(dir, 'out')],
               {stdio: ['ignore', 'ignore', 'ignore']});
  const expected = latin1(fs.readFileSync(path.join(data, 'Error.txt')));
  fs.rmSync(dir, {recursive: true, force: true});

  const failures = [];
  const {page, log} = await openPage(browser, args.site, {block: missing.map((m) => `/data/${m}`)});
  await waitForTitle(page, /click or press a key to start/, 300000);
  const panel = await page.$eval('#errors', (e) => e.textContent);
  if (panel !== expected) failures.push(`the panel shows ${JSON.stringify(panel)}, Error.txt says ${JSON.stringify(expected)}`);
  if (!log.some((line) => line.includes(expected.trim()))) failures.push('the console does not show the error log');
  await page.mouse.click(400, 300);
  try {
    await waitForFrames(page, 1000, 60000);
  } catch (e) {
    failures.push('the show does not play with files missing');
  }
  await page.close();
  console.log(`missing: ${failures.length ? 'FAILED' : `${missing.join(', ')} listed as Error.txt lists them; the show plays`}`);
  return failures;
}

// Before the gesture the clock stands at 0 and nothing is drawn; from the gesture on it follows real time
// from 0, behind by no more than the sound's output latency and never ahead.
async function testStart(browser, args) {
  const failures = [];
  const {page} = await openPage(browser, args.site);
  await waitForTitle(page, /click or press a key to start/, 300000);
  await new Promise((r) => setTimeout(r, 1000));
  const before = await page.evaluate(() => [Module._brindle_clock_ms(), Module._brindle_first_frame_ms()]);
  if (before[0] !== 0 || before[1] !== -1) {
    failures.push(`before the gesture the clock reads ${before[0]} ms and the first frame ${before[1]} ms`);
  }
  await page.evaluate(() => {
    window.clickedAt = null;
    document.addEventListener('click', () => { window.clickedAt = performance.now(); }, {capture: true});
  });
  await page.mouse.click(400, 300);
  const samples = [];
  for (let i = 0; i < 15; ++i) {
    await new Promise((r) => setTimeout(r, 100));
    samples.push(await page.evaluate(() => [performance.now() - window.clickedAt, Module._brindle_clock_ms()]));
  }
  const first = await page.evaluate(() => Module._brindle_first_frame_ms());
  await page.close();
  // clock - time since the gesture: the sound's latency behind at most, and never ahead.
  const offsets = samples.map(([since, clock]) => clock - since);
  const worst = Math.min(...offsets), best = Math.max(...offsets);
  const monotonic = samples.every((s, i) => i === 0 || s[1] >= samples[i - 1][1]);
  if (!(worst >= -250 && best <= 20)) {
    failures.push(`after the gesture the clock is ${-best.toFixed(0)} to ${-worst.toFixed(0)} ms behind the time since it`);
  }
  if (!monotonic) failures.push('the clock went back');
  if (!(first >= 0 && first <= 300)) failures.push(`the first frame after the gesture shows ${first} ms`);
  console.log(`start: clock 0 before the gesture, then ${(-best).toFixed(0)} to ${(-worst).toFixed(0)} ms ` +
              `behind the time since it; first frame at ${first} ms${failures.length ? '  FAILED' : ''}`);
  return failures;
}

// The page's player: Space pauses (the clock stands), the time bar shows while the pointer moves, a click
// at the middle of its track seeks there (near 101.5 s of the 203.07 s), and the frame on the canvas is
// then the desktop program's frame at that time.
async function testBar(browser, args) {
  const failures = [];
  const {page} = await openPage(browser, `${args.site}?mute`);
  await waitForTitle(page, /click or press a key to start/, 300000);
  await page.mouse.click(400, 300);
  await waitForFrames(page, 300, 60000);
  await page.keyboard.press('Space');
  await new Promise((r) => setTimeout(r, 300));
  const paused = await page.evaluate(() => Module._brindle_clock_ms());
  await new Promise((r) => setTimeout(r, 500));
  const still = await page.evaluate(() => Module._brindle_clock_ms());
  if (still !== paused) failures.push(`paused, the clock moved from ${paused} to ${still} ms`);
  await page.mouse.move(300, 300);
  await page.mouse.move(320, 310);
  if (!(await page.$eval('#bar', (e) => e.classList.contains('shown')))) {
    failures.push('the time bar does not show while the pointer moves');
  }
  const track = await page.$eval('#barTrack', (e) => {
    const r = e.getBoundingClientRect();
    return {x: r.x, y: r.y, width: r.width, height: r.height};
  });
  await page.mouse.click(track.x + track.width / 2, track.y + track.height / 2);
  await new Promise((r) => setTimeout(r, 500));
  const landed = await page.evaluate(() => Module._brindle_clock_ms());
  const pixelMs = 203070 / track.width;
  if (Math.abs(landed - 101535) > pixelMs + 1) failures.push(`a click at the bar's middle landed at ${landed} ms`);
  // The picture without the bar over it.
  await page.$eval('#bar', (e) => { e.style.visibility = 'hidden'; });
  const png = await page.screenshot({type: 'png', clip: {x: 0, y: 0, width: 800, height: 600}});
  await page.close();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brindle-web-bar-'));
  const native = nativeShot(args, landed, dir);
  fs.rmSync(dir, {recursive: true, force: true});
  const s = await comparePictures(browser, png, native);
  const same = !s.error && s.meanDiff <= kTolerance.meanDiff && s.visibleShare <= kTolerance.visibleShare;
  if (!same) failures.push(`the frame at ${landed} ms after the bar's seek differs from the desktop's`);
  console.log(`bar: paused at ${paused} ms and stood; the bar's middle seeks to ${landed} ms; ` +
              `frame ${same ? 'matches' : 'differs from'} the desktop's${failures.length ? '  FAILED' : ''}`);
  return failures;
}

async function main() {
  const args = parseArgs(process.argv);
  const browser = await launch();
  let failures = [];
  try {
    const run = (name) => !args.only || args.only.includes(name);
    if (run('shots')) failures = failures.concat(await testShots(browser, args));
    if (run('missing')) failures = failures.concat(await testMissing(browser, args));
    if (run('start')) failures = failures.concat(await testStart(browser, args));
    if (run('bar')) failures = failures.concat(await testBar(browser, args));
  } finally {
    await browser.close();
  }
  for (const f of failures) console.log(`FAILED: ${f}`);
  console.log(failures.length ? `web tests: ${failures.length} failed` : 'web tests: all passed');
  process.exit(failures.length ? 1 : 0);
}

main().catch((e) => {
  console.error(`web tests: ${e.stack || e}`);
  process.exit(1);
});
