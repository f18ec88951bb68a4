// Figures of the demo's page in Debian's chromium, headless (bench/web.sh):
// from navigation to the first presented frame, then over FRAMES frames
// the frame rate and the script time of each frame, from the animation
// frame that resumed the program to its next present. Figures only.
//
//   node web_page.mjs PAGE_DIR FRAMES      (in the folder with puppeteer-core)
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";

const require = createRequire(path.join(process.cwd(), "package.json"));
const puppeteer = require("puppeteer-core");
const [pageDir, framesArgument] = process.argv.slice(2);
const frames = Number(framesArgument || 600);

const root = path.resolve(pageDir);
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
const server = http.createServer((request, response) => {
  const name = new URL(request.url, "http://localhost").pathname;
  const file = path.join(root, name.endsWith("/") ? name + "index.html" : name);
  fs.readFile(file, (error, data) => {
    if (error) { response.writeHead(404); response.end(); return; }
    response.writeHead(200, { "content-type": types[path.extname(file)] || "application/octet-stream" });
    response.end(data);
  });
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "character-demo-bench-"));
const args = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true, args });
const page = await browser.newPage();
await page.setViewport({ width: 640, height: 640, deviceScaleFactor: 1 });
await page.evaluateOnNewDocument(() => {
  // Paced by the browser's animation frames, as in the page; the gate only
  // stamps when the program resumes and when it presents next.
  const stamps = (window.characterDemoStamps = { presents: [], scripts: [] });
  let resumed = 0;
  window.characterDemoTestHooks = {
    platformFrameGate: () => {
      const now = performance.now();
      if (resumed) stamps.scripts.push(now - resumed);
      stamps.presents.push(now);
      return new Promise((resolve) => requestAnimationFrame(() => { resumed = performance.now(); resolve(); }));
    },
  };
});
await page.goto(`http://127.0.0.1:${server.address().port}/`);
await page.waitForFunction((n) => window.characterDemoStamps.presents.length > n, { timeout: 120000 }, frames);
const stamps = await page.evaluate(() => window.characterDemoStamps);
await browser.close();
server.close();
fs.rmSync(profile, { recursive: true, force: true });

const median = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const p95 = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length * 0.95)]; };
const scripts = stamps.scripts.slice(60);  // past the first second's compiles and uploads
const presents = stamps.presents.slice(60);
const fps = (presents.length - 1) / ((presents[presents.length - 1] - presents[0]) / 1000);
console.log(`first frame ${stamps.presents[0].toFixed(0)} ms after navigation; ` +
  `${fps.toFixed(1)} frames/s; script time per frame median ${median(scripts).toFixed(2)} ms, ` +
  `95th percentile ${p95(scripts).toFixed(2)} ms (over ${scripts.length} frames)`);
