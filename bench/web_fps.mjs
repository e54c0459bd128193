// web_fps.mjs: frames per second of the show's headless render in a browser (chromium, WebGL 2 on
// SwiftShader) beside the desktop program's (Mesa llvmpipe), in each scene. A measurement, not a test.
//
//   node bench/web_fps.mjs [--site URL] [--frames N] [--brindle BIN --data DIR]
//
// Needs the web build (scripts/build-web.sh) and the web tests' node modules (web/test/node_modules, which
// scripts/ci/web.sh installs). Without --site it serves build-web/ itself. For each scene it renders N
// frames (default 300) at 60 fps from the scene's moment in web/test/browser.mjs: in the page, the wall
// time of those frames as the page reports it (?shots, loading left out); on the desktop, with --brindle,
// the time of a --shots run to the N-th frame less that of a run to the first.
import {execFileSync, spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import {fileURLToPath} from 'node:url';

import {kSceneMoments, launch, openPage, waitForTitle} from '../web/test/browser.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

function parseArgs(argv) {
  const args = {frames: 300};
  for (let i = 2; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => argv[++i];
    if (a === '--site') args.site = value();
    else if (a === '--frames') args.frames = Number(value());
    else if (a === '--brindle') args.brindle = value();
    else if (a === '--data') args.data = value();
    else throw new Error(`unknown argument ${a}`);
  }
  if (args.brindle && !args.data) throw new Error('--brindle needs --data DIR');
  return args;
}

// Serves build-web/ on a free port; resolves to the page's address and the server process.
function serve() {
  const server = spawn('python3', [path.join(root, 'web/serve.py'), path.join(root, 'build-web'), '0'],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    readline.createInterface({input: server.stdout}).once('line', (url) => resolve({url, server}));
    server.once('exit', (code) => reject(new Error(`the server stopped (${code})`)));
  });
}

// The page's frames per second over the frames from `start` to `shot`, as it reports them on its console
// ("shot T ready: N frames in MS ms").
async function browserFps(browser, site, start, shot) {
  const {page, log} = await openPage(browser, `${site}?start=${start}&shots=${shot}`);
  await waitForTitle(page, new RegExp(`shot ${shot} ready`), 1200000);
  await page.close();
  const line = log.find((l) => /shot \d+ ready: \d+ frames in/.test(l)) || '';
  const [, frames, ms] = line.match(/(\d+) frames in (\d+) ms/) || [];
  return frames ? Number(frames) * 1000 / Math.max(Number(ms), 1) : NaN;
}

// The desktop program's frames per second over `frames` frames from `start` to `shot`.
function desktopFps(args, start, shot, frames) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brindle-web-fps-'));
  const run = (to) => {
    const t0 = process.hrtime.bigint();
    execFileSync(args.brindle, ['--data', args.data, '--start', String(start), '--shots', String(to), '--out', dir],
                 {stdio: 'ignore'});
    return Number(process.hrtime.bigint() - t0) / 1e6;
  };
  // The run to `start` draws its one frame there; the run to `shot` that one and frames - 1 more.
  const loadMs = run(start), allMs = run(shot);
  fs.rmSync(dir, {recursive: true, force: true});
  return (frames - 1) * 1000 / Math.max(allMs - loadMs, 1);
}

async function main() {
  const args = parseArgs(process.argv);
  let server = null;
  if (!args.site) ({url: args.site, server} = await serve());
  const browser = await launch();
  try {
    console.log(`frames per second over ${args.frames} frames at 60 fps from each scene's moment`);
    console.log(`scene | browser (SwiftShader)${args.brindle ? ' | desktop (llvmpipe)' : ''}`);
    for (const m of kSceneMoments) {
      // The frames at start, start + 1000/60, ...: the last of `frames` frames.
      const shot = m.start + Math.floor((args.frames - 1) * 1000 / 60);
      const web = await browserFps(browser, args.site, m.start, shot);
      const desktop = args.brindle ? ` | ${desktopFps(args, m.start, shot, args.frames).toFixed(1)}` : '';
      console.log(`${m.scene} | ${web.toFixed(1)}${desktop}`);
    }
  } finally {
    await browser.close();
    if (server) server.kill();
  }
}

main().catch((e) => {
  console.error(`web_fps: ${e.stack || e}`);
  process.exit(1);
});
