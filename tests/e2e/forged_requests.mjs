// In Debian's headless Chromium: while the owner is logged in to the running program's site, a
// page of another site (served here on 127.0.0.2, another origin and another site) tries to
// switch monitoring and recording through the owner's browser: top-level navigation, <img>, a
// GET form, a POST form and fetch() without CORS. The browser holds the owner's login, as a
// browser that cached Basic credentials would. Nothing may change; then the owner's own page
// link must still work.
// Usage: node forged_requests.mjs <port> <user> <password>
// Prints one "forged:" line per vector and command: the final status the site answered and
// whether the command acted (the owner's page tells).
import http from "node:http";
import { chromium } from "playwright-core";
import { check, toggleMonitoringTwice } from "./page_checks.mjs";

const [port, username, password] = process.argv.slice(2);
if (!port || !username || !password) {
  console.error("usage: node forged_requests.mjs <port> <user> <password>");
  process.exit(2);
}
const base = `http://127.0.0.1:${port}`;
const commands = ["/monitoring", "/recording"];

// The other site's pages, one per vector; each fires both commands.
const vectors = {
  navigation: (c) => `<script>location.href = ${JSON.stringify(base + c)};</script>`,
  img: (c) => `<img src="${base}${c}">`,
  "GET form": (c) =>
    `<form method="GET" action="${base}${c}"><input name="camera" value="0"></form>` +
    `<script>document.forms[0].submit();</script>`,
  "POST form": (c) =>
    `<form method="POST" action="${base}${c}"><input name="camera" value="0"></form>` +
    `<script>document.forms[0].submit();</script>`,
  "fetch no-cors": (c) =>
    `<script>fetch(${JSON.stringify(base + c)}, {mode: "no-cors", credentials: "include"})` +
    `.then(() => document.title = "done", () => document.title = "failed");</script>`,
};

const other = http.createServer((req, res) => {
  const u = new URL(req.url, "http://127.0.0.2");
  const make = vectors[u.searchParams.get("vector")];
  const command = u.searchParams.get("command");
  res.writeHead(make ? 200 : 404, { "Content-Type": "text/html; charset=utf-8" });
  res.end(make ? `<!DOCTYPE html><html><body>${make(command)}</body></html>` : "no");
});
await new Promise((resolve) => other.listen(0, "127.0.0.2", resolve));
const otherBase = `http://127.0.0.2:${other.address().port}`;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-dev-shm-usage"],
});
let failed = false;
try {
  // The login goes with every request, asked for or not, as a browser that cached it for the
  // site sends it on any request there, also one another site started (Chromium by itself
  // answers no challenge of a cross-site picture or fetch).
  const context = await browser.newContext({
    httpCredentials: { username, password },
    extraHTTPHeaders: {
      Authorization: "Basic " + Buffer.from(`${username}:${password}`).toString("base64"),
    },
  });
  // Every answer of the site to a command, with the request's method.
  const answers = [];
  context.on("response", (r) => {
    const url = new URL(r.url());
    if (url.origin === base && commands.includes(url.pathname))
      answers.push({ path: url.pathname, method: r.request().method(), status: r.status(),
                     query: url.search, initiator: r.request().headers()["sec-fetch-site"] || "" });
  });
  // A picture's answer that is no picture is dropped by the browser before it shows as a
  // response; the request still reached the site.
  context.on("requestfailed", (r) => {
    const url = new URL(r.url());
    if (url.origin === base && commands.includes(url.pathname))
      answers.push({ path: url.pathname, method: r.method(),
                     status: `dropped by the browser (${r.failure() && r.failure().errorText})` });
  });

  const owner = await context.newPage();
  const response = await owner.goto(base + "/camera?id=0", { waitUntil: "load" });
  check(response && response.status() === 200, `owner page status ${response && response.status()}`);
  const labels = async (page) => [await page.locator("#monitoring").textContent(),
                                  await page.locator("#recording").textContent()];
  const initial = await labels(owner);
  check(initial[0] === "Start Monitoring" && initial[1] === "Start Recording", `labels ${initial}`);
  const cookies = await context.cookies(base);
  const session = cookies.find((c) => c.name === "qvsession");
  check(session && session.httpOnly && session.sameSite === "Strict",
        `session cookie ${JSON.stringify(cookies)}`);
  console.log("owner logged in; session cookie HttpOnly, SameSite=Strict");
  answers.length = 0;

  for (const vector of Object.keys(vectors)) {
    for (const command of commands) {
      const before = answers.length;
      const attacker = await context.newPage();
      // The page moves on by itself (navigation, forms): that may cut this wait short.
      await attacker.goto(`${otherBase}/?vector=${encodeURIComponent(vector)}&command=${command}`,
                          { waitUntil: "load" }).catch(() => {});
      // Until the site has answered the forged request (a 401 first, then the retry with the
      // cached login), or a while without any.
      const deadline = Date.now() + 5000;
      while (Date.now() < deadline &&
             !answers.slice(before).some((a) => a.path === command && a.status !== 401))
        await attacker.waitForTimeout(100);
      await attacker.waitForTimeout(300);
      const mine = answers.slice(before).filter((a) => a.path === command);
      const last = mine.length ? mine[mine.length - 1] : null;
      // Whether it acted: the owner's page, drawn afresh in a tab of its own (the owner's tab
      // keeps its page and its link).
      const probe = await context.newPage();
      await probe.goto(base + "/camera?id=0", { waitUntil: "load" });
      const now = await labels(probe);
      await probe.close();
      const acted = now[0] !== initial[0] || now[1] !== initial[1];
      const seen = mine.length ? mine.map((a) => a.status).join(", then ") : "none";
      console.log(`forged: ${vector} ${command} ${last ? last.method : "-"} ` +
                  `status=${seen} acted=${acted ? "yes" : "no"}`);
      check(!acted, `${vector} ${command} changed the camera: ${now}`);
      await attacker.close();
    }
  }
  // The forged navigations must not have replaced the owner's session.
  const after = (await context.cookies(base)).find((c) => c.name === "qvsession");
  check(after && after.value === session.value, "the owner's session cookie was replaced");
  console.log("forged requests changed nothing");

  // The owner's own page, loaded before all this, still commands.
  await toggleMonitoringTwice(owner, base + "/monitoring?");
  console.log("owner's link still works");
} catch (e) {
  failed = true;
  console.error("FAILED:", e.message);
} finally {
  await browser.close();
  other.close();
}
process.exit(failed ? 1 : 0);
