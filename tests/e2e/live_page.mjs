// In Debian's headless Chromium: log in to the running program's site, watch the live picture
// refresh (also after refused loads), and switch monitoring with the page's link.
// Usage: node live_page.mjs <port> <user> <password>
// QV_SCHEME=https: over TLS; the browser must trust the site's certificate on its own (its NSS
// database under $HOME), no certificate errors are ignored.
import { chromium } from "playwright-core";
import { check, toggleMonitoringTwice } from "./page_checks.mjs";

const [port, username, password] = process.argv.slice(2);
if (!port || !username || !password) {
  console.error("usage: node live_page.mjs <port> <user> <password>");
  process.exit(2);
}
const scheme = process.env.QV_SCHEME || "http";
const base = `${scheme}://127.0.0.1:${port}`;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-dev-shm-usage"],
});
let failed = false;
try {
  const context = await browser.newContext({ httpCredentials: { username, password } });
  const page = await context.newPage();
  const frames = [];
  page.on("response", (r) => {
    if (r.url().includes("/frame.jpg?id=") && r.status() === 200) frames.push(r.url());
  });

  // "/" leads to the first camera's page; the login is asked for and given.
  const response = await page.goto(base + "/", { waitUntil: "load" });
  check(response && response.status() === 200, `page status ${response && response.status()}`);
  if (scheme === "https") {
    const tls = await response.securityDetails();
    check(tls && String(tls.protocol).startsWith("TLS"), `no TLS: ${tls && tls.protocol}`);
    console.log(`${tls.protocol}, certificate issued by ${tls.issuer}`);
  }
  check(page.url() === base + "/camera?id=0", `landed on ${page.url()}`);
  check((await page.title()) === "Web Access", `title ${await page.title()}`);
  const monitoring = page.locator("#monitoring");
  check((await monitoring.textContent()) === "Start Monitoring", "monitoring link text");

  // The script reloads the picture about three times a second.
  const seenSources = new Set();
  const deadline = Date.now() + 15000;
  while ((frames.length < 6 || seenSources.size < 4) && Date.now() < deadline) {
    seenSources.add(await page.evaluate(() => document.images["img"].src));
    await page.waitForTimeout(150);
  }
  check(frames.length >= 6, `only ${frames.length} picture loads`);
  check(seenSources.size >= 4, `the visible picture changed ${seenSources.size - 1} times`);
  const size = await page.evaluate(() => [document.images["img"].naturalWidth, document.images["img"].naturalHeight]);
  check(size[0] > 0 && size[1] > 0, `picture size ${size}`);
  console.log(`picture loads: ${frames.length}, shown sources: ${seenSources.size}, size ${size}`);

  // Pictures refused while the program is busy: the page keeps asking, after a pause that
  // grows with each failure, and the live picture resumes by itself.
  let refusals = 2;
  await page.route("**/frame.jpg*", (route) => {
    if (refusals > 0) {
      refusals--;
      return route.fulfill({ status: 503, headers: { "Retry-After": "2" }, contentType: "text/plain",
                             body: "The program is busy. Please try again in a moment." });
    }
    return route.continue();
  });
  const beforeRefusals = frames.length;
  const resumeDeadline = Date.now() + 20000;
  while ((refusals > 0 || frames.length < beforeRefusals + 3) && Date.now() < resumeDeadline)
    await page.waitForTimeout(100);
  check(refusals === 0, "the page stopped asking for pictures after a refused one");
  check(frames.length >= beforeRefusals + 3, `only ${frames.length - beforeRefusals} picture loads after the refusals`);
  await page.unroute("**/frame.jpg*");
  console.log("picture reloads resumed after refused loads");

  // The monitoring link switches monitoring and its text follows.
  // The link carries the session's token and the camera shown.
  await toggleMonitoringTwice(page, base + "/monitoring?camera=0&token=");
  console.log("monitoring link toggled twice");
} catch (e) {
  failed = true;
  console.error("FAILED:", e.message);
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
