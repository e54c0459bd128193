// What the web build's tests (web_test.mjs) and its frame-rate measurement (bench/web_fps.mjs) share:
// Debian's chromium driven by puppeteer-core (no browser is downloaded), the page opened with its console
// kept, and one moment in each scene.
import puppeteer from 'puppeteer-core';

// One moment per scene, entered a second before it (trails and fades build up alike on both sides).
export const kSceneMoments = [
  {scene: 1, start: 2000, shot: 3000},
  {scene: 2, start: 14000, shot: 15000},
  {scene: 3, start: 25000, shot: 26000},
  {scene: 4, start: 41000, shot: 42000},
  {scene: 5, start: 75000, shot: 76000},
  {scene: 6, start: 90000, shot: 91000},
  {scene: 7, start: 103000, shot: 104000},
  {scene: 8, start: 127000, shot: 128000},
  {scene: 9, start: 159000, shot: 160000},
  {scene: 10, start: 189000, shot: 190000},
];

// Headless chromium with WebGL 2 on SwiftShader, in an 800x600 window, sound only after a gesture.
export async function launch() {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--window-size=800,600', '--disable-background-networking',
           '--disable-component-update', '--no-first-run', '--autoplay-policy=user-gesture-required'],
  });
}

// The page at `url` in an 800x600 view, with its console lines (and page errors) in `log`; the requests
// whose address ends with one of `block` are answered 404.
export async function openPage(browser, url, {block = []} = {}) {
  const page = await browser.newPage();
  await page.setViewport({width: 800, height: 600});
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push(`page error: ${e.message}`));
  if (block.length) {
    await page.setRequestInterception(true);
    page.on('request', (r) => {
      if (block.some((b) => r.url().endsWith(b))) r.respond({status: 404, body: 'not here'});
      else r.continue();
    });
  }
  await page.goto(url);
  return {page, log};
}

export async function waitForTitle(page, pattern, timeout) {
  await page.waitForFunction((p) => new RegExp(p).test(document.title), {timeout, polling: 200}, pattern.source);
}
