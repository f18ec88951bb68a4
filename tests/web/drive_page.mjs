// Drives the demo's page in Debian's chromium, headless on SwiftShader's
// WebGL 2, through puppeteer-core (installed into the build folder by
// tools/web/test.sh). Serves the page itself, over http on the loopback.
//
//   node drive_page.mjs run PAGE_DIR OUT_DIR PLAN.json
//     Starts the page with the frame script PLAN.script and steps its frames
//     one by one (Module.platformFrameGate): the frames are the same
//     whatever the machine's load. PLAN.keys are [frame, "down"|"up", key]
//     with puppeteer's key names ("ArrowRight", "Numpad8"): real key events
//     the page's canvas receives while the program waits before that
//     frame's message processing, as a user's would. The canvas is clicked
//     first (which gives it the keyboard). Runs until the script closes the
//     program, then copies the script's captures (PLAN.captures) from the
//     page's file system into OUT_DIR, with console.txt.
//
//   node drive_page.mjs no-webgl2 PAGE_DIR OUT_DIR
//     Opens the page in a browser whose canvases give no WebGL 2 context
//     and writes what the page shows in its status line (status.txt) and
//     the console (console.txt).
//
//   node drive_page.mjs served URL OUT_DIR
//     Opens the page a server serves at URL as a visitor would (no frame
//     script, the browser's own pacing), waits for it to load, and writes
//     the canvas as it shows: standing.png a second after loading, then,
//     the canvas clicked and the right arrow held for a second, running.png;
//     fails when the page shows a failure or throws.
//
// Exit status 0 when the run went as planned; the pictures are judged by
// the caller.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";

const require = createRequire(path.join(process.cwd(), "package.json"));
const puppeteer = require("puppeteer-core");

const [mode, pageDir, outDir, planFile] = process.argv.slice(2);
const StepTimeoutMs = 120000;  // per frame: a loaded machine's software GL is slow, never this slow

function serve(root) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    const file = path.join(root, path.normalize(name.endsWith("/") ? name + "index.html" : name));
    if (!file.startsWith(root + path.sep)) { response.writeHead(403); response.end(); return; }
    fs.readFile(file, (error, data) => {
      if (error) { response.writeHead(404); response.end(); return; }
      response.writeHead(200, { "content-type": types[path.extname(file)] || "application/octet-stream" });
      response.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(":")) {
    const candidate = path.join(dir, "chromium");
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error("no chromium on PATH (Debian's package chromium)");
}

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "character-demo-chromium-"));
  const args = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-quic",
    `--user-data-dir=${profile}`];
  // Chromium refuses to start as root with its sandbox; users are not root.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromium(), headless: true, args, protocolTimeout: 300000 });
  return { browser, profile };
}

// The page, and a promise that fails with the page's first uncaught error
// (a trap in the program ends its frames for good: no use waiting them out).
async function openPage(browser, consoleLines) {
  const page = await browser.newPage();
  await page.setViewport({ width: 640, height: 640, deviceScaleFactor: 1 });
  page.on("console", (message) => consoleLines.push(message.text()));
  const failed = new Promise((_, reject) => page.on("pageerror", (error) => {
    consoleLines.push("page error: " + error.message);
    reject(new Error("the page failed: " + error.message));
  }));
  failed.catch(() => {});
  return { page, failed };
}

async function run({ page, failed }, plan, url) {
  await page.evaluateOnNewDocument((script) => {
    window.characterDemoFrames = 0;  // frames presented and waiting at the gate
    window.characterDemoTestHooks = {
      preRun: [(module) => {
        module.FS.writeFile("/test-script.txt", script);
        module.ENV.PLATFORM_TEST_SCRIPT = "/test-script.txt";
        window.characterDemo = module;
      }],
      platformFrameGate: () => new Promise((resolve) => {
        window.characterDemoRelease = resolve;
        window.characterDemoFrames += 1;
      }),
    };
  }, plan.script);
  await page.goto(url);
  const waitForFrame = (n) => Promise.race([failed, page.waitForFunction((n) => window.characterDemoFrames >= n,
    { timeout: StepTimeoutMs, polling: 10 }, n)]);
  await waitForFrame(1);
  await page.click("#canvas");
  for (let frame = 1; frame <= plan.lastFrame; ++frame) {
    // Waiting after present frame - 1: what is pressed now is there for frame `frame`.
    for (const [when, action, key] of plan.keys)
      if (when === frame) await (action === "down" ? page.keyboard.down(key) : page.keyboard.up(key));
    await page.evaluate(() => window.characterDemoRelease());
    if (frame < plan.lastFrame) await waitForFrame(frame + 1);
  }
  // The script closes the program in frame lastFrame, after its captures.
  for (const name of plan.captures) {
    const base64 = await page.evaluate((name) => {
      const bytes = window.characterDemo.FS.readFile("/" + name);
      let text = "";
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(text);
    }, name);
    fs.writeFileSync(path.join(outDir, name), Buffer.from(base64, "base64"));
  }
}

async function noWebGL2({ page }, url) {
  await page.evaluateOnNewDocument(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === "webgl2" ? null : getContext.call(this, kind, ...rest);
    };
  });
  await page.goto(url);
  await page.waitForSelector("#status.failed", { timeout: StepTimeoutMs });
  fs.writeFileSync(path.join(outDir, "status.txt"), await page.$eval("#status", (e) => e.textContent) + "\n");
}

// The canvas of a page loaded as a visitor would load it.
async function served({ page, failed }, url) {
  await page.goto(url);
  const loaded = page.waitForFunction(() => {
    const status = document.getElementById("status");
    return status.classList.contains("failed") || status.textContent === "";
  }, { timeout: StepTimeoutMs, polling: 50 });
  await Promise.race([failed, loaded]);
  const status = await page.$eval("#status", (e) => (e.classList.contains("failed") ? e.textContent : ""));
  if (status) throw new Error("the page shows: " + status);
  const pause = (ms) => Promise.race([failed, new Promise((resolve) => setTimeout(resolve, ms))]);
  const canvas = await page.$("#canvas");
  await pause(1000);
  await canvas.screenshot({ path: path.join(outDir, "standing.png") });
  await canvas.click();
  await page.keyboard.down("ArrowRight");
  await pause(1000);
  await canvas.screenshot({ path: path.join(outDir, "running.png") });
  await page.keyboard.up("ArrowRight");
}

const server = mode === "served" ? null : await serve(path.resolve(pageDir));
const url = server ? `http://127.0.0.1:${server.address().port}/` : pageDir;
const { browser, profile } = await launch();
const consoleLines = [];
let status = 0;
try {
  const opened = await openPage(browser, consoleLines);
  if (mode === "run") await run(opened, JSON.parse(fs.readFileSync(planFile, "utf8")), url);
  else if (mode === "no-webgl2") await noWebGL2(opened, url);
  else if (mode === "served") await served(opened, url);
  else throw new Error(`unknown mode ${mode} (run, no-webgl2, served)`);
} catch (error) {
  console.error(`drive_page ${mode}: ${error.message}`);
  status = 1;
} finally {
  fs.writeFileSync(path.join(outDir, "console.txt"), consoleLines.join("\n") + "\n");
  await browser.close();
  if (server) server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(status);
