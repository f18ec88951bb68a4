// Figures of the demo's page in Debian's chromium, headless (bench/web.sh):
// from navigation to the first presented frame, then over FRAMES frames
// the frame rate and the script time of each frame, from the animation
// frame that resumed the program to its next present. Figures only.
//
//   node web_page.mjs PAGE_DIR FRAMES [profile]   (in the folder with puppeteer-core)
//
// The page is served cross-origin isolated, which gives it the browser's
// fine timer (5 microseconds rather than 100). With "profile", chromium's
// sampling profiler runs over those frames (the DevTools protocol) and the
// functions with the most self time are listed, the program's own by their
// names in the WebAssembly.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";

const require = createRequire(path.join(process.cwd(), "package.json"));
const puppeteer = require("puppeteer-core");
const [pageDir, framesArgument, mode] = process.argv.slice(2);
const frames = Number(framesArgument || 600);

const root = path.resolve(pageDir);
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
const server = http.createServer((request, response) => {
  const name = new URL(request.url, "http://localhost").pathname;
  const file = path.join(root, name.endsWith("/") ? name + "index.html" : name);
  fs.readFile(file, (error, data) => {
    if (error) { response.writeHead(404); response.end(); return; }
    response.writeHead(200, { "content-type": types[path.extname(file)] || "application/octet-stream",
      "cross-origin-opener-policy": "same-origin", "cross-origin-embedder-policy": "require-corp" });
    response.end(data);
  });
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const profileDir = fs.mkdtempSync(path.join(os.tmpdir(), "character-demo-bench-"));
const args = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync", `--user-data-dir=${profileDir}`];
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
let profiler = null;
if (mode === "profile") {
  // From the second second on, past the compiles and uploads of the first.
  await page.waitForFunction(() => window.characterDemoStamps.presents.length > 60, { timeout: 120000 });
  profiler = await page.createCDPSession();
  await profiler.send("Profiler.enable");
  await profiler.send("Profiler.setSamplingInterval", { interval: 50 });
  await profiler.send("Profiler.start");
}
await page.waitForFunction((n) => window.characterDemoStamps.presents.length > n, { timeout: 120000 }, frames);
const stamps = await page.evaluate(() => window.characterDemoStamps);
const profile = profiler ? (await profiler.send("Profiler.stop")).profile : null;
await browser.close();
server.close();
fs.rmSync(profileDir, { recursive: true, force: true });

const median = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const p95 = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length * 0.95)]; };
const scripts = stamps.scripts.slice(60);  // past the first second's compiles and uploads
const presents = stamps.presents.slice(60);
const fps = (presents.length - 1) / ((presents[presents.length - 1] - presents[0]) / 1000);
console.log(`first frame ${stamps.presents[0].toFixed(0)} ms after navigation; ` +
  `${fps.toFixed(1)} frames/s; script time per frame median ${median(scripts).toFixed(2)} ms, ` +
  `95th percentile ${p95(scripts).toFixed(2)} ms (over ${scripts.length} frames)`);

if (profile) {
  // Self time per function: each sample's time goes to the node it was taken in.
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const self = new Map();
  for (let i = 0; i < profile.samples.length; ++i) {
    const frame = byId.get(profile.samples[i]).callFrame;
    const name = frame.functionName || `(${frame.url ? path.basename(frame.url) : "no script"})`;
    self.set(name, (self.get(name) || 0) + (profile.timeDeltas[i] || 0));
  }
  const total = [...self.values()].reduce((a, b) => a + b, 0);
  const busy = [...self.entries()].filter(([name]) => name !== "(idle)" && name !== "(program)");
  const busyTotal = busy.reduce((a, [, t]) => a + t, 0);
  console.log(`profile: ${(total / 1000).toFixed(0)} ms sampled, ${(busyTotal / 1000).toFixed(0)} ms in scripts ` +
    `(${(busyTotal / 1000 / (frames - 60)).toFixed(3)} ms a frame); most self time:`);
  for (const [name, time] of busy.sort((a, b) => b[1] - a[1]).slice(0, 25))
    console.log(`  ${(100 * time / busyTotal).toFixed(1).padStart(5)} %  ${name}`);
}
